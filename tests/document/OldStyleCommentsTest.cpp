// An old-style file's comments, // and /* */, are skipped as the runtime
// reads it, so no save can keep them: the first save says so and waits for
// the user's yes, once; slashes inside strings are no comments.
#include "../views/ViewFixture.h"
#include "ResourceManager.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// Each case writes its own old-style list to a scratch file, starts the program on it, and counts
// how often the comment warning came up.
class OldStyleCommentsTest : public ViewTest {
protected:
    void OpenWith(const QByteArray &bytes)
    {
        path = folder.filePath(QStringLiteral("project.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed before the start, so that the program reads the whole file and not what is still
        // buffered.
        file.close();
        Start({path});
    }
    void Edit()
    {
        // The caret lands just before the first closing tag, so the key lengthens a value and the
        // text stays well formed: Demo becomes Demox in the first case.
        Wrapper()->MoveCaret(Text().indexOf("</string>"));
        Type(QStringLiteral("x"));
    }
    void Save() { Press(Qt::Key_S, Qt::ControlModifier); }
    int Questions() const
    {
        int n = 0;
        // Adds one for each message with exactly this text. The count runs on until the messages
        // are cleared, so a later 2 means one question more.
        for (const auto &m : prompt.messages)
            n += m.text == LoadResString(IDS_OPENSTEP_DROPS_COMMENTS);
        return n;
    }

    QTemporaryDir folder;
    QString path;
};
} // namespace

TEST_F(OldStyleCommentsTest, TheFirstSaveOfACommentedFileAsksOnceAndNoLeavesTheFile)
{
    for (const QByteArray &original : {QByteArray("// made by hand\n{ name = Demo; }\n"),
                                      QByteArray("{ name = Demo; /* the title */ }\n"),
                                      QByteArray("{ name = Demo; list = ( a, //last\n b ); }\n")}) {
        SCOPED_TRACE(original.constData());
        OpenWith(original);
        Edit();
        prompt.messages.clear();
        prompt.answers = {IDNO};
        Save();
        EXPECT_EQ(Questions(), 1);
        EXPECT_EQ(ReadFileBytes(path), original) << "no means the file stays as it was";
        EXPECT_TRUE(run->Doc()->IsModified());

        // The refused save left the document modified, so the same edit is saved again and the
        // question returns.
        prompt.answers = {IDYES};
        Save();
        EXPECT_EQ(Questions(), 2);
        // The originals have slashes only in their comments, so one left here would be a comment
        // that survived.
        EXPECT_FALSE(ReadFileBytes(path).contains("/"));
        EXPECT_FALSE(run->Doc()->IsModified());

        // Once said, not again.
        Edit();
        Save();
        EXPECT_EQ(Questions(), 2);
        EXPECT_FALSE(run->Doc()->IsModified());
        // Ends this run before the next round writes the same path again.
        run.reset();
    }
}

TEST_F(OldStyleCommentsTest, SlashesInStringsAreNoCommentsAndNothingIsAsked)
{
    // Covers a quoted string, a bare word with slashes inside it, and an escaped quote that must
    // not end its string before the slashes.
    OpenWith("{ url = \"http://example.com/*not a comment*/\"; path = a//b/c; quote = 'it\\'s // still the string'; }\n");
    ASSERT_TRUE(Text().contains("<string>a//b/c</string>")) << Text().toStdString();
    Edit();
    Save();
    EXPECT_EQ(Questions(), 0);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
    EXPECT_FALSE(run->Doc()->IsModified());
}
