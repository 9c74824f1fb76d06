#pragma once
// The per-user settings store: sections and named values under the
// program's key. Here that is an INI file in the user's config folder
// (XDG_CONFIG_HOME), organisation and application naming the file.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

class CProfile {
public:
    CProfile(const QString &company, const QString &application);
    ~CProfile();

    QString GetString(const QString &section, const QString &entry, const QString &fallback = {}) const;
    int GetInt(const QString &section, const QString &entry, int fallback) const;
    QByteArray GetBinary(const QString &section, const QString &entry) const;
    bool Contains(const QString &section, const QString &entry) const;

    bool WriteString(const QString &section, const QString &entry, const QString &value);
    bool WriteInt(const QString &section, const QString &entry, int value);
    bool WriteBinary(const QString &section, const QString &entry, const QByteArray &value);
    // Removes a value; an empty entry removes the whole section.
    void Remove(const QString &section, const QString &entry = {});
    void Sync();

    QString FileName() const;

private:
    QVariant value(const QString &section, const QString &entry) const;
    bool write(const QString &section, const QString &entry, const QVariant &value);

    std::unique_ptr<QSettings> m_settings;
};
