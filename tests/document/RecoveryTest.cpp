// Unsaved edits kept for the next start: the file they are kept in, when it
// is written and removed, and what the next start offers and does with
// the edits another run left.
#include "../views/ViewFixture.h"

#include "DifferenceList.h"
#include "Kestrune.h"
#include "RecoveryFile.h"
#include "RecoveryFolder.h"
#include "RecoveryWriter.h"
#include "ResourceManager.h"
#include "StructureView.h"
#include "UnsavedRecovery.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The session of another run; each case its own, as each killed run has.
QString kOther;

QString OtherKeptPath()
{
    return RecoveryFolder() + QLatin1Char('/') + kOther + QStringLiteral(".kept");
}

// Spins the event loop until done() or the deadline; true when done.
template <typename Done> bool WaitFor(Done done, int ms = 5000)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

class RecoveryTest : public ViewTest {
protected:
    void SetUp() override
    {
        static int cases = 0;
        kOther = QStringLiteral("%1").arg(++cases, 32, 10, QLatin1Char('0'));
        // Whatever an earlier case left in the shared folder goes.
        QDir folder(RecoveryFolder());
        for (const QString &name : folder.entryList(QDir::Files))
            if (!name.startsWith(CRecoverySession::ThisRun().Name()))
                folder.remove(name);
    }
    void OpenCopy(const QString &fixture)
    {
        path = scratch.filePath(fixture);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(FixturePath(fixture), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Start({path});
        Recovery()->SetDelays(100, 400);
    }
    CUnsavedRecovery *Recovery() const { return run->Doc()->Recovery(); }
    QString Kept() const { return Recovery()->KeptPath(); }
    bool KeptExists() const
    {
        Recovery()->WaitForWriter();
        return QFile::exists(Kept());
    }
    // Waits until the kept file holds the editor's text as it is now.
    bool KeptIsText()
    {
        return WaitFor([&] {
            Recovery()->WaitForWriter();
            const CKeptReading reading = ReadKeptEdits(Kept());
            return reading.edits && reading.edits->text == Text();
        });
    }
    // The buttons of the offer: for a file on disk, showing beside it too.
    static QStringList OfferButtons(bool beside)
    {
        QStringList buttons{LoadResString(IDS_KEPT_RESTORE)};
        if (beside)
            buttons << LoadResString(IDS_KEPT_BESIDE);
        return buttons << LoadResString(IDS_KEPT_DISCARD);
    }
    // The one offer shown: its buttons, and Enter restores.
    void ExpectOneOffer(bool beside)
    {
        ASSERT_EQ(prompt.choicesShown.size(), 1u);
        EXPECT_EQ(prompt.choicesShown[0].buttons, OfferButtons(beside));
        EXPECT_EQ(prompt.choicesShown[0].defaultButton, 0);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
    }
    void TypeIntoFirstString(const QString &text)
    {
        Wrapper()->MoveCaret(Text().indexOf("<string>") + 8);
        Type(text);
    }

    QTemporaryDir scratch;
    QString path;
};

} // namespace

TEST_F(RecoveryTest, AKeptFileReadsBackAsWrittenAndNothingElseIsTaken)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.kept"));
    // The text is the editor's bytes, NULs and all; the path any path.
    const QByteArray text = QByteArray("<plist>\0", 8) + QStringLiteral("中文\r\n").toUtf8() + QByteArray(70000, 'x');
    const CKeptHeader header{KS_FORMAT_BINARY, QStringLiteral("/tmp/a \"b\"\n.plist"), QStringLiteral("a.plist"), 42, 7};
    // A part an earlier run left, readable by all, makes no kept file
    // others may read (nor one the next start refuses as not its own).
    WriteBytes(file + QStringLiteral(".part"), "left");
    QFile::setPermissions(file + QStringLiteral(".part"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QString error;
    ASSERT_TRUE(WriteKeptEdits(file, header, std::string_view(text.constData(), size_t(text.size())), &error))
        << error.toStdString();
    EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
    const CKeptReading good = ReadKeptEdits(file);
    ASSERT_TRUE(good.edits);
    EXPECT_EQ(good.edits->text, text);
    EXPECT_EQ(good.edits->header.form, KS_FORMAT_BINARY);
    EXPECT_EQ(good.edits->header.path, header.path);
    EXPECT_EQ(good.edits->header.caret, 42);
    const QByteArray whole = ReadFileBytes(file);
    const qsizetype headerSize = qsizetype(uint8_t(whole[8])) | qsizetype(uint8_t(whole[9])) << 8;

    // A header that is no object of ours, under a checksum that matches.
    const auto resummed = [](QByteArray bytes) {
        bytes.chop(32);
        return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    };
    QByteArray badHeader = whole;
    badHeader.replace(badHeader.indexOf("\"caret\":42"), 10, "\"caret\":-1");
    QByteArray flippedText = whole;
    flippedText[12 + headerSize + 8 + 100] = 'y';
    QByteArray flippedSum = whole;
    flippedSum[whole.size() - 1] = char(~whole[whole.size() - 1]);
    QByteArray wrongMagic = whole;
    wrongMagic[0] = 'X';
    QByteArray hugeHeader = whole;
    hugeHeader[11] = char(0x7F);
    const struct {
        const char *name;
        QByteArray bytes;
        CKeptRefusal refusal;
    } cases[] = {
        {"empty", QByteArray(), CKeptRefusal::Truncated},
        {"magic only", whole.left(8), CKeptRefusal::Truncated},
        {"cut in the header", whole.left(12 + headerSize / 2), CKeptRefusal::Truncated},
        {"cut in the text", whole.left(whole.size() / 2), CKeptRefusal::Truncated},
        {"cut in the checksum", whole.left(whole.size() - 1), CKeptRefusal::Truncated},
        {"a byte more", whole + 'z', CKeptRefusal::NotKeptEdits},
        {"wrong magic", wrongMagic, CKeptRefusal::NotKeptEdits},
        {"header longer than allowed", hugeHeader, CKeptRefusal::NotKeptEdits},
        {"a byte of the text changed", flippedText, CKeptRefusal::Damaged},
        {"the checksum changed", flippedSum, CKeptRefusal::Damaged},
        {"a caret before the text", resummed(badHeader), CKeptRefusal::NotKeptEdits},
        {"a header that is no JSON", resummed(QByteArray(whole).replace(12, 1, "[")), CKeptRefusal::NotKeptEdits},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        WriteBytes(file, each.bytes);
        const CKeptReading reading = ReadKeptEdits(file);
        EXPECT_FALSE(reading.edits);
        EXPECT_EQ(int(reading.refusal), int(each.refusal));
    }
    // Another user could have written a file anyone may write, or one a
    // link points to.
    WriteBytes(file, whole);
    for (const QFile::Permissions others : {QFile::ReadGroup | QFile::WriteGroup, QFile::WriteOther | QFile::ReadOther}) {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | others);
        EXPECT_EQ(int(ReadKeptEdits(file).refusal), int(CKeptRefusal::NotOurs)) << others.toInt();
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QString link = dir.filePath(QStringLiteral("link.kept"));
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(int(ReadKeptEdits(link).refusal), int(CKeptRefusal::NotOurs));
    EXPECT_EQ(int(ReadKeptEdits(dir.filePath(QStringLiteral("none"))).refusal), int(CKeptRefusal::Unreadable));
}

// The text handed to the writer just before the program ends is on disk
// once it has ended: the last pause's edits are the ones a crash after
// the exit would lose.
// The state folder the environment names, when it is a full path; a
// relative one is ignored, as the base directory rules have it.
TEST_F(RecoveryTest, TheFolderIsInTheStateFolderOrTheHomesDefault)
{
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    QTemporaryDir state;
    const struct {
        QByteArray value;
        QString folder;
    } cases[] = {
        {state.path().toLocal8Bit(), state.path() + QStringLiteral("/quorvel/recovery")},
        {"relative/state", QDir::homePath() + QStringLiteral("/.local/state/quorvel/recovery")},
    };
    for (const auto &c : cases) {
        qputenv("XDG_STATE_HOME", c.value);
        EXPECT_EQ(RecoveryFolder(), c.folder) << c.value.constData();
    }
    qputenv("XDG_STATE_HOME", before);
}

TEST_F(RecoveryTest, TheLastTextGivenToTheWriterIsWrittenBeforeItEnds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("last.kept"));
    for (int run = 0; run < 20; ++run) {
        QFile::remove(file);
        const QByteArray text = "last words " + QByteArray::number(run);
        {
            CRecoveryWriter writer(file);
            CTextSnapshot copy;
            copy.bytes = std::make_unique<char[]>(size_t(text.size()));
            std::memcpy(copy.bytes.get(), text.constData(), size_t(text.size()));
            copy.size = size_t(text.size());
            writer.Write(1, CKeptHeader{KS_FORMAT_XML, QString(), QString(), 0, 0}, std::move(copy));
        }
        const CKeptReading reading = ReadKeptEdits(file);
        ASSERT_TRUE(reading.edits) << "run " << run;
        EXPECT_EQ(reading.edits->text, text);
    }
}

TEST_F(RecoveryTest, TypedTextIsKeptAfterAPauseAndGoesWhenSavedOrUndone)
{
    OpenCopy(QStringLiteral("Settings.binary.plist"));
    const QString folder = RecoveryFolder();
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    // Opened to others by something else, it is closed again when next used.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
    EXPECT_EQ(RecoveryFolder(), folder);
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    // Not even once the longest wait is over.
    EXPECT_FALSE(WaitFor([&] { return KeptExists(); }, 800)) << "an unchanged list is kept";
    // Nor is a list opened in the window: its text is the file's.
    for (const QString &list : {FixturePath(QStringLiteral("Settings.xml.plist")), path}) {
        ASSERT_NE(run->app->OpenDocumentFile(list), nullptr);
        EXPECT_FALSE(WaitFor([&] { return KeptExists(); }, 800)) << "an opened list is kept";
    }
    TypeIntoFirstString(QStringLiteral("新"));
    ASSERT_TRUE(KeptIsText());
    const CKeptReading reading = ReadKeptEdits(Kept());
    EXPECT_EQ(reading.edits->header.form, KS_FORMAT_BINARY);
    EXPECT_EQ(reading.edits->header.path, run->Doc()->GetPathName());
    EXPECT_EQ(reading.edits->header.caret, Wrapper()->CaretPosition());
    // More typing replaces the kept text.
    Type(QStringLiteral("ab"));
    ASSERT_TRUE(KeptIsText());
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(run->Doc()->IsModified()) << prompt.LastMessage().toStdString();
    EXPECT_FALSE(KeptExists()) << "a save left the kept file";
    // Another list given up at the save prompt: the file goes with it.
    Type(QStringLiteral("d"));
    ASSERT_TRUE(KeptIsText());
    prompt.answers = {IDNO};
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(KeptExists()) << "edits given up at the prompt stayed kept";
    // Given up at the exit prompt: nothing is left once the program ends.
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    TypeIntoFirstString(QStringLiteral("e"));
    ASSERT_TRUE(KeptIsText());
    const QString kept = Kept();
    prompt.answers = {IDNO};
    EXPECT_TRUE(run->Frame()->close());
    run.reset();
    EXPECT_FALSE(QFile::exists(kept)) << "edits given up at the exit prompt stayed kept";
}

TEST_F(RecoveryTest, WhileTypingGoesOnTheTextIsKeptAtTheLongestWait)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    Recovery()->SetDelays(300, 600);
    Wrapper()->MoveCaret(Text().indexOf("<string>") + 8);
    // A key every 100 ms never leaves the quiet wait of 300 ms.
    QElapsedTimer typing;
    typing.start();
    bool keptWhileTyping = false;
    while (typing.elapsed() < 2000) {
        QTest::keyClick(Editor(), 'k');
        WaitFor([] { return false; }, 100);
        keptWhileTyping = keptWhileTyping || KeptExists();
    }
    EXPECT_TRUE(keptWhileTyping);
    ASSERT_TRUE(KeptIsText()) << "the pause after the typing was not kept";
}

TEST_F(RecoveryTest, EditsAnotherRunLeftAreOfferedRestoredDiscardedOrKeptForLater)
{
    OpenCopy(QStringLiteral("Settings.binary.plist"));
    const QByteArray shown = Text();
    QByteArray kept = shown;
    kept.insert(kept.indexOf("<string>") + 8, "restored ");
    const CKeptHeader header{KS_FORMAT_BINARY, path, QStringLiteral("x"), 30, 0};
    const auto leave = [&] {
        ASSERT_TRUE(WriteKeptEdits(OtherKeptPath(), header, std::string_view(kept.constData(), size_t(kept.size())), nullptr));
    };

    // Kept for later: not asked again in this run, still there.
    leave();
    prompt.choiceAnswers = {-1};
    run->Doc()->OfferKeptEdits(path);
    ExpectOneOffer(true);
    EXPECT_TRUE(prompt.choicesShown[0].text.contains(path));
    EXPECT_EQ(Text(), shown);
    run->Doc()->OfferKeptEdits(path);
    EXPECT_EQ(prompt.choicesShown.size(), 1u);
    EXPECT_TRUE(QFile::exists(OtherKeptPath()));

    // At the next start they are offered again; restored, the text is the
    // document's, modified, in the form it had, the file's text one undo away.
    prompt.choicesShown.clear();
    run.reset();
    prompt.choiceAnswers = {0};
    Start({path});
    // The offer waits for the window to be shown.
    EXPECT_TRUE(WaitFor([&] { return !prompt.choicesShown.empty(); }));
    EXPECT_FALSE(Container()->GetStructureView()->IsComparing()) << "restoring shows a comparison";
    EXPECT_EQ(Text(), kept);
    EXPECT_TRUE(run->Doc()->IsModified());
    EXPECT_EQ(run->Doc()->m_nFormat, KS_FORMAT_BINARY);
    EXPECT_EQ(Wrapper()->CaretPosition(), 30);
    EXPECT_FALSE(QFile::exists(OtherKeptPath())) << "restored edits stay offered";
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), shown);

    // Discarded: gone, and the text is the file's.
    run.reset();
    Start({path});
    leave();
    prompt.choicesShown.clear();
    prompt.choiceAnswers = {2};
    run->Doc()->OfferKeptEdits(path);
    ExpectOneOffer(true);
    EXPECT_EQ(Text(), shown);
    EXPECT_FALSE(run->Doc()->IsModified());
    EXPECT_FALSE(QFile::exists(OtherKeptPath()));

    // Edits of another file are not offered for this one.
    leave();
    prompt.choicesShown.clear();
    run->Doc()->OfferKeptEdits(FixturePath(QStringLiteral("Settings.xml.plist")));
    EXPECT_TRUE(prompt.choicesShown.empty());
    QFile::remove(OtherKeptPath());
}

// Shown beside the file: restored as Restore does, and compared with the
// file on disk, the tree in front, so each difference can be taken over
// or undone.
TEST_F(RecoveryTest, KeptEditsShownBesideTheFileAreRestoredAndCompared)
{
    OpenCopy(QStringLiteral("Settings.binary.plist"));
    const QByteArray shown = Text();
    QByteArray kept = shown;
    ASSERT_TRUE(kept.contains("<integer>102</integer>"));
    kept.replace("<integer>102</integer>", "<integer>103</integer>");
    kept.insert(kept.indexOf("<dict>") + 6, "\n\t<key>Added</key>\n\t<string>kept</string>");
    const long caret = kept.indexOf("103");
    ASSERT_TRUE(WriteKeptEdits(OtherKeptPath(), CKeptHeader{KS_FORMAT_BINARY, path, QStringLiteral("b"), caret, 0},
                               std::string_view(kept.constData(), size_t(kept.size())), nullptr));
    run.reset();
    prompt.choiceAnswers = {1};
    Start({path});
    ASSERT_TRUE(WaitFor([&] { return !prompt.choicesShown.empty(); }));
    ExpectOneOffer(true);
    EXPECT_EQ(Text(), kept);
    EXPECT_TRUE(run->Doc()->IsModified());
    EXPECT_EQ(run->Doc()->m_nFormat, KS_FORMAT_BINARY);
    EXPECT_EQ(Wrapper()->CaretPosition(), caret);
    EXPECT_FALSE(QFile::exists(OtherKeptPath())) << "edits shown beside the file stay offered";
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(FixturePath(QStringLiteral("Settings.binary.plist"))))
        << "the file changed";

    CStructureView *tree = Container()->GetStructureView();
    ASSERT_TRUE(WaitFor([&] { return tree->IsComparisonInStep(); }, 20000));
    EXPECT_EQ(Container()->m_wndTabControl.currentIndex(), 1) << "the comparison is not in front";
    EXPECT_TRUE(tree->Differences()->isVisibleTo(tree));
    QStringList listed;
    QAbstractItemModel *list = tree->Differences()->List()->model();
    for (int r = 0; r < list->rowCount(); ++r)
        listed << list->index(r, 0).data().toString();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("- /Added: \"kept\""), QStringLiteral("~ /Version: 103 -> 102")}));
    EXPECT_TRUE(run->Frame()->MessageText().contains(QStringLiteral("2 处差异 (仅此处 1, 仅对方 0, 值不同 1")))
        << run->Frame()->MessageText().toStdString();

    // Undone, the text is the file's and nothing differs.
    Wrapper()->Undo();
    EXPECT_EQ(Text(), shown);
    ASSERT_TRUE(WaitFor([&] { return tree->IsComparisonInStep(); }, 20000));
    EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(RecoveryTest, AnUntitledListsEditsComeBackAsANewList)
{
    Start();
    const QByteArray kept = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                            "\t<key>typed</key>\n\t<string>before the crash</string>\n</dict>\n</plist>\n";
    ASSERT_TRUE(WriteKeptEdits(OtherKeptPath(), CKeptHeader{KS_FORMAT_XML, QString(), QStringLiteral("u"), 0, 0},
                               std::string_view(kept.constData(), size_t(kept.size())), nullptr));
    // Nothing to show them beside: restore or discard.
    prompt.choiceAnswers = {0};
    run->Doc()->OfferKeptEdits(QString());
    ExpectOneOffer(false);
    EXPECT_TRUE(prompt.choicesShown[0].text.contains(LoadResString(IDS_KEPT_UNTITLED)));
    EXPECT_FALSE(prompt.choicesShown[0].text.contains(LoadResString(IDS_KEPT_BESIDE).remove(QLatin1Char('&'))));
    EXPECT_EQ(Text(), kept);
    EXPECT_TRUE(run->Doc()->GetPathName().isEmpty());
    EXPECT_TRUE(run->Doc()->IsModified());
    Recovery()->SetDelays(50, 200);
    Type(QStringLiteral(" "));
    EXPECT_TRUE(KeptIsText()) << "the restored list's edits are not kept by this run";
}

// Edits of a file that is gone come back as a new list that saves where
// the file was.
TEST_F(RecoveryTest, EditsOfAFileThatIsGoneComeBackToBeSavedWhereItWas)
{
    Start();
    const QString gone = scratch.filePath(QStringLiteral("gone.plist"));
    const QByteArray kept = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                            "<string>kept</string>\n</plist>\n";
    ASSERT_TRUE(WriteKeptEdits(OtherKeptPath(), CKeptHeader{KS_FORMAT_XML, gone, QStringLiteral("gone.plist"), 0, 0},
                               std::string_view(kept.constData(), size_t(kept.size())), nullptr));
    prompt.choiceAnswers = {0};
    run->Doc()->OfferKeptEdits(QString());
    ExpectOneOffer(false);
    EXPECT_EQ(Text(), kept);
    EXPECT_EQ(run->Doc()->GetPathName(), gone);
    EXPECT_TRUE(run->Doc()->IsModified());
}

// While the list shown has edits of its own, nothing is offered: restoring
// would first have to ask about them.
TEST_F(RecoveryTest, NothingIsOfferedOverEditsOfTheListShown)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    const QByteArray kept = "other";
    ASSERT_TRUE(WriteKeptEdits(OtherKeptPath(), CKeptHeader{KS_FORMAT_XML, path, QString(), 0, 0},
                               std::string_view(kept.constData(), size_t(kept.size())), nullptr));
    TypeIntoFirstString(QStringLiteral("x"));
    const QByteArray typed = Text();
    run->Doc()->OfferKeptEdits(path);
    EXPECT_TRUE(prompt.choicesShown.empty());
    EXPECT_EQ(Text(), typed);
    EXPECT_TRUE(QFile::exists(OtherKeptPath()));
    QFile::remove(OtherKeptPath());
}

TEST_F(RecoveryTest, ARefusedFileIsToldSetAsideAndReplacesNoText)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    const QByteArray shown = Text();
    const QByteArray kept = "something else";
    ASSERT_TRUE(WriteKeptEdits(OtherKeptPath(), CKeptHeader{KS_FORMAT_XML, path, QString(), 0, 0},
                               std::string_view(kept.constData(), size_t(kept.size())), nullptr));
    QByteArray bytes = ReadFileBytes(OtherKeptPath());
    bytes[bytes.size() - 40] = '!';
    WriteBytes(OtherKeptPath(), bytes);
    run->Doc()->OfferKeptEdits(path);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.contains(LoadResString(IDS_KEPT_DAMAGED))) << prompt.LastMessage().toStdString();
    EXPECT_TRUE(prompt.choicesShown.empty());
    EXPECT_EQ(Text(), shown);
    EXPECT_FALSE(run->Doc()->IsModified());
    EXPECT_FALSE(QFile::exists(OtherKeptPath()));
    const QString aside = RecoveryFolder() + QLatin1Char('/') + kOther + QStringLiteral(".refused");
    EXPECT_TRUE(QFile::exists(aside));
    // Told once: it is not read again.
    run->Doc()->OfferKeptEdits(path);
    EXPECT_EQ(prompt.messages.size(), 1u);
    QFile::remove(aside);
}

TEST_F(RecoveryTest, EditsOfACopyThatRunsAreNotTaken)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    const QByteArray kept = "held";
    ASSERT_TRUE(WriteKeptEdits(OtherKeptPath(), CKeptHeader{KS_FORMAT_XML, path, QString(), 0, 0},
                               std::string_view(kept.constData(), size_t(kept.size())), nullptr));
    // The other copy holds its lock as a running program does.
    const QByteArray lockPath = (RecoveryFolder() + QLatin1Char('/') + kOther + QStringLiteral(".lock")).toLocal8Bit();
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    run->Doc()->OfferKeptEdits(path);
    EXPECT_TRUE(prompt.choicesShown.empty());
    EXPECT_TRUE(QFile::exists(OtherKeptPath()));
    // Once it has ended, they are offered.
    ::close(lock);
    prompt.choiceAnswers = {2};
    run->Doc()->OfferKeptEdits(path);
    EXPECT_EQ(prompt.choicesShown.size(), 1u);
    EXPECT_FALSE(QFile::exists(OtherKeptPath()));
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(lockPath)));
}
