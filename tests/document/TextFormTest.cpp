// Old-style and JSON files: opened as XML text like any other list, saved
// back in their own form while the edited list still fits it, and left
// untouched, with the runtime's reason, when it no longer does.
#include "../views/ViewFixture.h"
#include "ResourceManager.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class TextFormTest : public ViewTest {
protected:
    void OpenWith(const QString &name, const QByteArray &bytes)
    {
        path = folder.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        Start({path});
    }
    // Replaces the first occurrence of `from` in the editor's text, as one
    // edit of the user's.
    void Replace(const QByteArray &from, const QByteArray &to)
    {
        const long at = long(Text().indexOf(from));
        ASSERT_GE(at, 0);
        Send(QsciScintillaBase::SCI_SETSEL, at, at + long(from.size()));
        Send(QsciScintillaBase::SCI_REPLACESEL, 0, reinterpret_cast<long>(to.constData()));
        Settle();
    }
    void Save() { Press(Qt::Key_S, Qt::ControlModifier); }

    QTemporaryDir folder;
    QString path;
};

} // namespace

TEST_F(TextFormTest, AnOldStyleFileIsEditedAsXmlAndStaysOldStyle)
{
    OpenWith(QStringLiteral("project.txt"),
             "// made by hand\n{\n\tname = Demo;\n\tfiles = ( \"a b.c\", <0102> );\n}\n");
    EXPECT_TRUE(Text().contains("<key>name</key>\n\t<string>Demo</string>")) << Text().toStdString();
    Replace("<string>Demo</string>", "<string>Demo two</string>");
    prompt.answers.push_back(IDYES);  // the comment goes
    Save();
    ASSERT_EQ(prompt.messages.size(), 1u) << prompt.LastMessage().toStdString();
    EXPECT_EQ(prompt.LastMessage(), LoadResString(IDS_OPENSTEP_DROPS_COMMENTS));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("{\n\tname = \"Demo two\";\n\tfiles = (\n\t\t\"a b.c\",\n\t\t<0102>\n\t);\n}\n"));
    EXPECT_FALSE(run->Doc()->IsModified());
}

TEST_F(TextFormTest, AnEditThatNoLongerFitsTheFormLeavesTheFileAndSaysWhy)
{
    const QByteArray original = "{ name = Demo; }\n";
    OpenWith(QStringLiteral("project.txt"), original);
    Replace("<string>Demo</string>", "<integer>7</integer>");
    Save();
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_TRUE(prompt.LastMessage().contains(QStringLiteral("cannot hold the integer at /name")))
        << prompt.LastMessage().toStdString();
    EXPECT_TRUE(run->Doc()->IsModified());
}

TEST_F(TextFormTest, AJsonFileStaysJson)
{
    OpenWith(QStringLiteral("data.json"), "{\"n\": 1, \"list\": [true, 2.5, \"x\"]}");
    Replace("<integer>1</integer>", "<integer>42</integer>");
    Save();
    EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("{\n  \"n\": 42,\n  \"list\": [\n    true,\n    2.5,\n    \"x\"\n  ]\n}\n"));
}
