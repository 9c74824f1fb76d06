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

    // The menu text of entry index: "&1 name", shortened for the menu.
    QString MenuText(int index) const;

private:
    int m_nSize;
    QString m_strSection;
    QString m_strEntryFormat;  // "File%d"
    QStringList m_files;
};
