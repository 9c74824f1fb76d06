/*
 * Stores typed values in a QSettings INI file, addressing each one as "section/entry". Reads and
 * writes pass through one private helper each, and the typed getters decide what a missing or
 * unsuitable value becomes.
 */
#include "Profile.h"

#include <QSettings>

namespace {
QString key(const QString &section, const QString &entry)
{
    return section + QLatin1Char('/') + entry;
}
}

CProfile::CProfile(const QString &company, const QString &application)
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, company, application))
{
}

// Defined here, where QSettings is a complete type, because unique_ptr needs that to delete it.
CProfile::~CProfile() = default;

QVariant CProfile::value(const QString &section, const QString &entry) const
{
    return m_settings->value(key(section, entry));
}

bool CProfile::write(const QString &section, const QString &entry, const QVariant &v)
{
    m_settings->setValue(key(section, entry), v);
    // setValue may leave the change in memory until a later sync, so true means no error so far,
    // not that the file is written.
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
    m_settings->sync();
}

QString CProfile::FileName() const
{
    return m_settings->fileName();
}
