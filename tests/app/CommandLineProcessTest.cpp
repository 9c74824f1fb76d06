// The installed program's command line as a shell sees it: the real
// process, its stdout, its stderr and its exit status. A run that would wait
// for a window or a dialog never ends by itself, which fails the case.
#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The defaults describe a run that gave no usable result. A status of -1 matches none of the 0, 1
// and 2 the cases expect.
struct Outcome {
    bool ended = false;
    int status = -1;
    QString out;
    QString err;
};

// Each test gets its own empty home folder, but the runs inside one test share it, so what one run
// writes there the next can read.
class CommandLineProcess : public ::testing::Test {
protected:
    // Runs the program to its end and only then collects both streams. Callers look at ended
    // first, since a run that hung has no meaningful status or text.
    Outcome Start(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display is needed, so the cases also run on a machine without a desktop session.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The XDG folders point into the temporary home, which keeps the user's own settings out
        // of the expected language and texts.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        // Qt's own words about the platform are not what is tested.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=false"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVEL_PROGRAM), arguments);
        Outcome run;
        // False after 20 seconds, and also when the program could not be started.
        run.ended = process.waitForFinished(20000);
        if (!run.ended) {
            process.kill();
            // The killed process is waited for as well, so that QProcess is not destroyed while
            // its child still runs.
            process.waitForFinished();
        }
        // A crash or a kill has no exit code of its own and becomes -1.
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QTemporaryDir m_home;
};

// The switches the usage names, each once, in the order it names them.
QStringList SwitchesIn(const QString &usage)
{
    QStringList switches;
    // The closing separator is only looked at, not consumed, because it may also open the next
    // switch: in "-p -print" the one space ends the first and begins the second. A bare "--" has
    // its own alternative.
    static const QRegularExpression option(QStringLiteral("(?:^|[ ,])(--?[a-z?][a-z-]*|--)(?=[ ,\\n]|$)"),
                                           QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(usage); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!switches.contains(name))
            switches << name;
    }
    return switches;
}

// Compared as a list, so order counts: a switch added to or moved in the usage has to change here
// too, and in every language's text alike.
const QStringList kSwitches = {"--new-instance", "--language", "-p", "-print", "-pt", "-printto",
                               "--diff", "--text", "--register", "--regserver", "--unregister",
                               "--unregserver", "-h", "--help", "--version", "--"};

} // namespace

TEST_F(CommandLineProcess, HelpPrintsEverySwitchInTheResourcesLanguageAndEnds)
{
    struct Case {
        QStringList arguments;
        QString firstLine;
    };
    // Without --language the Chinese text is expected. The second case shows that a file argument
    // beside -h does not keep the help from being printed.
    const Case cases[] = {
        {{"--help"}, "用法: quorvel [选项] [文件]"},
        {{"-h", "a.plist"}, "用法: quorvel [选项] [文件]"},
        {{"--language", "en", "--help"}, "Usage: quorvel [options] [file]"},
    };
    for (const Case &c : cases) {
        const Outcome run = Start(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        ASSERT_TRUE(run.ended) << name;
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.err, QString()) << name;
        EXPECT_EQ(run.out.section(QLatin1Char('\n'), 0, 0), c.firstLine) << name;
        EXPECT_EQ(SwitchesIn(run.out), kSwitches) << name << "\n" << qPrintable(run.out);
        // Nothing was registered or made for the desktop on the way.
        EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("data/applications")))) << name;
    }
}

TEST_F(CommandLineProcess, VersionPrintsTheVersionAndEnds)
{
    const Outcome run = Start({"--version"});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    // The macro has to be a quoted string, since it is joined to its neighbours as adjacent
    // literals.
    EXPECT_EQ(run.out, QStringLiteral("Quorvel " QUORVEL_VERSION "\n"));
    EXPECT_EQ(run.err, QString());
}

TEST_F(CommandLineProcess, MistakesAndFailuresGoToStderrWithTheirStatus)
{
    struct Case {
        QStringList arguments;
        int status;
        QString error;
    };
    const QString file = FixturePath(QStringLiteral("Settings.xml.plist"));
    const QString missing = m_home.filePath(QStringLiteral("missing.plist"));
    // Status 2 is a command line that cannot be understood, 1 a printing request that failed. An
    // earlier --language also sets the language of the error.
    const Case cases[] = {
        {{"--language", "fr", file}, 2, "quorvel: 没有“fr”这种语言。可用的语言: zh_CN, en\n"},
        {{file, "--language"}, 2, "quorvel: --language 后面要有语言代码, 可用的语言: zh_CN, en\n"},
        {{"--bogus", file}, 2, "quorvel: 没有“--bogus”这个选项。用 --help 查看用法。\n"},
        {{"--language", "en", "--bogus"}, 2, "quorvel: There is no option “--bogus”. See --help for the usage.\n"},
        {{"-p"}, 1, "quorvel: 没有指定要打印的文件。\n"},
        {{"-pt", file, "No Such Printer"}, 1, "quorvel: 找不到打印机“No Such Printer”。\n"},
        {{"-p", missing}, 1, "quorvel: 无法从所给的 plist 文件创建字典。\n"},
        {{"--language", "en", "-pt", file, "No Such Printer"}, 1, "quorvel: The printer “No Such Printer” cannot be found.\n"},
    };
    for (const Case &c : cases) {
        const Outcome run = Start(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        ASSERT_TRUE(run.ended) << name << ": it waited for a window or a dialog";
        EXPECT_EQ(run.status, c.status) << name;
        // The whole stream is compared, so one stray line from a library would fail the case.
        EXPECT_EQ(run.err, c.error) << name;
        EXPECT_EQ(run.out, QString()) << name;
    }
}

// The manual page names every switch the usage names.
TEST_F(CommandLineProcess, TheManualPageMatchesTheUsage)
{
    QFile page(QStringLiteral(QUORVEL_MAN_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // roff writes a dash as "\-".
    const QString text = QString::fromUtf8(page.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const Outcome run = Start({"--language", "en", "--help"});
    // Without this a failed run with no output would name no switches and the loop would pass
    // unnoticed.
    ASSERT_EQ(run.status, 0);
    for (const QString &name : SwitchesIn(run.out)) {
        // Neither a letter nor a dash may touch the name, or "-p" would be found inside "-print"
        // and "--" inside "--help".
        const QRegularExpression named(QStringLiteral("(^|[^a-z-])%1([^a-z-]|$)").arg(QRegularExpression::escape(name)),
                                       QRegularExpression::MultilineOption);
        EXPECT_TRUE(named.match(text).hasMatch()) << "the manual page lacks " << qPrintable(name);
    }
    // Each status needs a line of its own holding just the bold macro and the number, such as ".B
    // 2".
    for (const char *status : {"0", "1", "2"})
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^\\.B %1$").arg(QLatin1String(status)),
                                                     QRegularExpression::MultilineOption)))
            << "the manual page's exit status lacks " << status;
}
