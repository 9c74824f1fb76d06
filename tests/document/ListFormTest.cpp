// The user's own text is what an XML list saves; Save As chooses the form;
// a failed save shows where the fault is; a new list; the runtime's layout.
#include "../views/ViewFixture.h"

#include "LiveCheck.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The tests compare this text exactly with the filter the dialog offers and queue it as the chosen
// one, so it has to match the program's filter string character for character.
const QString kXmlFilter = QStringLiteral("XML 属性列表 (*.plist)");
const QString kBinaryFilter = QStringLiteral("二进制属性列表 (*.plist)");
// Pure ASCII, because the tests type it through fromLatin1 and then look for the same bytes in the
// editor's text.
const QByteArray kNote = "<!-- kept as typed -->";

class ListFormTest : public ViewTest {
protected:
    void OpenCopy(const QString &fixture)
    {
        path = folder.filePath(fixture);
        ASSERT_TRUE(QFile::copy(FixturePath(fixture), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        Start({path});
    }
    // Types text just after the root's <dict> line.
    void TypeAfterRootDict(const QString &text)
    {
        Wrapper()->MoveCaret(Text().indexOf("<dict>") + 7);
        Type(text);
    }
    void SaveAs(const QString &target, const QString &filter)
    {
        prompt.fileNames.push_back(target);
        prompt.chosenFilters.push_back(filter);
        run->Frame()->SendCommand(ID_FILE_SAVE_AS);
        Settle();
    }
    // The 1-based line and character column of the caret.
    std::pair<long, long> CaretPlace() const
    {
        const long caret = Wrapper()->CaretPosition();
        const long line = Send(QsciScintillaBase::SCI_LINEFROMPOSITION, caret);
        const long start = Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long chars = Send(QsciScintillaBase::SCI_COUNTCHARACTERS, start, caret);
        return {line + 1, chars + 1};
    }
    static std::pair<long, long> PlaceIn(const QString &message)
    {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("第 (\\d+) 行第 (\\d+) 列")).match(message);
        return m.hasMatch() ? std::pair{m.captured(1).toLong(), m.captured(2).toLong()} : std::pair{0L, 0L};
    }

    QTemporaryDir folder;
    QString path;
};

} // namespace

TEST_F(ListFormTest, ACommentTypedIntoAnXmlListSurvivesSaveAndReopen)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    // Read before the edit, as the values the saved file must still have.
    const QString values = PlistlibRead(path);
    TypeAfterRootDict(QString::fromLatin1(kNote));
    Press(Qt::Key_Return);
    // Taken after Return, so it includes whatever line break and indentation the editor put in.
    const QByteArray typed = Text();
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
    // The file is the text as typed, and still the same list.
    EXPECT_EQ(ReadFileBytes(path), typed);
    EXPECT_EQ(PlistlibRead(path), values);
    // Opening the file again makes the next check look at what was loaded from disk, not at text
    // left over in the editor.
    ASSERT_NE(run->app->OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(Text().contains(kNote)) << Text().left(200).toStdString();
    EXPECT_EQ(Pane(ID_INDICATOR_FORM), QStringLiteral("XML"));
}

// What may come before the first tag of an XML list, a byte-order mark or
// blank lines, does not make it a list in the runtime's layout: its comment
// is shown and saved back.
TEST_F(ListFormTest, AnXmlFileWithAByteOrderMarkOrLeadingBlanksKeepsItsComments)
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kNote +
                            "\n<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<string>x</string>\n</dict>\n</plist>\n";
    struct Case {
        const char *name;
        QByteArray head;
    };
    for (const Case &c : {Case{"byte-order mark", "\xEF\xBB\xBF"}, Case{"mark and blank lines", "\xEF\xBB\xBF\r\n \t\n"},
                          Case{"blank lines", "\n\n  "}}) {
        path = folder.filePath(QStringLiteral("lead.plist"));
        QFile::remove(path);
        ASSERT_TRUE(WriteFileBytes(path, c.head + body));
        Start({path});
        EXPECT_TRUE(prompt.messages.empty()) << c.name << prompt.LastMessage().toStdString();
        EXPECT_TRUE(Text().contains(kNote)) << c.name << Text().toStdString();
        Wrapper()->MoveCaret(Text().indexOf("<string>") + 8);
        Type(QStringLiteral("y"));
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(prompt.messages.empty()) << c.name << prompt.LastMessage().toStdString();
        const QByteArray saved = ReadFileBytes(path);
        EXPECT_TRUE(saved.contains(kNote)) << c.name << saved.toStdString();
        EXPECT_TRUE(saved.contains("<string>yx</string>")) << c.name << saved.toStdString();
        run.reset();
    }
}

TEST_F(ListFormTest, AnXmlFileWithANulInAStringShowsTheRuntimesTextWhole)
{
    // The editor's text would end at the NUL, and what follows would be lost.
    path = folder.filePath(QStringLiteral("nul.plist"));
    ASSERT_TRUE(WriteFileBytes(path, QByteArray("<plist version=\"1.0\"><string>a\0b</string></plist>\n", 50)));
    Start({path});
    EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
    EXPECT_TRUE(Text().contains("b</string>")) << Text().toStdString();
    // No XML 1.0 reader takes a NUL in any form: the save says which value
    // holds it, as the other forms' refusals do, and leaves the file.
    const QByteArray before = ReadFileBytes(path);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompt.LastMessage().contains(QStringLiteral("根 处的字符串:其中含有 U+0000")))
        << prompt.LastMessage().toStdString();
    EXPECT_EQ(ReadFileBytes(path), before);
    ASSERT_NE(run->app->OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(Text().contains("b</string>")) << Text().toStdString();
}

TEST_F(ListFormTest, SaveAsWritesTheChosenFormWithEqualValues)
{
    // The form is the word PlistlibForm returns for the file on disk; pane is the text the
    // indicator shows for that same form.
    struct Case {
        const char *fixture;
        QString filter;
        const char *form;
        const char *pane;
    };
    // Both fixtures go to both forms, so keeping the form is covered as well as converting it.
    for (const Case &c : {Case{"Settings.xml.plist", kBinaryFilter, "binary", "二进制"},
                          Case{"Settings.xml.plist", kXmlFilter, "xml", "XML"},
                          Case{"Settings.binary.plist", kXmlFilter, "xml", "XML"},
                          Case{"Settings.binary.plist", kBinaryFilter, "binary", "二进制"}}) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.form);
        OpenCopy(QString::fromLatin1(c.fixture));
        // "bplist00" is the header a binary property list starts with.
        const bool binary = ReadFileBytes(path).startsWith("bplist00");
        EXPECT_EQ(Pane(ID_INDICATOR_FORM), binary ? QStringLiteral("二进制") : QStringLiteral("XML"));
        const QString target = folder.filePath(QStringLiteral("saved.plist"));
        SaveAs(target, c.filter);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
        // The dialog offered the document's own form first.
        EXPECT_EQ(prompt.offeredFilters.value(0), binary ? kBinaryFilter : kXmlFilter);
        EXPECT_EQ(PlistlibForm(target), QString::fromLatin1(c.form));
        // Save As wrote to target, so path still holds the list as opened and supplies the
        // expected values.
        EXPECT_EQ(PlistlibRead(target), PlistlibRead(path));
        // The chosen form is the document's from now on: Save keeps it.
        EXPECT_EQ(Pane(ID_INDICATOR_FORM), QString::fromUtf8(c.pane));
        // A blank between elements changes the text but not the values.
        TypeAfterRootDict(QStringLiteral(" "));
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(PlistlibForm(target), QString::fromLatin1(c.form));
        // The next round copies to the same names and reads offeredFilters from index 0, so the
        // files and the recorded filters of this round have to go.
        run.reset();
        prompt.offeredFilters.clear();
        QFile::remove(path);
        QFile::remove(target);
    }
}

TEST_F(ListFormTest, SaveAsOffersTheTextFormsToo)
{
    // Strings, arrays and dictionaries only: a list both text forms hold.
    path = folder.filePath(QStringLiteral("words.plist"));
    {
        // The inner scope closes the file, and so flushes it, before PlistlibRead opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The quotes, the blank and the non-ASCII characters are there to test quoting and
        // escaping in the text forms.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                   "\t<key>name</key>\n\t<string>示例 \"quoted\"</string>\n"
                   "\t<key>list</key>\n\t<array>\n\t\t<string>a b</string>\n\t\t<string>c</string>\n\t</array>\n"
                   "</dict>\n</plist>\n");
    }
    const QString values = PlistlibRead(path);
    struct Case {
        QString filter;
        const char *pane;
        const char *name;
    };
    for (const Case &c : {Case{QStringLiteral("旧式文本属性列表 (*.plist)"), "旧式文本", "saved.plist"},
                          Case{QStringLiteral("JSON 属性列表 (*.json)"), "JSON", "saved.json"}}) {
        SCOPED_TRACE(c.pane);
        Start({path});
        const QString target = folder.filePath(QString::fromLatin1(c.name));
        SaveAs(target, c.filter);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
        // The document's own form is the one offered first.
        EXPECT_EQ(prompt.offeredFilters.value(0), kXmlFilter);
        EXPECT_EQ(Pane(ID_INDICATOR_FORM), QString::fromUtf8(c.pane));
        const QByteArray saved = ReadFileBytes(target);
        ASSERT_FALSE(saved.isEmpty());
        // A text form, not XML: a dictionary's opening brace first.
        EXPECT_EQ(saved.trimmed().at(0), '{') << saved.left(60).toStdString();
        // Opened again, the file shows the same values, in its own form.
        run.reset();
        Start({target});
        EXPECT_EQ(Pane(ID_INDICATOR_FORM), QString::fromUtf8(c.pane));
        // PlistlibRead takes a path, so the editor's text is written to a file of its own and read
        // back from there.
        const QString shown = folder.filePath(QStringLiteral("shown.plist"));
        {
            QFile file(shown);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Text());
        }
        EXPECT_EQ(PlistlibRead(shown), values);
        run.reset();
        prompt.offeredFilters.clear();
        // Only the target is removed; words.plist stays, because the second round opens it again.
        QFile::remove(target);
    }
}

TEST_F(ListFormTest, SavingCommentsAsBinaryWarnsOnceAndNoKeepsTheFileAway)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    TypeAfterRootDict(QString::fromLatin1(kNote));
    const QString target = folder.filePath(QStringLiteral("binary.plist"));
    // This answers the warning about the comments, which comes after the dialog has been given its
    // name and filter.
    prompt.answers.push_back(IDNO);
    SaveAs(target, kBinaryFilter);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.contains(QStringLiteral("注释")));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(Pane(ID_INDICATOR_FORM), QStringLiteral("XML"));

    // The same Save As once more: the refusal must not have switched the form or silenced the
    // warning, so the count goes from 1 to 2.
    prompt.answers.push_back(IDYES);
    SaveAs(target, kBinaryFilter);
    EXPECT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(PlistlibForm(target), QStringLiteral("binary"));
    // The file at path was never saved with the comment, but a comment is no value, so the two
    // lists still compare equal.
    EXPECT_EQ(PlistlibRead(target), PlistlibRead(path));
    // Binary now: the next save does not ask again.
    TypeAfterRootDict(QStringLiteral(" "));
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompt.messages.size(), 2u) << prompt.LastMessage().toStdString();
    EXPECT_EQ(PlistlibForm(target), QStringLiteral("binary"));
}

TEST_F(ListFormTest, AFailedSaveLeavesTheCaretAtTheError)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    const QByteArray original = ReadFileBytes(path);
    // "<integer>900" loses its end tag's slash, on a line well down.
    Wrapper()->MoveCaret(Text().indexOf("900</integer>") + 4);
    // The + 4 above steps over "900" and "<", so Delete takes the slash and leaves "900<integer>".
    Press(Qt::Key_Delete);
    // Moved away from the fault, so that finding the caret there later can only be the failed
    // save's doing.
    Wrapper()->MoveCaret(0);
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(prompt.messages.size(), 1u);
    const auto [line, column] = PlaceIn(prompt.messages[0].text);
    // Rules out both a message without a place, which gives 0, and the first line, where the caret
    // already stood.
    ASSERT_GT(line, 1) << prompt.messages[0].text.toStdString();
    EXPECT_EQ(CaretPlace(), std::pair(line, column));
    EXPECT_EQ(ReadFileBytes(path), original);
    // The error is marked where the caret went, and named in the pane.
    EXPECT_EQ(Pane(ID_INDICATOR_CHECK), QStringLiteral("有错误"));
    EXPECT_EQ(run->Frame()->MessageText(), prompt.messages[0].text);
    // Scintilla counts lines from 0, and SCI_MARKERGET returns a mask with one bit for each marker
    // number.
    EXPECT_NE(Send(QsciScintillaBase::SCI_MARKERGET, line - 1) & (1 << CLiveCheck::kErrorMarker), 0);
}

TEST_F(ListFormTest, NewMakesAnUntitledEmptyListThatSavesThroughSaveAs)
{
    // The first round has no document to give up, so no question may come; the second has an
    // unsaved edit and must ask exactly once.
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "with a modified file open" : "from the start without a file");
        if (withFile) {
            OpenCopy(QStringLiteral("Settings.xml.plist"));
            TypeAfterRootDict(QStringLiteral(" "));
            prompt.answers.push_back(IDNO);  // the save prompt: give the edit up
        } else {
            Start();
            EXPECT_TRUE(Xml()->IsShowingBanner());
            EXPECT_FALSE(run->IsEnabled(ID_FILE_SAVE));
        }
        Press(Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(prompt.messages.size(), withFile ? 1u : 0u);
        EXPECT_EQ(run->Doc()->GetTitle(), QStringLiteral("无标题"));
        EXPECT_TRUE(run->Doc()->GetPathName().isEmpty());
        EXPECT_FALSE(Xml()->HasNoText());
        EXPECT_TRUE(Text().contains("<dict/>")) << Text().toStdString();
        EXPECT_EQ(Pane(ID_INDICATOR_FORM), QStringLiteral("XML"));
        EXPECT_EQ(Pane(ID_INDICATOR_CHECK), QStringLiteral("有效"));
        EXPECT_FALSE(run->Doc()->IsModified());
        EXPECT_TRUE(run->IsEnabled(ID_FILE_SAVE));

        const QString target = folder.filePath(QStringLiteral("new.plist"));
        // No filter is queued here, yet the file is expected to come out as XML, the form the new
        // list shows.
        prompt.fileNames.push_back(target);
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(prompt.dialogTitles.value(0), QStringLiteral("另存为"));
        EXPECT_EQ(PlistlibRead(target), QStringLiteral("{}"));
        EXPECT_EQ(PlistlibForm(target), QStringLiteral("xml"));
        EXPECT_EQ(run->Doc()->GetPathName(), target);
        run.reset();
        prompt.messages.clear();
        prompt.dialogTitles.clear();
        QFile::remove(target);
        // In the first round path is still empty and there is nothing to remove; in the second it
        // is the copy that OpenCopy made.
        QFile::remove(path);
    }
}

TEST_F(ListFormTest, FormatLaysTheTextOutAsTheRuntimeDoesInOneUndoStep)
{
    // The runtime's layout of the list: the text a binary file of it shows.
    OpenCopy(QStringLiteral("Settings.binary.plist"));
    // A binary file has no layout of its own, so this text is purely the runtime's. It serves as
    // the expected result only because both fixtures hold the same list.
    const QByteArray layout = Text();
    run.reset();
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    // Layout of the user's own, and a comment that the layout drops.
    Wrapper()->MoveCaret(Text().indexOf("<key>Version</key>"));
    Type(QStringLiteral("      "));
    TypeAfterRootDict(QString::fromLatin1(kNote));
    const QByteArray typed = Text();

    // No keeps the text as it is.
    prompt.answers.push_back(IDNO);
    run->Frame()->SendCommand(ID_EDIT_FORMAT);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.contains(QStringLiteral("注释")));
    EXPECT_EQ(Text(), typed);

    prompt.answers.push_back(IDYES);
    run->Frame()->SendCommand(ID_EDIT_FORMAT);
    Settle();
    EXPECT_EQ(Text(), layout);
    EXPECT_EQ(Pane(ID_INDICATOR_CHECK), QStringLiteral("有效"));
    Press(Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z has to bring back the whole typed text, comment and extra blanks included; a
    // format made of several undo steps would stop part of the way.
    EXPECT_EQ(Text(), typed);
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(), layout);
}

TEST_F(ListFormTest, FormatOfTextThatIsNoListShowsTheErrorAndChangesNothing)
{
    OpenCopy(QStringLiteral("Settings.xml.plist"));
    Wrapper()->MoveCaret(Text().indexOf("</key>"));
    // Delete takes the "<" of the first "</key>", so the key's text runs on and the list no longer
    // parses.
    Press(Qt::Key_Delete);
    const QByteArray broken = Text();
    Wrapper()->MoveCaret(0);
    run->Frame()->SendCommand(ID_EDIT_FORMAT);
    Settle();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(Text(), broken);
    const auto [line, column] = PlaceIn(prompt.messages[0].text);
    // A line of 0 would mean the message named no place, and the caret comparison below would have
    // nothing to go by.
    ASSERT_GT(line, 0) << prompt.messages[0].text.toStdString();
    EXPECT_EQ(CaretPlace(), std::pair(line, column));
}

TEST_F(ListFormTest, ATextThatIsNoWholeDocumentIsSavedAsTheRuntimesDocument)
{
    // Typed over the whole text, a bare value is a list the runtime reads,
    // but no file other readers take: the save writes the runtime's whole
    // document, and the editor shows what the file holds. With comments it
    // asks first, as formatting does.
    struct Case {
        const char *typed;
        bool asks;
        int answer;
        bool written;
    };
    for (const Case &c : {Case{"<string>bare</string>", false, IDOK, true},
                          Case{"<!-- note --><string>bare</string>", true, IDYES, true},
                          Case{"<!-- note --><string>bare</string>", true, IDNO, false}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.answer == IDNO ? " (no)" : ""));
        OpenCopy(QStringLiteral("Settings.xml.plist"));
        const QByteArray before = ReadFileBytes(path);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(QString::fromLatin1(c.typed));
        prompt.messages.clear();
        prompt.answers.push_back(c.answer);
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(prompt.messages.size(), c.asks ? 1u : 0u) << prompt.LastMessage().toStdString();
        if (!c.written) {
            EXPECT_EQ(ReadFileBytes(path), before);
            EXPECT_EQ(Text(), QByteArray(c.typed));
        } else {
            EXPECT_EQ(PlistlibRead(path), QStringLiteral("'bare'"));
            EXPECT_TRUE(ReadFileBytes(path).contains("<plist version=\"1.0\">")) << ReadFileBytes(path).toStdString();
            EXPECT_EQ(Text(), ReadFileBytes(path));
        }
        prompt.answers.clear();
        QFile::remove(path);
    }
}

TEST_F(ListFormTest, TheEditorReadsEachTextInTheFormTheRuntimeDoes)
{
    // Old-style data at the top starts with '<' and is no XML; a .json file
    // is JSON, and so is any text that reads as JSON.
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *pane;
        const char *shown;  // in the XML text
    };
    for (const Case &c : {Case{"data.plist", "<0fbd 7777>", "旧式文本", "<data>D713dw==</data>"},
                          Case{"empty-data.plist", "<>", "旧式文本", "<data></data>"},
                          Case{"answer.json", "42\n", "JSON", "<integer>42</integer>"},
                          Case{"escapes.txt", "\"tab\\there \\u0001\"\n", "JSON", "<string>tab\there &#1;</string>"},
                          Case{"typed.plist", "<plist><true/></plist>", "XML", "<plist><true/></plist>"}}) {
        SCOPED_TRACE(c.name);
        path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        Start({path});
        EXPECT_TRUE(prompt.messages.empty()) << prompt.LastMessage().toStdString();
        EXPECT_EQ(Pane(ID_INDICATOR_FORM), QString::fromUtf8(c.pane));
        EXPECT_TRUE(QString::fromUtf8(Text()).remove(QLatin1Char('\n')).contains(QString::fromUtf8(c.shown)))
            << Text().toStdString();
    }
}
