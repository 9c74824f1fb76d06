// The XML view in the running program: what opening shows, what keys do,
// which commands are available, what the status panes say.
#include "ViewFixture.h"

#include "Bitmaps.h"
#include "MarkupInlines.h"
#include "PdfFiles.h"
#include "Profile.h"

#include <QFileInfo>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>

TEST_F(ViewTest, OpeningShowsTheTextUnmodifiedWithTheCaretAtTheStart)
{
    Open(QStringLiteral("Settings.binary.plist"));
    EXPECT_EQ(Text(), CAppHarness::RuntimeXmlText(FixturePath(QStringLiteral("Settings.binary.plist"))));
    // The editor holds the text; the document keeps no second copy of it.
    EXPECT_EQ(run->Doc()->m_pszXml, nullptr);
    EXPECT_EQ(Wrapper()->CaretPosition(), 0);
    EXPECT_FALSE(run->Doc()->IsModified());
    EXPECT_FALSE(Wrapper()->CanUndo());
    EXPECT_TRUE(Wrapper()->isVisible());
    EXPECT_FALSE(Xml()->IsShowingBanner());
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    EXPECT_EQ(run->Frame()->GetActiveView(), Xml());
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETLEXER), 5);  // XML colouring
    EXPECT_EQ(Pane(ID_INDICATOR_POSITION), QStringLiteral("Line: 1 Col: 1"));
}

// An XML file's text is loaded aside while the runtime checks it, then
// handed to the editor: set up as any text is, and a refused file leaves
// the text shown, folds and all.
TEST_F(ViewTest, AnXmlFileShowsItsOwnBytesSetUpAndARefusedOneLeavesTheShownText)
{
    QTemporaryDir scratch;
    const QString crlf = scratch.filePath(QStringLiteral("crlf.plist"));
    QByteArray bytes = ReadFileBytes(FixturePath(QStringLiteral("Settings.xml.plist")));
    bytes.replace("\n", "\r\n");
    ASSERT_TRUE(WriteFileBytes(crlf, bytes));
    Start({crlf});
    EXPECT_EQ(Text(), bytes) << "line ends as in the file";
    EXPECT_EQ(run->Doc()->m_pszXml, nullptr);
    EXPECT_EQ(Wrapper()->CaretPosition(), 0);
    EXPECT_FALSE(run->Doc()->IsModified());
    EXPECT_FALSE(Wrapper()->CanUndo());
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETLEXER), 5);
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETCODEPAGE), QsciScintillaBase::SC_CP_UTF8);
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETTABWIDTH), 3);
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETEOLMODE), QsciScintillaBase::SC_EOL_LF);
    EXPECT_EQ(QApplication::focusWidget(), Editor());

    const long line = Send(QsciScintillaBase::SCI_LINEFROMPOSITION, bytes.indexOf("<array>"));
    Send(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    ASSERT_TRUE(Send(QsciScintillaBase::SCI_GETFOLDLEVEL, line) & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG)
        << "the lexer's fold properties hold for the loaded text";
    Send(QsciScintillaBase::SCI_TOGGLEFOLD, line);
    ASSERT_FALSE(Send(QsciScintillaBase::SCI_GETLINEVISIBLE, line + 1));

    CTestPrompt prompt;
    EXPECT_EQ(run->app->OpenDocumentFile(FixturePath(QStringLiteral("Broken.plist"))), nullptr);
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(Text(), bytes);
    EXPECT_FALSE(Send(QsciScintillaBase::SCI_GETLINEVISIBLE, line + 1)) << "the fold stays";
    EXPECT_EQ(run->Doc()->GetPathName(), crlf);

    // Typing and undo work on the loaded text as on any other.
    Type(QStringLiteral("中"));
    EXPECT_TRUE(run->Doc()->IsModified());
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), bytes);
}

// A file larger than one piece of the reading: loaded piece by piece, it is
// the file's bytes; a NUL found in a later piece, after the editor took the
// first ones, gives the runtime's text of the file instead.
TEST_F(ViewTest, ALargeXmlFileIsReadInPiecesAndANulLateInItGivesTheRuntimesText)
{
    QTemporaryDir scratch;
    QByteArray items;
    for (int i = 0; items.size() < (9 << 20); ++i)
        items += "\t<string>item " + QByteArray::number(i) + " 中文</string>\n";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
    const QByteArray tail = "</array>\n</plist>\n";
    const QString large = scratch.filePath(QStringLiteral("large.plist"));
    ASSERT_TRUE(WriteFileBytes(large, head + items + tail));
    Start({large});
    EXPECT_EQ(Text(), head + items + tail);
    EXPECT_FALSE(run->Doc()->IsModified());
    EXPECT_EQ(run->Doc()->m_nFormat, 100);

    QByteArray withNul = items;
    withNul.insert(withNul.indexOf("item 200000 ") + 5, '\0');
    ASSERT_GT(withNul.indexOf('\0'), 5 << 20);
    const QString nul = scratch.filePath(QStringLiteral("nul.plist"));
    ASSERT_TRUE(WriteFileBytes(nul, head + withNul + tail));
    ASSERT_NE(run->app->OpenDocumentFile(nul), nullptr);
    const QByteArray runtimeText = CAppHarness::RuntimeXmlText(nul);
    ASSERT_FALSE(runtimeText.isEmpty());
    EXPECT_EQ(Text(), runtimeText);
    EXPECT_TRUE(Text().contains("item &#0;200000") || Text().contains("item &#x0;200000")) << "the NUL as a reference";
}

TEST_F(ViewTest, TypingMarksModifiedAndUndoingBackLeavesItModified)
{
    Open(QStringLiteral("Settings.xml.plist"));
    const QByteArray before = Text();
    Type(QStringLiteral("中"));
    EXPECT_TRUE(run->Doc()->IsModified());
    EXPECT_EQ(Text(), QByteArray("中") + before);  // byte for byte UTF-8
    EXPECT_EQ(Pane(ID_INDICATOR_POSITION), QStringLiteral("Line: 1 Col: 2"));
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), before);
    EXPECT_TRUE(run->Doc()->IsModified());
    EXPECT_FALSE(run->IsEnabled(ID_EDIT_UNDO));
    EXPECT_TRUE(run->IsEnabled(ID_EDIT_REDO));
}

TEST_F(ViewTest, CtrlKAddsAndRemovesTheBookmarkCircle)
{
    Open(QStringLiteral("Settings.xml.plist"));
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(Wrapper()->IsBookmarked(3));
    EXPECT_EQ(Send(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, 0), QsciScintillaBase::SC_MARK_CIRCLE);
    Press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(Wrapper()->IsBookmarked(3));
}

TEST_F(ViewTest, BookmarkKeysDoNotWrapAround)
{
    Open(QStringLiteral("Settings.xml.plist"));
    Wrapper()->SetBookmark(2);
    Wrapper()->MoveCaret(Send(QsciScintillaBase::SCI_POSITIONFROMLINE, 5));
    Press(Qt::Key_F2);  // nothing below line 6
    EXPECT_EQ(Wrapper()->CaretLine(), 6);
    Press(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(Wrapper()->CaretLine(), 2);
    Wrapper()->MoveCaret(0);
    Press(Qt::Key_F2, Qt::ShiftModifier);  // nothing above line 1
    EXPECT_EQ(Wrapper()->CaretLine(), 1);
    Press(Qt::Key_F2);
    EXPECT_EQ(Wrapper()->CaretLine(), 2);
}

TEST_F(ViewTest, LineNumberToggleRecomputesTheWidth)
{
    Open(QStringLiteral("Settings.xml.plist"));
    // Sized for the loaded text (two-digit line count: 4 widths of "9" plus
    // 4), although the set-up ran while the editor held one line.
    const long nine = Send(QsciScintillaBase::SCI_TEXTWIDTH, 33, reinterpret_cast<long>("9"));
    ASSERT_GE(Send(QsciScintillaBase::SCI_GETLINECOUNT), 10);
    ASSERT_LT(Send(QsciScintillaBase::SCI_GETLINECOUNT), 100);
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0), 4 * nine + 4);
    EXPECT_EQ(run->Frame()->UpdateCommand(ID_VIEW_LINENUMBERS).m_nCheck, 1);
    ASSERT_TRUE(run->Frame()->SendCommand(ID_VIEW_LINENUMBERS));
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0), 0);
    EXPECT_EQ(run->Frame()->UpdateCommand(ID_VIEW_LINENUMBERS).m_nCheck, 0);
    ASSERT_TRUE(run->Frame()->SendCommand(ID_VIEW_LINENUMBERS));
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0), 4 * nine + 4);
}

TEST_F(ViewTest, ClickInTheFoldMarginFoldsTheElement)
{
    Open(QStringLiteral("Settings.xml.plist"));
    // Find the line of "<array>" and click the fold margin beside it.
    const QByteArray text = Text();
    const long pos = text.indexOf("<array>");
    ASSERT_GE(pos, 0);
    const long line = Send(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
    Send(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    ASSERT_TRUE(Send(QsciScintillaBase::SCI_GETFOLDLEVEL, line) & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG);
    const int x = int(Send(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0) + Send(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1) + 8);
    const int y = int(Send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line)) +
                      Send(QsciScintillaBase::SCI_TEXTHEIGHT, line) / 2);
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    Settle();
    EXPECT_FALSE(Send(QsciScintillaBase::SCI_GETFOLDEXPANDED, line));
    EXPECT_FALSE(Send(QsciScintillaBase::SCI_GETLINEVISIBLE, line + 1));
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    Settle();
    EXPECT_TRUE(Send(QsciScintillaBase::SCI_GETFOLDEXPANDED, line));
}

TEST_F(ViewTest, BracesBesideTheCaretAreHighlightedGreen)
{
    Open(QStringLiteral("Settings.xml.plist"));
    auto greenPixels = [this] {
        const QImage image = Editor()->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(0, 255, 0);
        return n;
    };
    EXPECT_EQ(greenPixels(), 0);
    // Just after the ">" that closes "<dict>".
    const long pos = Text().indexOf("<dict>") + 6;
    Wrapper()->MoveCaret(pos);
    Settle();
    EXPECT_GT(greenPixels(), 0);
    Press(Qt::Key_Right);  // away from it
    EXPECT_EQ(greenPixels(), 0);
}

TEST_F(ViewTest, OverwritePaneOnlyInOvertype)
{
    Open(QStringLiteral("Settings.xml.plist"));
    EXPECT_EQ(Pane(ID_INDICATOR_OVR), QString());
    Wrapper()->SetOvertype(true);
    Settle();
    EXPECT_EQ(Pane(ID_INDICATOR_OVR), QStringLiteral("OVR"));
    Wrapper()->SetOvertype(false);
    Settle();
    EXPECT_EQ(Pane(ID_INDICATOR_OVR), QString());
}

TEST_F(ViewTest, EmptyStateShowsTheBannerAndDisablesEditing)
{
    Start();
    EXPECT_TRUE(Xml()->IsShowingBanner());
    EXPECT_TRUE(Xml()->HasNoText());
    EXPECT_FALSE(Wrapper()->isVisible());
    EXPECT_EQ(Pane(ID_INDICATOR_POSITION), QStringLiteral("Line: 1 Col: 1"));
    for (unsigned id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL,
                        ID_BOOKMARK_TOGGLE, ID_BOOKMARK_NEXT, ID_BOOKMARK_PREV, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        EXPECT_FALSE(run->IsEnabled(id)) << id;
    for (unsigned id : {ID_VIEW_LINENUMBERS, ID_STYLE_COLOR, ID_FILE_PRINT_DIRECT})
        EXPECT_TRUE(run->IsEnabled(id)) << id;

    // The banner is drawn: not just the window colour.
    const QImage image = Xml()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += image.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 50);

    // Once a file is open the banner never comes back, also after a failed open.
    ASSERT_NE(run->app->OpenDocumentFile(FixturePath(QStringLiteral("Settings.xml.plist"))), nullptr);
    EXPECT_FALSE(Xml()->IsShowingBanner());
    EXPECT_TRUE(run->IsEnabled(ID_EDIT_SELECT_ALL));
}

TEST_F(ViewTest, BannerLinksGoToTheBrowser)
{
    Start();
    const CMarkupUIElement *banner = Xml()->Banner();
    ASSERT_NE(banner, nullptr);
    std::vector<const CMarkupHyperlink *> links;
    std::function<void(const CMarkupElement *)> collect = [&](const CMarkupElement *e) {
        if (auto *link = dynamic_cast<const CMarkupHyperlink *>(e))
            links.push_back(link);
        for (int i = 0; i < e->GetChildCount(); ++i)
            collect(e->GetChild(i));
    };
    collect(banner);
    ASSERT_EQ(links.size(), 2u);
    Xml()->repaint();  // lays the banner out
    ASSERT_FALSE(links[1]->GetRects().isEmpty());
    const QPoint point = links[1]->GetRects().first().center().toPoint();
    QTest::mouseClick(Xml(), Qt::LeftButton, Qt::NoModifier, point);
    Settle();
    EXPECT_EQ(prompt.urls, QStringList{QStringLiteral("http://blog.example.com/")});
}

TEST_F(ViewTest, ColourCommandRecoloursTheStyleUnderTheCaret)
{
    Open(QStringLiteral("Settings.xml.plist"));
    Wrapper()->MoveCaret(Text().indexOf("<dict>") + 1);
    const int style = Wrapper()->CaretStyle();
    prompt.color = QColor(10, 20, 30);
    Press(Qt::Key_Insert);
    EXPECT_TRUE(prompt.dialogTitles.contains(QStringLiteral("colour")));
    EXPECT_EQ(Send(QsciScintillaBase::SCI_STYLEGETFORE, style), 0x1E140A);
}

TEST_F(ViewTest, SearchesFromTheCaret)
{
    Open(QStringLiteral("Settings.xml.plist"));
    // The text starts with "<?xml": a forward search from the caret at 0
    // finds the match at 0, and a backward search from 0 finds nothing.
    EXPECT_FALSE(Container()->FindInXml(QStringLiteral("plist"), 0, 0));
    EXPECT_TRUE(Container()->FindInXml(QStringLiteral("<?xml"), 0, 1));
    EXPECT_EQ(Wrapper()->SelectionStart(), 0);
    EXPECT_TRUE(Container()->FindInXml(QStringLiteral("示例"), 0, 1));
    const long start = Wrapper()->SelectionStart();
    EXPECT_EQ(QByteArray(Text().mid(start, Wrapper()->SelectionEnd() - start)), QByteArray("示例"));
}

TEST_F(ViewTest, ReplaceAllReplacesEveryMatchAndUndoesInOneStep)
{
    Open(QStringLiteral("Settings.xml.plist"));
    const QByteArray before = Text();
    const int keys = before.count("<key>");
    ASSERT_GT(keys, 3);
    EXPECT_EQ(Container()->ReplaceAllInXml(QStringLiteral("<key>"), QStringLiteral("<键>"), 0), keys);
    EXPECT_EQ(Text().count("<键>"), keys);
    EXPECT_EQ(Text().count("<key>"), 0);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), before);
}

TEST_F(ViewTest, ReplaceMovesToTheNextMatch)
{
    Open(QStringLiteral("Settings.xml.plist"));
    ASSERT_TRUE(Container()->FindInXml(QStringLiteral("integer"), 0, 1));
    EXPECT_TRUE(Container()->ReplaceInXml(QStringLiteral("integer"), QStringLiteral("int"), 0, 1));
    const long start = Wrapper()->SelectionStart();
    EXPECT_EQ(Text().mid(start, Wrapper()->SelectionEnd() - start), QByteArray("integer"));
    EXPECT_EQ(Text().count("<int>"), 1);
}

TEST_F(ViewTest, TheXmlTabComesFirstWithTheSecondIcon)
{
    Start();
    const CTabControl &tabs = Container()->m_wndTabControl;
    // The XML page first; the structure page after it.
    ASSERT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("XML 查看  "));
    EXPECT_EQ(tabs.GetItemImage(0), 1);
    const QImage expected = SplitImageStrip(LoadResBitmap(IDB_TAB_ICONS), 16, 16).at(1).toImage();
    EXPECT_EQ(tabs.tabIcon(0).pixmap(16, 16).toImage().convertToFormat(expected.format()), expected);
    EXPECT_EQ(tabs.GetItemWindow(0), Xml());
    // The document's views: the container first, the XML view second.
    ASSERT_GE(run->Doc()->GetViews().size(), 2u);
    EXPECT_EQ(run->Doc()->GetViews()[0], Container());
    EXPECT_EQ(run->Doc()->GetViews()[1], Xml());
    // Resizing keeps the tab control over the whole container.
    run->Frame()->resize(640, 480);
    Settle();
    EXPECT_EQ(tabs.geometry(), Container()->rect());
}

TEST_F(ViewTest, AfterAClickOnTheTabStripTheNextKeyLandsInTheText)
{
    Open(QStringLiteral("Settings.xml.plist"));
    const QByteArray before = Text();
    // On the XML page's own tab, and on the strip beside the tabs.
    QTabBar *strip = Container()->m_wndTabControl.tabBar();
    const QRect last = strip->tabRect(strip->count() - 1);
    std::vector<QPoint> clicks{strip->tabRect(0).center()};
    if (const QPoint beside(last.right() + 8, last.center().y()); strip->rect().contains(beside))
        clicks.push_back(beside);
    for (const QPoint &at : clicks) {
        ASSERT_LE(strip->tabAt(at), 0);  // the XML page's tab or none
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }
    // The key goes where the keyboard is, as the user's would.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, 'x');
    Settle();
    EXPECT_EQ(Text(), QByteArray("x") + before);
}

namespace {
// What a print of the editor's text shows, line by line as PdfLines reads
// it: each line's number, then its text.
QStringList PrintedLines(const QByteArray &text)
{
    QStringList lines;
    const QList<QByteArray> raw = text.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i)
        lines << PdfLineForm(QStringLiteral("%1 %2").arg(i + 1).arg(QString::fromUtf8(raw[i])));
    return lines;
}

// The printed text of every page, without each page's header and footer.
QStringList TextLines(const QString &file)
{
    QStringList lines;
    for (int page = 1; page <= PdfPageCount(file); ++page)
    {
        const QStringList printed = PdfLines(file, page);
        lines << printed.mid(1, printed.size() - 2);
    }
    return lines;
}
} // namespace

TEST_F(ViewTest, PrintsAndPreviewsTheText)
{
    QTemporaryDir folder;
    prompt.printFolder = folder.path();
    Open(QStringLiteral("Settings.xml.plist"));
    const QStringList lines = PrintedLines(Text());
    Press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(prompt.printed.size(), 1);

    run->app->m_nNumPreviewPages = 2;
    prompt.previewPagesChosen = 1;
    ASSERT_TRUE(run->Frame()->SendCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(prompt.previewPagesSeen, 2);
    EXPECT_EQ(run->app->m_nNumPreviewPages, 1);
    ASSERT_EQ(prompt.printed.size(), 2);

    ASSERT_TRUE(run->Frame()->SendCommand(ID_FILE_PRINT_DIRECT));
    ASSERT_EQ(prompt.printed.size(), 3);
    // Each way prints the whole text, numbered, on the one page it fills.
    for (const QString &file : prompt.printed) {
        EXPECT_EQ(PdfPageCount(file), 1) << file.toStdString();
        EXPECT_EQ(TextLines(file), lines) << file.toStdString();
    }

    // The preview's page count outlives the program.
    run.reset();
    CProfile profile(QStringLiteral("Marbrook"), QStringLiteral("Quorvel"));
    EXPECT_EQ(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 0), 1);
}

TEST_F(ViewTest, PrintedPagesFollowTheTextsLength)
{
    QTemporaryDir folder;
    prompt.printFolder = folder.path();
    QByteArray list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int i = 0; i < 250; ++i)
        list += "\t<key>Item " + QByteArray::number(i) + "</key>\n\t<integer>" + QByteArray::number(i * 7) + "</integer>\n";
    list += "</dict>\n</plist>\n";
    const QString file = folder.filePath(QStringLiteral("Long.plist"));
    ASSERT_TRUE(WriteFileBytes(file, list));
    Start({file});
    const QStringList lines = PrintedLines(Text());
    ASSERT_GT(lines.size(), 500);
    Press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(prompt.printed.size(), 1);
    const QString printed = prompt.printed[0];
    // A full first page, and as many more as the rest of the lines fill.
    const qsizetype perPage = PdfLines(printed, 1).size() - 2;
    ASSERT_GT(perPage, 20);
    EXPECT_EQ(PdfPageCount(printed), (lines.size() + perPage - 1) / perPage);
    // Every line once, in order, none lost between pages.
    EXPECT_EQ(TextLines(printed), lines);
}
