/*
 * Gathers the elements of one type from a tree by depth-first recursion in collectElements, on
 * which the two other helpers build; the results are borrowed pointers, valid only as long as the
 * tree is.
 */
#pragma once
// Walking a parsed tree in document order, for tests that look for
// elements by kind.
#include "MarkupElement.h"
#include "MarkupInlines.h"

#include <vector>

inline void collectElements(CMarkupElement *element, CMarkupType type, std::vector<CMarkupElement *> &found)
{
    if (!element)
        return;
    // Parents are added before their children, and a match does not end the descent, so nested
    // text blocks are found too.
    if (element->GetType() == type)
        found.push_back(element);
    for (int i = 0; i < element->GetChildCount(); ++i)
        collectElements(element->GetChild(i), type, found);
}

inline std::vector<CMarkupElement *> elementsOfType(CMarkupElement *root, CMarkupType type)
{
    std::vector<CMarkupElement *> found;
    collectElements(root, type, found);
    return found;
}

inline std::vector<CMarkupHyperlink *> hyperlinksOf(CMarkupElement *root)
{
    std::vector<CMarkupHyperlink *> links;
    for (CMarkupElement *e : elementsOfType(root, CMarkupType::Hyperlink))
        links.push_back(dynamic_cast<CMarkupHyperlink *>(e));
    return links;
}
