/*
 * Keeps file paths with the latest use first, and notes separately which ones this run added or
 * took off. Adding makes a path absolute, so duplicates are found by comparing text. Merging uses
 * those notes to lay this run's changes over a list stored by another copy, and reading and
 * writing map the list to numbered profile entries.
 */
#include "RecentFileList.h"

#include "Profile.h"

#include <QDir>
#include <QFileInfo>

CRecentFileList::CRecentFileList(int size, QString section, QString entryFormat)
    : m_nSize(size), m_strSection(std::move(section)), m_strEntryFormat(std::move(entryFormat))
{
}

static QString canonical(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void CRecentFileList::Add(const QString &path)
{
    const QString full = canonical(path);
    // The old entry goes before the new one is put in front: with B, A in the list, adding A gives
    // A, B.
    m_files.removeAll(full);
    m_files.prepend(full);
    m_added.removeAll(full);
    m_added.append(full);
    m_removed.removeAll(full);
    while (m_files.size() > m_nSize)
        m_files.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_files.size())
        return;
    const QString path = m_files.takeAt(index);
    // It must leave m_added too, because MergeWith takes in the files of m_added without asking
    // m_removed.
    m_added.removeAll(path);
    if (!m_removed.contains(path))
        m_removed.append(path);
}

void CRecentFileList::MergeWith(const QStringList &stored)
{
    QStringList merged;
    // The files used in this run are the newest, and in m_files they are
    // in the order of their last use.
    for (const QString &path : m_files)
        if (m_added.contains(path))
            merged.append(path);
    // A file that was only read from the profile and is no longer in stored drops out here.
    for (const QString &path : stored)
        if (!merged.contains(path) && !m_removed.contains(path))
            merged.append(path);
    while (merged.size() > m_nSize)
        merged.removeLast();
    m_files = merged;
}

void CRecentFileList::ReadList(const CProfile &profile)
{
    m_files.clear();
    for (int i = 1; i <= m_nSize; ++i) {
        QString entry = m_strEntryFormat;
        entry.replace(QLatin1String("%d"), QString::number(i));
        QString path = profile.GetString(m_strSection, entry);
        if (!path.isEmpty() && !m_files.contains(path))
            m_files.append(path);
    }
}

void CRecentFileList::WriteList(CProfile &profile) const
{
    // Emptying the section first keeps higher-numbered entries of a longer, older list from
    // surviving.
    profile.Remove(m_strSection);
    for (int i = 0; i < m_files.size(); ++i) {
        QString entry = m_strEntryFormat;
        entry.replace(QLatin1String("%d"), QString::number(i + 1));
        profile.WriteString(m_strSection, entry, m_files[i]);
    }
}

QString CRecentFileList::MenuText(int index) const
{
    QString name = m_files.value(index);
    // Long paths keep their file name and lose the middle of the folder.
    if (name.size() > 60) {
        QFileInfo fi(name);
        name = name.left(20) + QStringLiteral("...") + QDir::separator() + fi.fileName();
    }
    // A single ampersand would mark a shortcut letter in the menu.
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(QDir::toNativeSeparators(name));
}
