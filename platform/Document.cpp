/*
 * Keeps a document's path, title and modified flag in step with its frame, and runs the save and
 * reload protocol around the reading and writing that derived classes supply. DoFileSave picks a
 * target and passes it to DoSave, which settles the name, looks for changes made by other
 * programs, calls OnSaveDocument and then records the new path and file state. RememberFileState
 * has to follow a successful write, or the program's own save would later look like an outside
 * change.
 */
#include "Document.h"

#include "DocTemplate.h"
#include "FrameWnd.h"
#include "FrameworkIds.h"
#include "ResourceManager.h"
#include "UserPrompt.h"
#include "View.h"
#include "WinApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

CDocument::CDocument()
{
    // Both handlers make virtual calls when the command arrives, so a derived class's DoFileSave
    // or DoSave runs although the base constructor registers them.
    OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { DoSave(QString()); });
}

CDocument::~CDocument()
{
    // The back pointers are cleared directly, since RemoveView would erase from the list this loop
    // walks.
    for (CView *view : m_viewList)
        view->m_pDocument = nullptr;
}

void CDocument::SetPathName(const QString &path, bool addToMRU)
{
    // An absolute path keeps its meaning if the working directory changes: "a/../b.txt" under
    // /home becomes /home/b.txt, with the title b.txt.
    m_strPathName = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    SetTitle(QFileInfo(m_strPathName).fileName());
    if (addToMRU)
        if (CWinApp *app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::SetTitle(const QString &title)
{
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetModifiedFlag(bool modified)
{
    if (m_bModified == modified)
        return;
    m_bModified = modified;
    // The title marks unsaved changes.
    UpdateFrameCounts();
}

void CDocument::AddView(CView *view)
{
    if (std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
        return;
    m_viewList.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView *view)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
}

CFrameWnd *CDocument::GetFrame() const
{
    // The frame is reachable only through a view, so until one is attached title updates do
    // nothing.
    for (CView *view : m_viewList)
        if (CFrameWnd *frame = view->GetParentFrame())
            return frame;
    return nullptr;
}

void CDocument::UpdateFrameCounts()
{
    if (CFrameWnd *frame = GetFrame())
        frame->OnUpdateFrameTitle(true);
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    m_fileStamp = m_askedStamp = {};
    // Comes after DeleteContents, so a modified flag raised while clearing does not survive.
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString &)
{
    return false;
}

bool CDocument::OnSaveDocument(const QString &)
{
    return false;
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    QString name = m_strPathName.isEmpty() ? m_strTitle : QFileInfo(m_strPathName).fileName();
    QString prompt = LoadResString(AFX_IDP_ASK_TO_SAVE);
    prompt.replace(QLatin1String("%1"), name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        // A failed or cancelled save gives false, so the caller does not go on to discard the
        // edits.
        return DoFileSave();
    default:
        return true;
    }
}

// A file is read-only when nobody may write it (the user marked it so) or
// when this user may not.
static bool isReadOnly(const QFileInfo &file)
{
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // Mode 0444 fails the first test even for a superuser who could write it; another user's 0644
    // file passes that but fails isWritable.
    return !(file.permissions() & writeBits) || !file.isWritable();
}

bool CDocument::DoFileSave()
{
    QFileInfo file(m_strPathName);
    if (m_strPathName.isEmpty() || !file.exists() || isReadOnly(file))
        return DoSave(QString());
    return DoSave(m_strPathName);
}

QString CDocument::SaveFilters(QString &selected) const
{
    selected.clear();
    return m_pDocTemplate ? m_pDocTemplate->FileDialogFilter() : QString();
}

bool CDocument::DoSave(const QString &path, bool replace)
{
    // What the dialog chose belongs to this save only.
    m_strChosenFilter.clear();
    struct Forget {
        QString &filter;
        // The destructor clears the filter on every return path below.
        ~Forget() { filter.clear(); }
    } forget{m_strChosenFilter};
    QString target = path;
    if (target.isEmpty()) {
        QString initial = m_strPathName;
        if (initial.isEmpty() && m_pDocTemplate) {
            QString ext;
            m_pDocTemplate->GetDocString(ext, CSingleDocTemplate::filterExt);
            initial = m_strTitle + ext;
        }
        QString selected;
        const QString filter = SaveFilters(selected);
        const QString typed = UserPrompt().GetSaveFileName(LoadResString(AFX_IDS_SAVEFILE), filter, initial, &selected);
        if (typed.isEmpty())
            return false;
        m_strChosenFilter = selected;
        // A name without an extension is saved as the template's type.
        target = typed;
        if (m_pDocTemplate && QFileInfo(typed).suffix().isEmpty()) {
            QString ext;
            m_pDocTemplate->GetDocString(ext, CSingleDocTemplate::filterExt);
            // With ".plist" as the extension, "notes" becomes "notes.plist", while "notes.txt" is
            // left alone.
            target += ext;
        }
        // The dialog asked about replacing the name as typed; a file under
        // the name as completed is asked about here.
        if (target != typed && QFileInfo::exists(target)) {
            QString prompt = LoadResString(IDS_FILE_EXISTS_REPLACE);
            prompt.replace(QLatin1String("%1"), QFileInfo(target).fileName());
            if (AfxMessageBox(prompt, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return false;
        }
    }
    if (!MayOverwriteChangedFile(target))
        return false;
    // A failed save must not leave behind a file that was not there before.
    const bool existed = QFileInfo::exists(target);
    if (!OnSaveDocument(target)) {
        // Only a name from the dialog is cleaned up; a path given by the caller is left as the
        // write left it.
        if (path.isEmpty() && !existed && QFileInfo::exists(target))
            QFile::remove(target);
        return false;
    }
    if (replace) {
        // The path goes first because RememberFileState stamps m_strPathName. Without replace, the
        // document keeps its old path and stamps.
        SetPathName(target);
        RememberFileState();
    }
    return true;
}

static bool samePath(const QString &a, const QString &b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

bool CDocument::MayOverwriteChangedFile(const QString &target) const
{
    if (m_strPathName.isEmpty() || !m_fileStamp.exists || !samePath(target, m_strPathName))
        return true;
    const CFileStamp now = CFileStamp::Of(m_strPathName);
    // A vanished file holds no outside changes to lose.
    if (!now.exists || now == m_fileStamp)
        return true;
    QString prompt = LoadResString(IDS_FILE_CHANGED_OVERWRITE);
    prompt.replace(QLatin1String("%1"), m_strPathName);
    return AfxMessageBox(prompt, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void CDocument::RememberFileState()
{
    m_fileStamp = CFileStamp::Of(m_strPathName);
    m_askedStamp = m_fileStamp;
}

void CDocument::CheckFileOnDisk()
{
    if (m_strPathName.isEmpty() || !m_fileStamp.exists || !m_pDocTemplate)
        return;
    const CFileStamp now = CFileStamp::Of(m_strPathName);
    // A file that is gone has nothing to read again; Save then asks for a
    // name, as it does for any file that is no longer there.
    if (!now.exists || now == m_fileStamp || now == m_askedStamp)
        return;
    // Set before asking, so a check triggered while the prompt is open stays quiet. m_fileStamp is
    // untouched: if A became B and the user declines, B is not offered again, but Save still warns
    // because B differs from A.
    m_askedStamp = now;
    if (IsModified()) {
        QString prompt = LoadResString(IDS_FILE_CHANGED_RELOAD);
        prompt.replace(QLatin1String("%1"), m_strPathName);
        if (AfxMessageBox(prompt, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    m_pDocTemplate->ReloadDocument();
}
