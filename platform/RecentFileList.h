#pragma once
// The recent-file list: most recent first, a fixed number of entries, kept
// in one profile section as File1..FileN.
#include <QString>
#include <QStringList>

class CProfile;
class QMenu;
class QAction;

class CRecentFileList {
public:
    CRecentFileList(int size, QString section, QString entryFormat);

    void Add(const QString &path);
    void Remove(int index);
    int GetSize() const { return m_nSize; }
    int GetCount() const { return int(m_files.size()); }
    QString operator[](int index) const { return m_files.value(index); }
    const QStringList &Files() const { return m_files; }

    void ReadList(const CProfile &profile);
    void WriteList(CProfile &profile) const;
    // Takes in the list another copy of the program stored meanwhile: the
    // files this run used come first, in its order, then the stored ones,
    // less those this run took off the list.
    void MergeWith(const QStringList &stored);

    // The menu text of entry index: "&1 name", shortened for the menu.
    QString MenuText(int index) const;

private:
    int m_nSize;
    QString m_strSection;
    QString m_strEntryFormat;  // "File%d"
    QStringList m_files;
    QStringList m_added;    // added (used) in this run
    QStringList m_removed;  // taken off in this run
};
