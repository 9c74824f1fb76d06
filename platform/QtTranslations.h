#pragma once
// Qt's own texts (standard buttons, the file, print, preview and colour
// dialogs) and the texts that components built on Qt show of their own
// (the editing component's context menu) speak the language of the
// resources in use: Qt's catalogues for the former, resource strings by
// number for the latter.
#include <span>

// A text a component asks Qt to translate, and the resource string that
// replaces it.
struct CQtText {
    const char *context;
    const char *source;
    unsigned id;
};

// Installs Qt's catalogues for the locale of langId and a translator that
// answers the texts listed in ours from the resources; replaces what an
// earlier call installed. A LANGID the program does not know leaves Qt's
// texts untranslated.
void InstallQtTranslations(unsigned langId, std::span<const CQtText> ours);
