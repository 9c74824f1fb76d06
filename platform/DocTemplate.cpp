/*
 * Builds one document and one frame from run-time class descriptors and reuses them for later new
 * and open requests. OpenDocumentFile settles unsaved edits, creates what is missing, has the
 * document load or empty itself, and refreshes the views through the frame only after that.
 * ReloadDocument repeats the load for the current path without a save prompt. CloseAllDocuments
 * serves both the destructor and a first open that fails.
 */
#include "DocTemplate.h"

#include "Document.h"
#include "FrameWnd.h"
#include "FrameworkIds.h"
#include "ResourceManager.h"
#include "UserPrompt.h"
#include "View.h"
#include "WinApp.h"

#include <QStringList>

CSingleDocTemplate::CSingleDocTemplate(unsigned resourceId, const CRuntimeClass *docClass,
                                       const CRuntimeClass *frameClass, const CRuntimeClass *viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    CloseAllDocuments();
}

bool CSingleDocTemplate::GetDocString(QString &value, DocStringIndex index) const
{
    // The resource is one string whose newline-separated fields are picked by enum position: in
    // "a\nb\nc", docName (1) gives "b". value() yields an empty string past the end, so a short
    // resource just returns false.
    const QStringList fields = LoadResString(m_nIDResource).split(QLatin1Char('\n'));
    value = fields.value(index);
    return !value.isEmpty();
}

QString CSingleDocTemplate::FileDialogFilter() const
{
    QString filter;
    GetDocString(filter, filterName);
    return filter;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument *doc)
{
    QString title;
    if (!GetDocString(title, docName))
        title = LoadResString(AFX_IDS_UNTITLED);
    doc->SetTitle(title);
}

CDocument *CSingleDocTemplate::OpenDocumentFile(const QString &path, bool makeVisible, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    // A reused document may hold edits, so SaveModified must agree before anything is replaced;
    // its refusal is the one case that sets cancelled.
    if (m_pOnlyDoc) {
        if (!m_pOnlyDoc->SaveModified()) {
            if (cancelled)
                *cancelled = true;
            return nullptr;
        }
    } else {
        auto *doc = dynamic_cast<CDocument *>(m_pDocClass->CreateObject());
        if (!doc)
            return nullptr;
        m_pOnlyDoc.reset(doc);
        doc->SetDocTemplate(this);
    }
    CDocument *doc = m_pOnlyDoc.get();

    bool createdFrame = false;
    if (!m_pFrame) {
        auto *frame = dynamic_cast<CFrameWnd *>(m_pFrameClass->CreateObject());
        CCreateContext context;
        context.m_pNewViewClass = m_pViewClass;
        context.m_pCurrentDoc = doc;
        context.m_pNewDocTemplate = this;
        context.m_pCurrentFrame = frame;
        // Owned before LoadFrame runs, so the failure branch below frees the frame together with
        // the document.
        if (frame)
            m_pFrame.reset(frame);
        if (!frame || !frame->LoadFrame(m_nIDResource, &context)) {
            AfxMessageBox(LoadResString(AFX_IDP_FAILED_TO_CREATE_DOC), MB_OK | MB_ICONEXCLAMATION);
            CloseAllDocuments();
            return nullptr;
        }
        createdFrame = true;
        if (CWinApp *app = AfxGetApp(); app && !app->m_pMainWnd)
            app->m_pMainWnd = frame;
    }

    if (path.isEmpty()) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (createdFrame)
                CloseAllDocuments();
            return nullptr;
        }
    } else {
        // Both are read before OnOpenDocument can disturb them. The flag is still set here when
        // the user answered No at the save prompt, and it picks the recovery below.
        const bool wasModified = doc->IsModified();
        const QString title = doc->GetTitle();
        if (!doc->OnOpenDocument(path)) {
            if (createdFrame) {
                CloseAllDocuments();
            } else if (wasModified) {
                // The old contents were given up at the save prompt; what is
                // left is a new, unnamed document, and the views show it, so
                // no text stays behind that Save could not write.
                SetDefaultTitle(doc);
                doc->OnNewDocument();
                m_pFrame->InitialUpdateFrame(doc, makeVisible);
            } else {
                // Path name and modified flag stay as they were, and so does
                // the name in the title: Save still writes the text shown
                // to the file named there.
                doc->SetModifiedFlag(false);
                doc->SetTitle(title);
            }
            return nullptr;
        }
        // Reached only after a successful read, so a failed open never enters the recent files.
        // The path must be set first, because RememberFileState stamps the file it names.
        doc->SetPathName(path);
        doc->RememberFileState();
    }
    m_pFrame->InitialUpdateFrame(doc, makeVisible);
    return doc;
}

bool CSingleDocTemplate::ReloadDocument()
{
    CDocument *doc = m_pOnlyDoc.get();
    if (!doc || !m_pFrame || doc->GetPathName().isEmpty())
        return false;
    const QString path = doc->GetPathName();
    const bool wasModified = doc->IsModified();
    const QString title = doc->GetTitle();
    if (!doc->OnOpenDocument(path)) {
        // The views were not told of anything; the text they show stays,
        // with the flag that says whether it holds edits.
        doc->SetModifiedFlag(wasModified);
        doc->SetTitle(title);
        return false;
    }
    // Same file as before, so the recent file list is left alone.
    doc->SetPathName(path, false);
    doc->RememberFileState();
    m_pFrame->InitialUpdateFrame(doc, true);
    return true;
}

void CSingleDocTemplate::CloseAllDocuments()
{
    // Cleared while the frame still exists, so the application never keeps a pointer to a
    // destroyed window; another main window is not touched.
    if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd == m_pFrame.get())
        app->m_pMainWnd = nullptr;
    // The frame goes first because its views refer to the document.
    m_pFrame.reset();
    m_pOnlyDoc.reset();
}
