#include "QuorvelDoc.h"

#include "BackgroundWork.h"
#include "FrameWnd.h"
#include "KestruneRef.h"
#include "ListText.h"
#include "LoadedText.h"
#include "LiveCheck.h"
#include "MemoryGuard.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UnsavedRecovery.h"
#include "QuorvelView.h"
#include "RegularFile.h"
#include "XmlView.h"
#include "UserPrompt.h"
#include "XmlFileReading.h"
#include "resource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include <QStringList>

IMPLEMENT_DYNCREATE(CQuorvelDoc)

namespace {
void tell(const QString &text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

enum class SaveResult { Written, Refused, NotOpened, NotWritten, Cancelled };

struct SaveOutcome {
    SaveResult result = SaveResult::NotWritten;
    std::optional<QString> error;  // the runtime's reason for refusing the text or failing to write it
};

// Validates the text and writes it in the given serialisation: the
// runtime's part of a save, safe to run away from the window's thread.
// Cancelling is heeded until writing begins; from then on the file is
// written whole or not at all. An XML list is written as the text itself,
// comments, layout and all, where the runtime can write given bytes; else,
// and for a binary list, the runtime writes the list it read.
SaveOutcome WriteList(std::string_view text, const CKsFileURL &file, int32_t format, CBackgroundProgress &progress)
{
    SaveOutcome outcome;
    const bool asTyped = format == KS_FORMAT_XML && g_ks.KsWriteStreamWriteBytes;
    // Written as typed, the text says it all: the runtime only checks it,
    // building no list.
    CParsedText parsed;
    if (asTyped) {
        CTextVerdict verdict = CheckListText(text);
        if (!verdict.ok) {
            outcome.result = SaveResult::Refused;
            outcome.error = std::move(verdict.error);
            return outcome;
        }
    } else {
        parsed = ParseListText(text);
        if (!parsed.list) {
            outcome.result = SaveResult::Refused;
            outcome.error = std::move(parsed.error);
            return outcome;
        }
    }
    progress.fraction = 0.5;
    if (progress.cancelled) {
        outcome.result = SaveResult::Cancelled;
        return outcome;
    }
    CKsRef stream(file.url ? g_ks.KsWriteStreamCreateWithFile(nullptr, file.url.get()) : nullptr);
    if (!stream || !g_ks.KsWriteStreamOpen(stream.get())) {
        outcome.result = SaveResult::NotOpened;
        return outcome;
    }
    // A failure's reason says whether the file is whole, or where a copy of
    // its old contents is kept.
    KsStringRef error = nullptr;
    const int32_t written =
        asTyped ? g_ks.KsWriteStreamWriteBytes(stream.get(), reinterpret_cast<const uint8_t *>(text.data()),
                                               int32_t(text.size()), &error)
                : g_ks.KsPropertyListWriteToStream(parsed.list.get(), stream.get(), format, &error);
    g_ks.KsWriteStreamClose(stream.get());
    CKsRef errorRef(error);
    outcome.result = written < 0 ? SaveResult::NotWritten : SaveResult::Written;
    if (errorRef && written < 0)
        outcome.error = KsErrorText(errorRef.get());
    progress.fraction = 1.0;
    return outcome;
}
}

CQuorvelDoc::CQuorvelDoc()
{
    m_hRuntime = BindKestrune();
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_REPLACE})
        OnUpdateCommand(id, [this](CCmdUI &ui) { OnUpdateNeedsFile(ui); });
    OnCommand(ID_EDIT_FIND, [this] { OnEditFind(); });
    OnCommand(ID_EDIT_REPEAT, [this] { OnEditRepeat(); });
    OnCommand(ID_EDIT_REPLACE, [this] { OnEditReplace(); });
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_EDIT_FORMAT, [this] { OnEditFormat(); });
    OnUpdateCommand(ID_EDIT_FORMAT, [this](CCmdUI &ui) { OnUpdateNeedsFile(ui); });
    OnUpdateCommand(ID_INDICATOR_FORM, [this](CCmdUI &ui) { OnUpdateForm(ui); });
    m_pRecovery = std::make_unique<CUnsavedRecovery>(CUnsavedRecovery::Source{
        [this] { return IsModified(); },
        [this] {
            CScintillaWnd *editor = XmlEditor();
            return CKeptHeader{m_nFormat, GetPathName(), GetTitle(), editor ? editor->CaretPosition() : 0, 0};
        },
        [this](const QString &error) {
            if (CFrameWnd *frame = GetFrame())
                frame->SetMessageText(LoadResString(IDS_KEPT_NOT_WRITTEN).arg(error));
        }});
}

CQuorvelDoc::~CQuorvelDoc()
{
    // Edits still unsaved stay kept for the next start.
    if (!IsModified())
        m_pRecovery->Forget();
    CloseSearchDialogs();
    FreeXml();
    FreeLibrary(m_hRuntime);
}

void CQuorvelDoc::OnUpdateNeedsFile(CCmdUI &ui)
{
    ui.Enable(HasList());
}

void CQuorvelDoc::FreeXml()
{
    m_bSaveDropsFileComments = false;
    m_pLoadedText.reset();
    m_openedRefusal.reset();
    m_bTextShown = false;
    std::free(m_pszXml);
    m_pszXml = nullptr;
}

void CQuorvelDoc::TextShown()
{
    std::free(m_pszXml);
    m_pszXml = nullptr;
    m_bTextShown = true;
    if (CScintillaWnd *editor = XmlEditor())
        m_pRecovery->Watch(*editor);
}

std::unique_ptr<CLoadedText> CQuorvelDoc::TakeLoadedText()
{
    return std::move(m_pLoadedText);
}

std::optional<QString> CQuorvelDoc::TakeOpenedRefusal()
{
    return std::exchange(m_openedRefusal, std::nullopt);
}

CScintillaWnd *CQuorvelDoc::XmlEditor() const
{
    auto *container = dynamic_cast<CQuorvelView *>(GetFirstView());
    CXmlView *xmlView = container ? container->GetXmlView() : nullptr;
    return xmlView ? xmlView->GetEditor() : nullptr;
}

bool CQuorvelDoc::CheckRuntime() const
{
    if (!m_hRuntime) {
        tell(LoadResString(IDS_DLL_NOT_INSTALLED));
        return false;
    }
    if (!g_ks.Complete()) {
        tell(LoadResString(IDS_DLL_ERROR));
        return false;
    }
    return true;
}

bool CQuorvelDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    m_pRecovery->Forget();
    const std::optional<QByteArray> list = std::exchange(m_newListText, std::nullopt);
    // A new list keeps the template's untitled name.
    if (!list)
        SetTitle(QStringLiteral("Veskora"));
    FreeXml();
    if (!CheckRuntime())
        return false;
    if (list) {
        m_pszXml = static_cast<char *>(std::malloc(size_t(list->size()) + 1));
        if (!m_pszXml) {
            TellOutOfMemory();
            return false;
        }
        std::memcpy(m_pszXml, list->constData(), size_t(list->size()) + 1);
        m_nFormat = KS_FORMAT_XML;
    }
    return true;
}

bool CQuorvelDoc::OnOpenDocument(const QString &path)
{
    // A failed open leaves the views as they were: the text they show is
    // still this document's, in its own form, and Save can still write it.
    const bool textShown = m_bTextShown;
    const int32_t format = m_nFormat;
    if (!FailsCleanlyOutOfMemory([&] { return OpenFile(path); })) {
        FreeXml();
        m_bTextShown = textShown;
        m_nFormat = format;
        return false;
    }
    // Another list: what was kept of the one before goes. Edits of this
    // file that another run kept are offered once the file is shown.
    m_pRecovery->Forget();
    const QString opened = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QTimer::singleShot(0, m_pRecovery.get(), [this, opened] {
        if (GetPathName() == opened)
            OfferKeptEdits(opened);
    });
    return true;
}

bool CQuorvelDoc::SaveModified()
{
    const bool hadEdits = IsModified();
    if (!CDocument::SaveModified())
        return false;
    if (hadEdits)
        m_pRecovery->Forget();
    return true;
}

bool CQuorvelDoc::OpenFile(const QString &path)
{
    SetTitle(QStringLiteral("Veskora"));
    FreeXml();
    if (!CheckRuntime())
        return false;
    // A FIFO or a terminal holds no list, and opening one would hold the
    // window's thread until someone wrote to it.
    if (RegularFile::KindOf(path) == RegularFile::Kind::Other) {
        tell(LoadResString(IDS_NOT_A_FILE).arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!OfferRecoveryCopy(path))
        return false;
    // An XML file is shown as the user left it, comments, layout and all;
    // written out again by the runtime it would lose them at the next save.
    if (std::unique_ptr<QFile> file = OpenXmlFile(path))
        if (const std::optional<bool> opened = OpenOwnText(std::move(file)))
            return *opened;

    KsStringRef error = nullptr;
    CKsRef list;
    {
        const CKsFileURL file(path);
        CKsRef stream(file.url ? g_ks.KsReadStreamCreateWithFile(nullptr, file.url.get()) : nullptr);
        if (!stream || !g_ks.KsReadStreamOpen(stream.get())) {
            tell(LoadResString(IDS_NO_DICTIONARY));
            return false;
        }
        list.reset(g_ks.KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 2, &m_nFormat, &error));
        g_ks.KsReadStreamClose(stream.get());
    }
    CKsRef errorRef(error);
    if (errorRef) {
        // A message that cannot be shown whole is no use to the user.
        tell(KsErrorText(errorRef.get()).value_or(LoadResString(IDS_NOT_A_PLIST)));
        return false;
    }
    if (!g_ks.KsPropertyListIsValid(list.get(), m_nFormat)) {
        tell(LoadResString(IDS_NOT_A_PLIST));
        return false;
    }
    const bool fileComments = m_nFormat == KS_FORMAT_OPENSTEP && FileHasOldStyleComments(path);
    CKsRef xml(g_ks.KsPropertyListCreateXMLData(nullptr, list.get()));
    // The list is not needed once its text exists; gone before the copy
    // below, the two never take memory at the same time.
    list.reset();
    if (!xml) {
        tell(LoadResString(IDS_NO_XML_FORM));
        return false;
    }
    const int32_t count = g_ks.KsDataGetLength(xml.get());
    const uint8_t *bytes = g_ks.KsDataGetBytePtr(xml.get());
    if (count > 0 && bytes) {
        m_pszXml = static_cast<char *>(std::malloc(size_t(count) + 1));
        if (!m_pszXml) {
            // An open that kept no text would claim the file and show none.
            TellOutOfMemory();
            return false;
        }
        std::memcpy(m_pszXml, bytes, size_t(count));
        m_pszXml[count] = '\0';
    }
    m_bSaveDropsFileComments = fileComments;
    SetModifiedFlag(false);
    return true;
}

bool CQuorvelDoc::FileHasOldStyleComments(const QString &path)
{
    QFile file;
    if (!RegularFile::OpenForReading(file, path))
        return false;
    const QByteArray text = file.readAll();
    return HasOldStyleComments(std::string_view(text.constData(), size_t(text.size())));
}

namespace {
// An XML text begins, after a byte-order mark and blanks, with its first
// markup.
bool LooksLikeXml(const QByteArray &head)
{
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    return i < head.size() && head[i] == '<';
}
} // namespace

std::unique_ptr<QFile> CQuorvelDoc::OpenXmlFile(const QString &path)
{
    auto file = std::make_unique<QFile>();
    if (!RegularFile::OpenForReading(*file, path))
        return nullptr;
    const qint64 size = file->size();
    // The runtime tells the user what is wrong with an empty or a binary
    // file, and with one too large for it.
    if (size <= 0 || size > INT32_MAX || file->peek(6) == "bplist")
        return nullptr;
    // Only XML is kept as typed; the other text forms (old-style, JSON) are
    // shown as the runtime's XML text and saved back in their own form.
    if (!LooksLikeXml(file->peek(4096)))
        return nullptr;
    return file;
}

std::optional<bool> CQuorvelDoc::OpenOwnText(std::unique_ptr<QFile> file)
{
    const size_t size = size_t(file->size());
    // The file is read on a thread of its own and handed to the editing
    // component piece by piece as it comes, loaded aside while the text
    // shown stays; the runtime checks the whole text on that thread while
    // the component finishes. An open takes about the time of the load.
    CXmlFileReading reading(std::move(file), size);
    CScintillaWnd *editor = XmlEditor();
    std::unique_ptr<CLoadedText> loaded = editor ? editor->LoadAside(size) : nullptr;
    for (std::string_view bytes = reading.NextBytes(); !bytes.empty(); bytes = reading.NextBytes())
        if (loaded)
            loaded->Add(bytes);
    CTextVerdict verdict;
    bool showable = false;
    if (reading.Finish(verdict, showable) != CXmlFileReading::Outcome::Checked)
        return std::nullopt;
    if (!verdict.ok) {
        // A message that cannot be shown whole is no use to the user.
        const QString message = verdict.error.value_or(LoadResString(IDS_NOT_A_PLIST));
        // A text the editor can show is offered for repair: the editor's
        // check and Go to Error help with it, and Save writes nothing until
        // the runtime reads it.
        if (!showable) {
            tell(message);
            return false;
        }
        if (AfxMessageBox(message + QStringLiteral("\n\n") + LoadResString(IDS_OPEN_FOR_REPAIR),
                          MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
        m_openedRefusal = message;
    }
    m_nFormat = KS_FORMAT_XML;
    m_pszXml = reading.Release();
    m_pLoadedText = std::move(loaded);
    SetModifiedFlag(false);
    return true;
}

bool CQuorvelDoc::OnSaveDocument(const QString &path)
{
    // The text saved is the editor's, as it is now.
    auto *container = dynamic_cast<CQuorvelView *>(GetFirstView());
    CXmlView *xmlView = container ? container->GetXmlView() : nullptr;
    if (!xmlView)
        return false;
    if (!CheckRuntime())
        return false;
    CScintillaWnd *editor = xmlView->GetEditor();
    const int32_t format = SaveFormat();

    // The runtime reads the text where the editor keeps it, on a thread of
    // its own, while the window stays alive; nothing may change the text
    // meanwhile.
    editor->SetReadOnly(true);
    const std::string_view text = editor->TextInPlace();
    if (!MaySaveAs(format, text)) {
        editor->SetReadOnly(false);
        return false;
    }
    const CKsFileURL file(path);
    SaveOutcome outcome;
    const bool ran = FailsCleanlyOutOfMemory([&] {
        RunInBackground(LoadResString(IDS_SAVING), [&](CBackgroundProgress &progress) {
            outcome = WriteList(text, file, format, progress);
        });
        return true;
    });
    editor->SetReadOnly(false);
    if (!ran)
        return false;

    switch (outcome.result) {
    case SaveResult::Written:
        break;
    case SaveResult::Refused:
        // Validation comes first: a text the runtime does not accept never
        // reaches the file.
        ShowRefusal(xmlView, outcome.error);
        return false;
    case SaveResult::NotOpened:
        tell(LoadResString(IDS_CANT_OPEN_FOR_WRITE));
        return false;
    case SaveResult::NotWritten:
        tell(LoadResString(IDS_CANT_WRITE) +
             (outcome.error ? QStringLiteral("\n\n") + *outcome.error : QString()));
        return false;
    case SaveResult::Cancelled:
        return false;
    }
    // What is on disk now is what the editor holds, in the form written.
    m_nFormat = format;
    SetModifiedFlag(false);
    editor->SetSavePoint();
    m_pRecovery->Forget();
    if (CLiveCheck *check = xmlView->GetLiveCheck())
        check->Show(true, QString());
    return true;
}

namespace {
// The forms Save As offers, each by its filter's text, XML first.
constexpr std::pair<unsigned, int32_t> kSaveForms[] = {
    {IDS_FILTER_XML, KS_FORMAT_XML},
    {IDS_FILTER_BINARY, KS_FORMAT_BINARY},
    {IDS_FILTER_OPENSTEP, KS_FORMAT_OPENSTEP},
    {IDS_FILTER_JSON, KS_FORMAT_JSON},
};
} // namespace

int32_t CQuorvelDoc::SaveFormat() const
{
    const QString &chosen = ChosenSaveFilter();
    for (const auto &[filter, format] : kSaveForms)
        if (chosen == LoadResString(filter))
            return format;
    return m_nFormat;
}

QString CQuorvelDoc::SaveFilters(QString &selected) const
{
    QStringList filters;
    selected = LoadResString(IDS_FILTER_XML);
    for (const auto &[filter, format] : kSaveForms) {
        filters << LoadResString(filter);
        if (format == m_nFormat)
            selected = filters.last();
    }
    return filters.join(QStringLiteral(";;"));
}

bool CQuorvelDoc::MaySaveAs(int32_t format, std::string_view text)
{
    if (m_bSaveDropsFileComments) {
        if (AfxMessageBox(LoadResString(IDS_OPENSTEP_DROPS_COMMENTS), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
        // Said once: the comments are gone from the text shown, whatever
        // is saved next.
        m_bSaveDropsFileComments = false;
    }
    // Asked once: from then on the document is in the form chosen. Only the
    // XML form keeps the text as typed.
    if (format == KS_FORMAT_XML || format == m_nFormat || !HasComments(text))
        return true;
    const unsigned question = format == KS_FORMAT_BINARY ? IDS_BINARY_DROPS_COMMENTS : IDS_TEXT_FORM_DROPS_COMMENTS;
    return AfxMessageBox(LoadResString(question), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void CQuorvelDoc::ShowRefusal(CXmlView *view, const std::optional<QString> &error)
{
    const QString message = error.value_or(LoadResString(IDS_NOT_A_PLIST));
    tell(message);
    // Once the message is closed, the caret is where the fault is.
    if (CLiveCheck *check = view ? view->GetLiveCheck() : nullptr) {
        check->Show(false, message);
        check->GoToError();
    }
}
