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
    m_files.removeAll(full);
    m_files.prepend(full);
    while (m_files.size() > m_nSize)
        m_files.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_files.size())
        m_files.removeAt(index);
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
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(QDir::toNativeSeparators(name));
}
