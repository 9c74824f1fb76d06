// Running out of memory inside the editing component, for real: each case
// runs in a child process whose address space is capped a little above what
// it already uses, so that the component's own growth fails. The program
// must tell the user, go on, and leave the text and the file as they were.
#include "ViewFixture.h"

#include "ResourceManager.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Room to work in above what the program already uses: enough for the
// small fixtures, far too little for what each case asks of the editor.
constexpr rlim_t kHeadroom = rlim_t(48) << 20;

rlim_t AddressSpaceInUse()
{
    unsigned long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

constexpr char kChildVariable[] = "QUORVEL_MEMORY_CHILD";
constexpr char kVerdict[] = "\nverdict: ";

// Runs setup and then, with memory capped, check, in a child: this test
// alone, in a fresh run of this program, so that neither the parent's
// memory nor its threads are the child's. What they return is the first
// thing that went wrong, empty when nothing did; a child that aborts or
// crashes says so too.
std::string InLimitedChild(const std::function<std::string()> &setup, const std::function<std::string()> &check,
                           rlim_t headroom = kHeadroom)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        std::string verdict = setup();
        // Qt paints large areas on a pool of threads it starts as needed,
        // and under the cap a thread's stack finds no room: the paint would
        // wait for it for ever. Nothing is shown while memory is capped.
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        if (verdict.empty()) {
            const rlimit limit{AddressSpaceInUse() + headroom, RLIM_INFINITY};
            verdict = setrlimit(RLIMIT_AS, &limit) == 0 ? check() : "setrlimit failed";
        }
        verdict = kVerdict + verdict + "\n";
        if (write(STDOUT_FILENO, verdict.data(), verdict.size()) < 0)
            _exit(3);
        _exit(0);
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                                           QString::fromLatin1(test->name()))});
    if (!child.waitForFinished(120'000)) {
        child.kill();
        child.waitForFinished();
        return "the child did not finish";
    }
    if (child.exitStatus() != QProcess::NormalExit)
        return "the child crashed";
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.lastIndexOf(kVerdict);
    if (at < 0)
        return "the child gave no verdict (exit code " + std::to_string(child.exitCode()) + ")";
    return out.mid(at + qsizetype(std::strlen(kVerdict))).trimmed().toStdString();
}

// Whether the file holds exactly bytes, read a piece at a time: under the
// cap a whole copy of a large file would be the test's own allocation, and
// could fail where the program did not.
bool FileHolds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    char piece[1 << 16];
    for (qsizetype at = 0; at < bytes.size();) {
        const qint64 got = file.read(piece, sizeof piece);
        if (got <= 0 || std::memcmp(piece, bytes.constData() + at, size_t(got)) != 0)
            return false;
        at += qsizetype(got);
    }
    return true;
}

QByteArray ListOf(const QByteArray &inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + inside + "</plist>\n";
}

class EditorMemoryTest : public ViewTest {
protected:
    // A list of its own in a scratch folder, opened.
    std::string OpenList(const QByteArray &bytes)
    {
        path = folder.filePath(QStringLiteral("list.plist"));
        if (!folder.isValid() || !WriteFileBytes(path, bytes))
            return "no scratch file";
        onDisk = bytes;
        run = std::make_unique<CAppHarness>(QStringList{path});
        if (!run->started)
            return "no start: " + prompt.LastMessage().toStdString();
        run->Frame()->resize(800, 600);
        QApplication::setActiveWindow(run->Frame());
        Settle();
        return Text() == bytes ? std::string() : "the list opens as another text";
    }

    // What a test in the child expects of the program after the failure:
    // the one message, the text and the file as they were, the document
    // not modified, and an editor that takes the next key and undoes it.
    std::string LeftAsItWas(const QByteArray &text, unsigned message = IDS_OUT_OF_MEMORY)
    {
        Settle();
        if (prompt.messages.size() != 1)
            return "messages shown: " + std::to_string(prompt.messages.size());
        if (prompt.messages[0].text != LoadResString(message))
            return "message: " + prompt.messages[0].text.toStdString();
        if (Text() != text)
            return "the text changed: " + std::to_string(Text().size()) + " bytes instead of " +
                   std::to_string(text.size());
        if (!FileHolds(path, onDisk))
            return "the file changed";
        if (run->Doc()->IsModified())
            return "the document counts as modified";
        Wrapper()->MoveCaret(0);
        Type(QStringLiteral("x"));
        if (Text() != "x" + text)
            return "the editor takes no key";
        if (!run->Doc()->IsModified())
            return "a key leaves the document unmodified";
        Wrapper()->Undo();
        if (Text() != text)
            return "the key is not undone";
        return {};
    }

    QTemporaryDir folder;
    QString path;
    QByteArray onDisk;
};

// A text of many short lines of a's, small on disk.
QByteArray LinesOfA()
{
    QByteArray strings;
    for (int i = 0; i < 1000; ++i)
        strings += "<string>" + QByteArray(100, 'a') + "</string>\n";
    return ListOf("<array>\n" + strings + "</array>\n");
}

struct ReplaceCase {
    const char *name;
    int flags;
    bool all;  // Replace All, else one Replace of the selected match
    QByteArray (*replacement)();
};

class EditorMemoryReplaceTest : public EditorMemoryTest, public ::testing::WithParamInterface<ReplaceCase> {};

// Each a becomes a kilobyte: the result would be a hundred megabytes. One
// replacement of a single match by sixteen million line ends is taken in
// and kept for undo, and then there is no room for it in the text.
const ReplaceCase kReplaceCases[] = {
    {"ReplaceAllPlain", 0, true, [] { return QByteArray(1000, 'b'); }},
    {"ReplaceAllRegExp", CScintillaWnd::kFindRegExp, true, [] { return QByteArray(1000, 'b'); }},
    {"ReplaceAllRegExpGroups", CScintillaWnd::kFindRegExp, true,
     [] { return "(\\0" + QByteArray(1000, 'c') + ")"; }},
    {"ReplaceOne", 0, false, [] { return QByteArray(16'000'000, '\n'); }},
};

TEST_P(EditorMemoryReplaceTest, AFailedReplacementPutsTheTextBackAsItWas)
{
    const ReplaceCase &c = GetParam();
    const QByteArray text = LinesOfA();
    const QString find = QStringLiteral("a");
    QString replacement;
    EXPECT_EQ(InLimitedChild(
                  [&]() -> std::string {
                      // As the dialog hands it over.
                      replacement = QString::fromLatin1(c.replacement());
                      std::string opened = OpenList(text);
                      Wrapper()->SetFindFlags(c.flags);
                      if (opened.empty() && !c.all && !Wrapper()->FindForward("a"))
                          opened = "no match to replace";
                      return opened;
                  },
                  [&]() -> std::string {
                  if (c.all) {
                      const int count = Container()->ReplaceAllInXml(find, replacement, c.flags);
                      if (count != -1)
                          return "Replace All says it replaced " + std::to_string(count);
                  } else {
                      Container()->ReplaceInXml(find, replacement, c.flags, 1);
                  }
                  return LeftAsItWas(text);
              }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorMemoryReplaceTest, ::testing::ValuesIn(kReplaceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Twelve million line ends between two elements are read by the runtime in
// no time and cost it nothing; the editor keeps a few words for each line.
TEST_F(EditorMemoryTest, AnOpenTheEditorHasNoRoomForIsRefusedAndTheNextOneWorks)
{
    const QByteArray small = LinesOfA();
    const QString large = folder.filePath(QStringLiteral("lines.plist"));
    QByteArray lines;
    EXPECT_EQ(InLimitedChild(
                  [&]() -> std::string {
                      lines = ListOf("<dict>" + QByteArray(12'000'000, '\n') + "</dict>\n");
                      if (!WriteFileBytes(large, lines))
                          return "no scratch file";
                      return OpenList(small);
                  },
                  [&]() -> std::string {
                  // An XML file is loaded into the editing component aside,
                  // while the runtime checks it: out of memory there, the
                  // open fails as any open does, and the list shown stays.
                  const QString shown = run->Doc()->GetPathName();
                  if (run->app->OpenDocumentFile(large))
                      return "the open did not fail";
                  Settle();
                  if (prompt.messages.size() != 1 || prompt.LastMessage() != LoadResString(IDS_OUT_OF_MEMORY))
                      return "message: " + prompt.LastMessage().toStdString();
                  if (run->Doc()->GetPathName() != shown || run->Doc()->IsModified())
                      return "the document shown changed";
                  if (Xml()->IsShowingBanner() || Text() != small)
                      return "the editor no longer shows the text it had";
                  if (!FileHolds(large, lines))
                      return "the file changed";
                  if (!run->app->OpenDocumentFile(path) || Text() != small)
                      return "the next open fails";
                  return {};
              }),
              "");
}

// A binary file's text is the runtime's, loaded into the editor in place:
// out of memory there, the open is refused as a failed open of a modified
// document is, and no half-loaded text stays behind.
TEST_F(EditorMemoryTest, ABinaryListTheEditorHasNoRoomForLeavesANewEmptyDocument)
{
    const QByteArray small = LinesOfA();
    const QString large = folder.filePath(QStringLiteral("lines.bplist"));
    QByteArray binary;
    EXPECT_EQ(InLimitedChild(
                  [&]() -> std::string {
                      // One string of twelve million line ends: a small text
                      // whose line index the editor cannot make.
                      QProcess python;
                      python.start(QStringLiteral("python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import plistlib, sys; open(sys.argv[1], 'wb').write("
                                                   "plistlib.dumps('\\n' * 12000000, fmt=plistlib.FMT_BINARY))"),
                                    large});
                      if (!python.waitForFinished(60'000) || python.exitCode() != 0)
                          return "python3 wrote no binary list";
                      binary = ReadFileBytes(large);
                      return OpenList(small);
                  },
                  [&]() -> std::string {
                      run->app->OpenDocumentFile(large);
                      Settle();
                      if (prompt.messages.size() != 1 || prompt.LastMessage() != LoadResString(IDS_NO_MEMORY_TO_SHOW))
                          return "message: " + prompt.LastMessage().toStdString();
                      if (run->Doc()->m_pszXml || !run->Doc()->GetPathName().isEmpty() || run->Doc()->IsModified())
                          return "a document is left behind";
                      if (!Xml()->IsShowingBanner() || Send(QsciScintillaBase::SCI_GETLENGTH) != 0)
                          return "the editor still holds text";
                      if (!FileHolds(large, binary))
                          return "the file changed";
                      if (!run->app->OpenDocumentFile(path) || Text() != small)
                          return "the next open fails";
                      return {};
                  },
                  rlim_t(64) << 20),
              "");
}

enum class PasteBy { Key, Command, Drop };

struct PasteCase {
    const char *name;
    PasteBy by;
};

class EditorMemoryPasteTest : public EditorMemoryTest, public ::testing::WithParamInterface<PasteCase> {};

// Four million line ends on the clipboard, or dropped: the editor's line
// index for them needs several times the cap. The selection the paste
// would replace comes back too.
TEST_P(EditorMemoryPasteTest, AFailedPasteLeavesTheTextAsItWas)
{
    const QByteArray text = LinesOfA();
    EXPECT_EQ(InLimitedChild(
                  [&]() -> std::string {
                      const std::string opened = OpenList(text);
                      QApplication::clipboard()->setText(QString(4'000'000, QLatin1Char('\n')));
                      Send(QsciScintillaBase::SCI_SETSEL, 100, 300);
                      return opened;
                  },
                  [&]() -> std::string {
                  switch (GetParam().by) {
                  case PasteBy::Key:
                      Press(Qt::Key_V, Qt::ControlModifier);
                      break;
                  case PasteBy::Command:
                      Wrapper()->Paste();
                      break;
                  case PasteBy::Drop: {
                      // As a drag from another program arrives: in, over, dropped.
                      const QMimeData *data = QApplication::clipboard()->mimeData();
                      const QPoint at(20, 20);
                      QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                      QApplication::sendEvent(Editor()->viewport(), &enter);
                      QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                      QApplication::sendEvent(Editor()->viewport(), &move);
                      QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
                      QApplication::sendEvent(Editor()->viewport(), &drop);
                      break;
                  }
                  }
                  return LeftAsItWas(text);
              }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorMemoryPasteTest,
                         ::testing::Values(PasteCase{"CtrlV", PasteBy::Key}, PasteCase{"Command", PasteBy::Command},
                                           PasteCase{"Drop", PasteBy::Drop}),
                         [](const auto &info) { return std::string(info.param.name); });

// With next to no room left, the save's work finds none for its thread:
// the user is told, and the file and the edited text stay as they were.
TEST_F(EditorMemoryTest, ASaveWithNoRoomForItsWorkSaysSoAndLeavesTheFile)
{
    const QByteArray text = LinesOfA();
    EXPECT_EQ(InLimitedChild(
                  [&]() -> std::string {
                      const std::string opened = OpenList(text);
                      Wrapper()->MoveCaret(0);
                      Type(QStringLiteral(" "));
                      return opened;
                  },
                  [&]() -> std::string {
                  if (run->Doc()->OnSaveDocument(path))
                      return "the save succeeded";
                  Settle();
                  if (prompt.messages.size() != 1 || prompt.LastMessage() != LoadResString(IDS_OUT_OF_MEMORY))
                      return "message: " + prompt.LastMessage().toStdString();
                  if (!FileHolds(path, onDisk))
                      return "the file changed";
                  if (Text() != " " + text || !run->Doc()->IsModified())
                      return "the edit is lost";
                  if (Send(QsciScintillaBase::SCI_GETREADONLY))
                      return "the text stays read-only";
                  return {};
              },
              rlim_t(1) << 20),
              "");
}

} // namespace
