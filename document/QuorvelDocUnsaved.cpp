// The document's side of recovery: kept edits that a program which ended
// without saving them left are offered to the user, and restored into the
// document. Keeping this run's own edits is UnsavedRecovery's.
#include "QuorvelDoc.h"

#include "DocTemplate.h"
#include "Kestrune.h"
#include "QuorvelView.h"
#include "RecoveryFile.h"
#include "RecoveryFolder.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UnsavedRecovery.h"
#include "UserPrompt.h"
#include "resource.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

QString cleanPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

unsigned refusalText(CKeptRefusal refusal)
{
    switch (refusal) {
    case CKeptRefusal::NotOurs: return IDS_KEPT_NOT_OURS;
    case CKeptRefusal::Truncated: return IDS_KEPT_TRUNCATED;
    case CKeptRefusal::NotKeptEdits: return IDS_KEPT_NOT_KEPT_EDITS;
    case CKeptRefusal::Damaged: return IDS_KEPT_DAMAGED;
    case CKeptRefusal::Unreadable:
    case CKeptRefusal::None: break;
    }
    return IDS_KEPT_UNREADABLE;
}

bool knownForm(int32_t form)
{
    for (int32_t each : {KS_FORMAT_XML, KS_FORMAT_BINARY, KS_FORMAT_OPENSTEP, KS_FORMAT_JSON, KS_FORMAT_JSON_ENCODED})
        if (form == each)
            return true;
    return false;
}

} // namespace

void CQuorvelDoc::OfferKeptEdits(const QString &path)
{
    std::vector<CKeptClaim> claims = CKeptClaim::ClaimLeft();
    for (CKeptClaim &claim : claims) {
        // Restoring would first ask to save what the user is working on.
        if (IsModified())
            return;
        if (m_pRecovery->KeptForLater().contains(claim.Session()))
            continue;
        const CKeptReading reading = ReadKeptEdits(claim.KeptPath());
        if (!reading.edits) {
            // Told once: the file is set aside, never read again.
            const QString where = claim.KeptPath();
            const QString aside = claim.SetAside();
            AfxMessageBox(LoadResString(IDS_KEPT_REFUSED)
                              .arg(where, LoadResString(refusalText(reading.refusal)), aside),
                          MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        const CKeptHeader &header = reading.edits->header;
        if (!path.isEmpty() && (header.path.isEmpty() || cleanPath(header.path) != cleanPath(path)))
            continue;
        const QString name = header.path.isEmpty() ? LoadResString(IDS_KEPT_UNTITLED) : header.path;
        const QString when =
            QLocale().toString(QDateTime::fromMSecsSinceEpoch(header.savedAt), QLocale::ShortFormat);
        // Edits of a file on disk can be shown beside it; an untitled
        // list's, or a gone file's, have nothing to be compared with.
        const bool besideOffered = !header.path.isEmpty() && QFileInfo(header.path).isFile();
        enum class Kept { Restore, Beside, Discard };
        std::vector<Kept> offered{Kept::Restore};
        QStringList buttons{LoadResString(IDS_KEPT_RESTORE)};
        if (besideOffered) {
            offered.push_back(Kept::Beside);
            buttons << LoadResString(IDS_KEPT_BESIDE);
        }
        offered.push_back(Kept::Discard);
        buttons << LoadResString(IDS_KEPT_DISCARD);
        const int choice =
            UserPrompt().AskChoice(LoadResString(besideOffered ? IDS_KEPT_OFFER_BESIDE : IDS_KEPT_OFFER).arg(name, when),
                                   LoadResString(AFX_IDS_APP_TITLE), buttons, QString(), 0);
        if (choice < 0 || size_t(choice) >= offered.size()) {
            m_pRecovery->KeptForLater().insert(claim.Session());
            continue;
        }
        switch (offered[size_t(choice)]) {
        case Kept::Restore:
        case Kept::Beside:
            // Removed only once the document holds them.
            if (!RestoreKeptEdits(*reading.edits))
                return;
            claim.Remove();
            if (offered[size_t(choice)] == Kept::Beside)
                if (auto *view = dynamic_cast<CQuorvelView *>(GetFirstView()))
                    view->CompareWith(cleanPath(header.path));
            return;
        case Kept::Discard:
            claim.Remove();
            break;
        }
    }
}

bool CQuorvelDoc::RestoreKeptEdits(const CKeptEdits &edits)
{
    const CKeptHeader &header = edits.header;
    CSingleDocTemplate *docTemplate = GetDocTemplate();
    if (!docTemplate)
        return false;
    bool shown = !header.path.isEmpty() && IsTextShown() && GetPathName() == cleanPath(header.path);
    if (!shown && !header.path.isEmpty() && QFileInfo::exists(header.path))
        shown = docTemplate->OpenDocumentFile(header.path) != nullptr;
    if (!shown) {
        // Untitled, or its file is gone or no longer reads: a new list
        // holds the text, and Save goes where the file was.
        OnFileNew();
        if (!IsTextShown())
            return false;
        if (!header.path.isEmpty())
            SetPathName(header.path, false);
    }
    CScintillaWnd *editor = XmlEditor();
    // The text the file gave stays one undo away; out of memory the
    // editor has told the user.
    if (!editor || !editor->ReplaceAllText(std::string_view(edits.text.constData(), size_t(edits.text.size()))))
        return false;
    m_nFormat = knownForm(header.form) ? header.form : KS_FORMAT_XML;
    editor->MoveCaret(long(std::clamp<int64_t>(header.caret, 0, edits.text.size())));
    editor->RevealCaret();
    return true;
}
