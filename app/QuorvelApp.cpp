#include "QuorvelApp.h"

#include "AboutDlg.h"
#include "CommandLineInfo.h"
#include "DocTemplate.h"
#include "Folders.h"
#include "Languages.h"
#include "MainFrame.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "QtTranslations.h"
#include "ResourceManager.h"
#include "ScintillaClasses.h"
#include "UserPrompt.h"
#include "resource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kStem = QStringLiteral("Quorvel");
const QString kSettings = QStringLiteral("Settings");
const QString kLanguage = QStringLiteral("Language");

// The View menu's languages: the built-in one (no code of its own) and the
// translation that ships with the program.
struct LanguageCommand {
    unsigned id;
    const char *code;
};
constexpr LanguageCommand kLanguageCommands[] = {{ID_LANGUAGE_CHINESE, nullptr}, {ID_LANGUAGE_ENGLISH, "en"}};

QString languageCode(const LanguageCommand &command)
{
    return command.code ? QLatin1String(command.code) : LocaleNameOfLangId(BuiltinResources().LangId());
}

// The editing component's context menu asks Qt for its words; so does
// Qt's key field, which puts its prompt back each time it is cleared or
// has taken a key, so the customise dialog's own words must come from here;
// and so does the file dialog for one that Qt's catalogue does not have.
constexpr CQtText kQtTexts[] = {
    {"ContextMenu", "Undo", IDS_EDITOR_UNDO},       {"ContextMenu", "Redo", IDS_EDITOR_REDO},
    {"ContextMenu", "Cut", IDS_EDITOR_CUT},         {"ContextMenu", "Copy", IDS_EDITOR_COPY},
    {"ContextMenu", "Paste", IDS_EDITOR_PASTE},     {"ContextMenu", "Delete", IDS_EDITOR_DELETE},
    {"ContextMenu", "Select All", IDS_EDITOR_SELECT_ALL},
    {"QKeySequenceEdit", "Press shortcut", IDS_CUSTOMIZE_PRESS_KEY},
    {"QAbstractFileIconProvider", "Folder", IDS_FILE_DIALOG_FOLDER},
};

} // namespace

CQuorvelApp::CQuorvelApp()
{
    OnCommand(ID_APP_ABOUT, [this] { CAboutDlg(m_pMainWnd).DoModal(); });
    for (const LanguageCommand &command : kLanguageCommands) {
        OnCommand(command.id, [this, &command] { OnLanguage(languageCode(command)); });
        OnUpdateCommand(command.id, [this, &command](CCmdUI &ui) {
            const QString code = languageCode(command);
            ui.Enable(m_availableLanguages.contains(code));
            ui.SetRadio(SameLanguage(code, m_strLanguage));
        });
    }
}

bool CQuorvelApp::InitInstance()
{
    // 1. OLE: nothing on this platform needs it; the step succeeds.
    // 3. Control containment: there are no embedded controls to host.
    // 4. DPI awareness: Qt scales for the screen by itself.
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    // 5. Settings key.
    SetRegistryKey(QStringLiteral("Marbrook"));
    // 2. The language, once the settings can be read: the choice kept
    //    there is one of the ways to pick it. One asked for that is not
    //    there ends the run.
    if (!LoadLanguage())
        return false;
    // The command line is read before anything is registered or made: the
    // usage, the version or a mistake in it end the run here.
    CCommandLineInfo info;
    ParseCommandLine(info);
    if (!AnswerCommandLine(info))
        return false;
    // 6. Recent files and the preview page count.
    LoadStdProfileSettings(4);
    // 7. The editing component, before any editor window is made.
    Scintilla_RegisterClasses();
    // 8. The one document template.
    AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, RUNTIME_CLASS(CQuorvelDoc),
                                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CQuorvelView)));
    // 9, 10. The desktop learns of the file type at every start, once the
    //     window is drawn and without waiting for it; --register and
    //     --unregister do their own.
    EnableShellOpen();
    if (info.m_nShellCommand != CCommandLineInfo::AppRegister && info.m_nShellCommand != CCommandLineInfo::AppUnregister)
        AfterFirstPaint().Add([this] { RegisterShellFileTypes(false); });
    // 11. The command line: a new document or the named file.
    if (!ProcessShellCommand(info))
        return false;
    // 12. Dropped files open in turn.
    m_pMainWnd->DragAcceptFiles(true);
    // 13. Shown where it was left.
    if (auto *frame = dynamic_cast<CMainFrame *>(m_pMainWnd))
        frame->ShowWithSavedPlacement(m_nCmdShow);
    m_pMainWnd->update();
    // 14. Unsaved edits that a program which ended without saving them
    //     kept are offered once the window is there.
    if (auto *doc = dynamic_cast<CQuorvelDoc *>(GetDocTemplate()->GetDocument()))
        QTimer::singleShot(0, m_pMainWnd, [doc] { doc->OfferKeptEdits(QString()); });
    return true;
}

bool CQuorvelApp::LoadLanguageFile(const QString &stem)
{
    const QString program = ModuleFileName();
    const int slash = int(program.lastIndexOf(QLatin1Char('/')));
    return InstallTranslationFile((slash > 0 ? program.left(slash + 1) : QString()) + stem + QStringLiteral(".lng"));
}

bool CQuorvelApp::InstallTranslationFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The XML reader is part of the program here, so the translation can
    // always be read when the file is there.
    auto translation = std::make_unique<CResourceManager>();
    if (!translation->LoadFile(path))
        return false;
    SetTranslation(std::move(translation));
    return true;
}

bool CQuorvelApp::LoadLanguage()
{
    // The switch is this run's alone, and no file name.
    const std::optional<QString> requested = TakeLanguageSwitch(m_arguments);
    const bool known = !requested || IsBuiltinLanguage(*requested) ||
                       !InstalledLanguageFile(*requested, kStem).isEmpty();
    // A language that is not there is told in the one the program would
    // otherwise speak.
    QString code = requested && known ? *requested : GetProfileString(kSettings, kLanguage);
    if (code.isEmpty()) {
        LoadLanguageFile(kStem);
    } else if (IsBuiltinLanguage(code)) {
        SetTranslation(nullptr);
    } else {
        InstallTranslationFile(InstalledLanguageFile(code, kStem));
    }
    const CResourceManager *translation = Translation();
    const unsigned langId = translation ? translation->LangId() : BuiltinResources().LangId();
    m_strLanguage = LocaleNameOfLangId(langId);
    InstallQtTranslations(langId, kQtTexts);
    // Looked up once: the menu asks at every idle moment.
    m_availableLanguages.clear();
    for (const LanguageCommand &command : kLanguageCommands) {
        const QString each = languageCode(command);
        if (IsBuiltinLanguage(each) || !InstalledLanguageFile(each, kStem).isEmpty())
            m_availableLanguages << each;
    }
    if (!known) {
        QString text = LoadResString(requested->isEmpty() ? IDS_LANGUAGE_NEEDS_CODE : IDS_UNKNOWN_LANGUAGE);
        text.replace(QLatin1String("%1"), *requested);
        text.replace(QLatin1String("%2"), m_availableLanguages.join(QStringLiteral(", ")));
        UserPrompt().WriteToTerminal(text, true);
        m_nExitCode = 2;
    }
    return known;
}

void CQuorvelApp::OnLanguage(const QString &code)
{
    const bool changed = !SameLanguage(code, m_strLanguage);
    WriteProfileString(kSettings, kLanguage, code);
    m_strLanguage = code;
    if (changed)
        AfxMessageBox(LoadResString(IDS_LANGUAGE_NEXT_START), MB_OK);
}
