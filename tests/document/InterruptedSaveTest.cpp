// A save that wrote over a file and was killed halfway leaves the new text
// followed by the old, and the old bytes in the runtime's recovery copy.
// The next open of the file offers that copy: the details show it, Restore
// writes it back, Keep leaves the file as it is and the copy goes, Cancel
// opens nothing and leaves the copy for next time.
#include "../views/ViewFixture.h"
#include "KestruneBinding.h"
#include "KestruneRef.h"
#include "ResourceManager.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray ListText(const char *word, int entries)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
    for (int k = 0; k < entries; ++k)
        text += "\t<string>" + QByteArray(word) + ' ' + QByteArray::number(k) + " with text to make it long</string>\n";
    return text + "</array>\n</plist>\n";
}

QByteArray Slurp(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InterruptedSaveTest : public ViewTest {
protected:
    void SetUp() override
    {
        cache = folder.filePath(QStringLiteral("cache"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        path = folder.filePath(QStringLiteral("a.plist"));
        other = folder.filePath(QStringLiteral("b.plist"));
        Start();
    }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    // Writes the new text over the hard-linked file in a child and kills it
    // the moment the file starts to change, until a kill leaves neither
    // text whole. False when none did.
    bool CutShortWrite()
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            QFile::remove(path);
            QFile::remove(other);
            QDir(cache).removeRecursively();
            {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(oldText) != oldText.size())
                    return false;
            }
            if (::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) != 0)
                return false;
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            char before[4096], now[4096];
            const ssize_t n = ::pread(fd, before, sizeof before, 0);
            const CKsFileURL url(path);
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only the runtime, no Qt: a plain writer such as a converter.
                CKsRef stream(g_ks.KsWriteStreamCreateWithFile(nullptr, url.url.get()));
                if (stream && g_ks.KsWriteStreamOpen(stream.get()))
                    g_ks.KsWriteStreamWriteBytes(stream.get(), reinterpret_cast<const uint8_t *>(newText.constData()),
                                                 int32_t(newText.size()), nullptr);
                std::_Exit(0);
            }
            int status = 0;
            while (::waitpid(pid, &status, WNOHANG) == 0)
                if (::pread(fd, now, size_t(n), 0) != n || std::memcmp(before, now, size_t(n)) != 0)
                    break;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(fd);
            const QByteArray left = Slurp(path);
            if (left != oldText && left != newText) {
                mixed = left;
                return true;
            }
        }
        return false;
    }
    // The copy the runtime would offer now; empty for none.
    QString Offered() const
    {
        const CKsFileURL url(path);
        CKsRef copy(g_ks.KsRecoveryCopyCreateForFile(nullptr, url.url.get()));
        return copy ? KsErrorText(copy.get()).value_or(QString()) : QString();
    }
    bool NoCopiesLeft() const
    {
        return QDir(cache + QStringLiteral("/kestrune/recovery"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .isEmpty();
    }

    QTemporaryDir folder;
    QString cache, path, other;
    const QByteArray oldText = ListText("before", 20000);
    const QByteArray newText = ListText("after", 60000);
    QByteArray mixed;
};
} // namespace

TEST_F(InterruptedSaveTest, TheNextOpenOffersTheCopyAndEachAnswerDoesWhatItSays)
{
    enum { Cancel = -1, Restore = 0, Keep = 1 };
    for (const int answer : {Cancel, Restore, Keep}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(CutShortWrite()) << "no kill left the file half-written";
        const QString copy = Offered();
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(Slurp(copy), oldText);
        prompt.choicesShown.clear();
        prompt.messages.clear();
        prompt.choiceAnswers = {answer};

        CDocument *opened = run->app->OpenDocumentFile(path);

        ASSERT_EQ(prompt.choicesShown.size(), 1u);
        const CTestPrompt::Choice &shown = prompt.choicesShown.front();
        EXPECT_TRUE(shown.text.contains(path)) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(copy));
        EXPECT_TRUE(shown.text.contains(QString::number(oldText.size())));
        EXPECT_EQ(shown.buttons, QStringList({LoadResString(IDS_RECOVERY_RESTORE), LoadResString(IDS_RECOVERY_KEEP)}));
        // The details hold the copy's text, cut to a message box's worth.
        EXPECT_TRUE(shown.detail.startsWith(QString::fromUtf8(oldText.left(60000))));
        EXPECT_LT(shown.detail.size(), 70000);
        switch (answer) {
        case Cancel:
            EXPECT_EQ(opened, nullptr);
            EXPECT_TRUE(prompt.messages.empty());
            EXPECT_EQ(Slurp(path), mixed);
            EXPECT_EQ(Offered(), copy) << "the copy waits for the next open";
            break;
        case Restore: {
            EXPECT_NE(opened, nullptr);
            EXPECT_EQ(Slurp(path), oldText);
            EXPECT_EQ(Slurp(other), oldText) << "written back into the file, every name sees it";
            EXPECT_EQ(Text(), oldText);
            EXPECT_TRUE(NoCopiesLeft());
            break;
        }
        case Keep:
            // The file as it is: the runtime says what is wrong with it.
            EXPECT_EQ(opened, nullptr);
            EXPECT_EQ(prompt.messages.size(), 1u);
            EXPECT_EQ(Slurp(path), mixed);
            EXPECT_TRUE(NoCopiesLeft());
            EXPECT_EQ(Offered(), QString());
            break;
        }
    }
}

TEST_F(InterruptedSaveTest, AWriteThatCompletedOrNeverBeganLeavesNothingToOffer)
{
    // A complete write over the hard-linked file: its copy goes with it.
    QFile::remove(path);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(oldText);
    }
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const CKsFileURL url(path);
    CKsRef stream(g_ks.KsWriteStreamCreateWithFile(nullptr, url.url.get()));
    ASSERT_TRUE(g_ks.KsWriteStreamOpen(stream.get()));
    ASSERT_EQ(g_ks.KsWriteStreamWriteBytes(stream.get(), reinterpret_cast<const uint8_t *>(newText.constData()),
                                           int32_t(newText.size()), nullptr),
              int32_t(newText.size()));
    g_ks.KsWriteStreamClose(stream.get());
    EXPECT_TRUE(NoCopiesLeft());
    EXPECT_NE(run->app->OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(prompt.choicesShown.empty());
    EXPECT_EQ(Text(), newText);
}

TEST_F(InterruptedSaveTest, TheRealQuestionShowsTheCopyAndItsRestoreButtonWritesItBack)
{
    ASSERT_TRUE(CutShortWrite());
    const QString copy = Offered();
    SetUserPrompt(nullptr);
    QString text, detail;
    bool clicked = false;
    // The user reads the question and its details, then presses Restore.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || clicked)
            return;
        text = box->text();
        detail = box->detailedText();
        for (QAbstractButton *button : box->buttons())
            if (button->text() == LoadResString(IDS_RECOVERY_RESTORE)) {
                clicked = true;
                button->click();
            }
        if (!clicked)
            box->reject();
    });
    poll.start(50);
    CDocument *opened = run->app->OpenDocumentFile(path);
    poll.stop();
    SetUserPrompt(&prompt);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(text.contains(copy));
    EXPECT_TRUE(detail.startsWith(QString::fromUtf8(oldText.left(1000))));
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(Slurp(path), oldText);
    EXPECT_TRUE(NoCopiesLeft());
}
