#pragma once
// The framework's document: path name, title, modified flag, its views, and
// the save protocol (Save, Save As, the save prompt).
#include "CmdTarget.h"
#include "FileStamp.h"

#include <QString>
#include <vector>

class CView;
class CFrameWnd;
class CSingleDocTemplate;

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    const QString &GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const QString &path, bool addToMRU = true);
    const QString &GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString &title);
    bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true);

    void AddView(CView *view);
    void RemoveView(CView *view);
    const std::vector<CView *> &GetViews() const { return m_viewList; }
    CView *GetFirstView() const { return m_viewList.empty() ? nullptr : m_viewList.front(); }
    CFrameWnd *GetFrame() const;

    CSingleDocTemplate *GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CSingleDocTemplate *t) { m_pDocTemplate = t; }

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString &path);
    virtual bool OnSaveDocument(const QString &path);
    virtual void DeleteContents() {}

    // Asks to save a modified document; false when the user cancels or the
    // save fails.
    virtual bool SaveModified();
    // Saves to path, or asks for a name when path is empty (Save As). With
    // replace the document takes the new name.
    virtual bool DoSave(const QString &path, bool replace = true);
    // Save: to the path name, or Save As when that file is read-only or gone.
    virtual bool DoFileSave();

    // The save dialog's filters, and in selected the one offered first: the
    // template's filter by default.
    virtual QString SaveFilters(QString &selected) const;
    // The filter chosen in the save dialog, while the save it asked for
    // runs; empty for a save without the dialog.
    const QString &ChosenSaveFilter() const { return m_strChosenFilter; }

    // Refreshes the frame's title after the document's title changed.
    void UpdateFrameCounts();

    // Notes the file as it is on disk now: just opened or saved.
    void RememberFileState();
    // When the window comes forward again: a file another program changed
    // since it was opened or saved is read again, after asking when that
    // would throw away edits. Each change is asked about once.
    void CheckFileOnDisk();

private:
    QString m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
    std::vector<CView *> m_viewList;
    CSingleDocTemplate *m_pDocTemplate = nullptr;
    CFileStamp m_fileStamp;     // the file as last opened or saved
    CFileStamp m_askedStamp;    // the last change the user was asked about
    QString m_strChosenFilter;

    // Saving over the document's own file that another program changed
    // since: true when the user agrees (or nothing changed).
    bool MayOverwriteChangedFile(const QString &target) const;
};
