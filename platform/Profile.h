#pragma once
// The per-user settings store: sections and named values under the
// program's key. Here that is an INI file in the user's config folder
// (XDG_CONFIG_HOME), organisation and application naming the file. A
// place that holds no regular file is never read or written.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;
class QTemporaryDir;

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
    // True when the file's place holds something that is not a file (a
    // FIFO, a device, a folder): the settings then last for this run only.
    bool IsSessionOnly() const;

private:
    void useSessionStore();

    QVariant value(const QString &section, const QString &entry) const;
    bool write(const QString &section, const QString &entry, const QVariant &value);

    QString m_strFileName;
    std::unique_ptr<QTemporaryDir> m_pSessionFolder;
    std::unique_ptr<QSettings> m_settings;
};
