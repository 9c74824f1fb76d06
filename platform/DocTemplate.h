#pragma once
// The single-document template: one document, one frame, one view class,
// and the document string that names the file type.
#include <QString>
#include <memory>

class CDocument;
class CFrameWnd;
struct CRuntimeClass;

class CSingleDocTemplate {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CSingleDocTemplate(unsigned resourceId, const CRuntimeClass *docClass, const CRuntimeClass *frameClass,
                       const CRuntimeClass *viewClass);
    ~CSingleDocTemplate();

    unsigned ResourceId() const { return m_nIDResource; }
    bool GetDocString(QString &value, DocStringIndex index) const;
    // "plist 文件 (*.plist)" for the file dialogs.
    QString FileDialogFilter() const;

    // Opens path into the one document, or makes it a new document when
    // path is empty. Null on failure, and then cancelled (when given) says
    // whether the user cancelled at the save prompt. After a failed open
    // the window, the title and what Save writes agree: an unmodified
    // document stays as it was; one the user gave up becomes the empty
    // start document.
    CDocument *OpenDocumentFile(const QString &path, bool makeVisible = true, bool *cancelled = nullptr);
    // Reads the document's file again, as another program left it. On
    // failure the document, its text and its modified flag stay as they
    // were.
    bool ReloadDocument();

    CDocument *GetDocument() const { return m_pOnlyDoc.get(); }
    CFrameWnd *GetFrame() const { return m_pFrame.get(); }
    void SetDefaultTitle(CDocument *doc);
    // Destroys the frame (and its views), then the document.
    void CloseAllDocuments();

private:
    unsigned m_nIDResource;
    const CRuntimeClass *m_pDocClass;
    const CRuntimeClass *m_pFrameClass;
    const CRuntimeClass *m_pViewClass;
    std::unique_ptr<CDocument> m_pOnlyDoc;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
