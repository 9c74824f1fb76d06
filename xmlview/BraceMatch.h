#pragma once
// The partner of the bracket at a position, found as the component's own
// brace match finds it (same pairs, only characters of the bracket's style
// count, nesting counted), but looking only between two positions. The
// component's search has no bound: a '>' in a text, whose partner no tag
// can be, made it read back to the top of an 80 MB list on every keystroke.
class QsciScintillaBase;

// The partner's position, or -1 when there is none between from and to.
long MatchBraceWithin(const QsciScintillaBase *editor, long position, long from, long to);
