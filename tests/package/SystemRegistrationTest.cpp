// Registration against what a package put in the system's data folders:
// with both the desktop entry and the MIME type there, nothing is written
// to the user's folders; with either missing, the user's registration is
// written as before.
#include "ShellRegistration.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

CShellFileType quorvelType()
{
    CShellFileType type;
    type.mimeType = QStringLiteral("application/x-propertylist");
    type.description = QStringLiteral("Property List File");
    type.extension = QStringLiteral(".plist");
    type.desktopId = QStringLiteral("quorvel.desktop");
    type.appName = QStringLiteral("Quorvel");
    type.executable = QStringLiteral("/usr/bin/quorvel");
    return type;
}

// Points XDG_DATA_DIRS at the given folders for one test, and empties the
// user's own data and config folders so each case starts unregistered.
class SystemDataDirs {
public:
    explicit SystemDataDirs(const QStringList &dirs) : m_saved(qgetenv("XDG_DATA_DIRS"))
    {
        qputenv("XDG_DATA_DIRS", dirs.join(QLatin1Char(':')).toUtf8());
        clearUserFolders();
    }
    ~SystemDataDirs()
    {
        qputenv("XDG_DATA_DIRS", m_saved);
        clearUserFolders();
    }

private:
    static void clearUserFolders()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QFile::remove(ShellMimeAppsPath());
    }
    QByteArray m_saved;
};

// What a package installs, under the names the program registers.
void installSystemFile(const QString &root, const QString &relative)
{
    const QString path = root + QLatin1Char('/') + relative;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(WriteFileBytes(path, "installed by the package\n")) << relative.toStdString();
}

const QString kSystemDesktop = QStringLiteral("applications/quorvel.desktop");
const QString kSystemMime = QStringLiteral("mime/packages/quorvel-application-x-propertylist.xml");

struct Case {
    const char *name;
    bool desktopInSystem;
    bool mimeInSystem;
    bool userFilesWritten;
};

// The case's name, not its bytes, in the test's name and messages.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class SystemRegistration : public ::testing::TestWithParam<Case> {};

TEST_P(SystemRegistration, WritesTheUsersFilesOnlyWhenTheSystemLacksThem)
{
    const Case &c = GetParam();
    QTemporaryDir root, other;
    if (c.desktopInSystem)
        installSystemFile(root.path(), kSystemDesktop);
    if (c.mimeInSystem)
        installSystemFile(root.path(), kSystemMime);
    SystemDataDirs dirs({other.path(), root.path()});

    const CShellFileType type = quorvelType();
    EXPECT_EQ(ShellFileTypeInstalledSystemWide(type), !c.userFilesWritten);
    EXPECT_TRUE(RegisterShellFileType(type, true));
    EXPECT_EQ(QFileInfo::exists(ShellDesktopEntryPath(type)), c.userFilesWritten);
    EXPECT_EQ(QFileInfo::exists(ShellMimePackagePath(type)), c.userFilesWritten);
    EXPECT_EQ(QFileInfo::exists(ShellMimeAppsPath()), c.userFilesWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Package, SystemRegistration,
    ::testing::Values(Case{"both", true, true, false}, Case{"desktopOnly", true, false, true},
                      Case{"mimeOnly", false, true, true}, Case{"neither", false, false, true}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Both files split over two prefixes are no installed package.
TEST(SystemRegistrationOf, BothFilesMustComeFromOneFolder)
{
    QTemporaryDir a, b;
    installSystemFile(a.path(), kSystemDesktop);
    installSystemFile(b.path(), kSystemMime);
    SystemDataDirs dirs({a.path(), b.path()});
    EXPECT_FALSE(ShellFileTypeInstalledSystemWide(quorvelType()));
}

// The user's own earlier registration, even when the system's search list
// names the user's folder too, is not the system's.
TEST(SystemRegistrationOf, TheUsersOwnFilesDoNotCount)
{
    const CShellFileType type = quorvelType();
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    SystemDataDirs dirs({home + QStringLiteral("/"), QStringLiteral("/nonexistent")});
    ASSERT_TRUE(RegisterShellFileType(type, true));
    ASSERT_TRUE(QFileInfo::exists(ShellDesktopEntryPath(type)));
    ASSERT_TRUE(QFileInfo::exists(ShellMimePackagePath(type)));
    EXPECT_FALSE(ShellFileTypeInstalledSystemWide(type));
}

} // namespace
