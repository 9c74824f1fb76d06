#include "Profile.h"

#include "RegularFile.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
QString key(const QString &section, const QString &entry)
{
    return section + QLatin1Char('/') + entry;
}
}

CProfile::CProfile(const QString &company, const QString &application)
    : m_strFileName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
                    company + QLatin1Char('/') + application + QStringLiteral(".ini"))
{
    // The settings are read as the store is made, and again whenever they
    // are written; a FIFO in the file's place would stop the program there
    // for good, and a device would feed it without end.
    if (RegularFile::MayReplace(m_strFileName)) {
        m_settings = std::make_unique<QSettings>(m_strFileName, QSettings::IniFormat);
        return;
    }
    useSessionStore();
}

void CProfile::useSessionStore()
{
    // Whatever is in the file's place is left alone: the program starts
    // from its defaults, and what it keeps lasts until it ends.
    m_pSessionFolder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_pSessionFolder->filePath(QStringLiteral("session.ini")),
                                             QSettings::IniFormat);
}

bool CProfile::IsSessionOnly() const
{
    return m_pSessionFolder != nullptr;
}

// Defined here, where QSettings is a complete type, because unique_ptr needs that to delete it.
CProfile::~CProfile() = default;

QVariant CProfile::value(const QString &section, const QString &entry) const
{
    return m_settings->value(key(section, entry));
}

bool CProfile::write(const QString &section, const QString &entry, const QVariant &v)
{
    // Each write leads to the file being read again: it must still be one.
    if (!m_pSessionFolder && !RegularFile::MayReplace(m_strFileName))
        useSessionStore();
    m_settings->setValue(key(section, entry), v);
    return m_settings->status() == QSettings::NoError;
}

QString CProfile::GetString(const QString &section, const QString &entry, const QString &fallback) const
{
    QVariant v = value(section, entry);
    // A stored empty string is still valid and is returned as it is; only a missing entry gives
    // the fallback.
    return v.isValid() ? v.toString() : fallback;
}

int CProfile::GetInt(const QString &section, const QString &entry, int fallback) const
{
    QVariant v = value(section, entry);
    bool ok = false;
    int n = v.toInt(&ok);
    // INI numbers can come back as text, which toInt converts; a missing or non-numeric value
    // clears ok.
    return ok ? n : fallback;
}

QByteArray CProfile::GetBinary(const QString &section, const QString &entry) const
{
    QVariant v = value(section, entry);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

bool CProfile::Contains(const QString &section, const QString &entry) const
{
    return m_settings->contains(key(section, entry));
}

bool CProfile::WriteString(const QString &section, const QString &entry, const QString &v)
{
    return write(section, entry, v);
}

bool CProfile::WriteInt(const QString &section, const QString &entry, int v)
{
    return write(section, entry, v);
}

bool CProfile::WriteBinary(const QString &section, const QString &entry, const QByteArray &v)
{
    return write(section, entry, v);
}

void CProfile::Remove(const QString &section, const QString &entry)
{
    m_settings->remove(entry.isEmpty() ? section : key(section, entry));
}

void CProfile::Sync()
{
    if (!m_pSessionFolder && !RegularFile::MayReplace(m_strFileName))
        useSessionStore();
    m_settings->sync();
}

QString CProfile::FileName() const
{
    return m_strFileName;
}
