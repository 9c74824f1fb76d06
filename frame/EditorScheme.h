#pragma once
// The editor's colours under a skin: the skin's editor colours, or the
// system's look when the skin has none (or skinning is off), then the
// colours the user chose with the style-colour command for that skin.
#include <QColor>
#include <QString>
#include <QtGlobal>
#include <map>

class CProfile;
class CScintillaWnd;

// A style's chosen text colour, 0x00BBGGRR as the editor takes it.
using StyleColours = std::map<int, quint32>;

// Sets every colour the scheme speaks of; the text and its styling stay
// as they are.
void ApplyEditorScheme(CScintillaWnd &editor, const std::map<QString, QColor> &skinColours,
                       const StyleColours &chosen);

// The user's colours of one skin, kept in the settings.
StyleColours ReadStyleColours(const CProfile &profile, int skin);
void WriteStyleColours(CProfile &profile, int skin, const StyleColours &colours);
