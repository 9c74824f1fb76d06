// The real dialogs on a real X server (Xvfb), no stand-in user: what the
// save prompt's buttons, the open dialog, the customise sheet and the menus
// say with the built-in resources and with the English translation.
#include "AppHarness.h"
#include "CustomizeSheet.h"
#include "Dialog.h"
#include "MainFrame.h"
#include "QuorvelDoc.h"
#include "ResourceManager.h"
#include "resource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeView>
#include <Qsci/qsciscintillabase.h>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kFixture = QStringLiteral(QUORVEL_FIXTURES "/Settings.xml.plist");

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QWidget *ModalWindow()
{
    return QApplication::activeModalWidget();
}

// The customise sheet is not modal: the user works on the bars meanwhile.
QWidget *CustomizeSheet()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (dynamic_cast<CCustomizeSheet *>(w) && w->isVisible())
            return w;
    return nullptr;
}

// Runs work, which opens a window and waits for it; inspect sees that
// window, as find finds it, and must close it. A window that never opens
// fails the test; one that inspect leaves open is closed after a while so
// that the run goes on.
bool WhileOpen(const std::function<void()> &work, const std::function<void(QWidget &)> &inspect,
               const std::function<QWidget *()> &find = ModalWindow)
{
    bool seen = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *window = find();
        if (window && window->isVisible() && !seen) {
            seen = true;
            inspect(*window);
        } else if (window && clock.elapsed() > 10000) {
            window->close();
        }
    });
    poll.start();
    work();
    poll.stop();
    return seen;
}

QStringList ButtonTexts(QWidget &window)
{
    QStringList texts;
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (button->isVisible() && !button->text().isEmpty())
            texts << plain(button->text());
    return texts;
}

QStringList LabelTexts(QWidget &window)
{
    QStringList texts;
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->isVisible())
            texts << plain(label->text());
    return texts;
}

struct Seen {
    QString promptText;
    QStringList promptButtons;
    QString openTitle;
    QStringList openLabels;
    QStringList openButtons;
};

// The save prompt (cancelled) when the modified document is closed, then
// the open dialog (cancelled).
Seen SavePromptAndOpenDialog(CAppHarness &run)
{
    Seen seen;
    run.Doc()->SetModifiedFlag(true);
    EXPECT_TRUE(WhileOpen([&] { run.Frame()->close(); },
                           [&](QWidget &w) {
                               auto *box = qobject_cast<QMessageBox *>(&w);
                               ASSERT_NE(box, nullptr);
                               seen.promptText = box->text();
                               seen.promptButtons = ButtonTexts(*box);
                               box->escapeButton()->click();
                           }));
    EXPECT_TRUE(run.Frame()->isVisible());  // cancelled
    run.Doc()->SetModifiedFlag(false);
    EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_FILE_OPEN); },
                           [&](QWidget &w) {
                               auto *dialog = qobject_cast<QFileDialog *>(&w);
                               ASSERT_NE(dialog, nullptr);
                               seen.openTitle = dialog->windowTitle();
                               seen.openLabels = LabelTexts(*dialog);
                               seen.openButtons = ButtonTexts(*dialog);
                               dialog->reject();
                           }));
    return seen;
}

QStringList MenuTitles(CMainFrame *frame)
{
    QStringList titles;
    for (QAction *action : frame->findChild<QMenuBar *>()->actions())
        titles << PlainCaption(action->text());
    return titles;
}

} // namespace

TEST(LanguageDialogs, BuiltInResourcesGiveChineseButtonsAndFileDialogs)
{
    CAppHarness run({kFixture});
    ASSERT_TRUE(run.started);
    const Seen seen = SavePromptAndOpenDialog(run);
    EXPECT_EQ(seen.promptText, QStringLiteral("将更改文件保存到 Settings.xml.plist?"));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("是(Y)"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("否(N)"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("取消"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_EQ(seen.openTitle, QStringLiteral("打开"));
    EXPECT_TRUE(seen.openLabels.contains(QStringLiteral("查找范围："))) << qPrintable(seen.openLabels.join('|'));
    EXPECT_TRUE(seen.openButtons.contains(QStringLiteral("打开(O)"))) << qPrintable(seen.openButtons.join('|'));
    EXPECT_TRUE(seen.openButtons.contains(QStringLiteral("取消"))) << qPrintable(seen.openButtons.join('|'));

    // The print preview and the colour dialog.
    QString previewTitle, colourTitle;
    EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_FILE_PRINT_PREVIEW); },
                          [&](QWidget &w) {
                              previewTitle = w.windowTitle();
                              static_cast<QDialog &>(w).reject();
                          }));
    EXPECT_EQ(previewTitle, QStringLiteral("打印预览"));
    EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_STYLE_COLOR); },
                          [&](QWidget &w) {
                              colourTitle = w.windowTitle();
                              static_cast<QDialog &>(w).reject();
                          }));
    EXPECT_EQ(colourTitle, QStringLiteral("选择颜色"));
}

TEST(LanguageDialogs, TheEnglishTranslationMakesMenusDialogsTheSheetAndThePromptEnglish)
{
    CAppHarness run({QStringLiteral("--language"), QStringLiteral("en"), kFixture});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(MenuTitles(run.Frame()),
              (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"), QStringLiteral("Help")}));

    run.Frame()->SendCommand(ID_EDIT_FIND);
    CAppHarness::ProcessEvents();
    CDialog *find = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = dynamic_cast<CDialog *>(w); dialog && dialog->isVisible())
            find = dialog;
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->windowTitle(), QStringLiteral("Find"));
    EXPECT_TRUE(ButtonTexts(*find).contains(QStringLiteral("Find Next")));
    EXPECT_TRUE(ButtonTexts(*find).contains(QStringLiteral("Match case")));
    find->DestroyWindow();

    EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_TOOLS_CUSTOMIZE); },
                           [&](QWidget &w) {
                               auto *sheet = dynamic_cast<CCustomizeSheet *>(&w);
                               ASSERT_NE(sheet, nullptr);
                               EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Customize"));
                               QStringList tabs;
                               if (auto *pages = sheet->findChild<QTabWidget *>())
                                   for (int i = 0; i < pages->count(); ++i)
                                       tabs << pages->tabText(i);
                               EXPECT_EQ(tabs, (QStringList{QStringLiteral("Toolbars"), QStringLiteral("Commands"),
                                                            QStringLiteral("Keyboard"), QStringLiteral("Options")}));
                               auto *buttons = sheet->findChild<QDialogButtonBox *>();
                               ASSERT_NE(buttons, nullptr);
                               EXPECT_EQ(buttons->button(QDialogButtonBox::Close)->text(), QStringLiteral("Close"));
                               buttons->button(QDialogButtonBox::Close)->click();
                           },
                           CustomizeSheet));

    const Seen seen = SavePromptAndOpenDialog(run);
    EXPECT_EQ(seen.promptText, QStringLiteral("Save changes to Settings.xml.plist?"));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("Yes"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("No"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_TRUE(seen.promptButtons.contains(QStringLiteral("Cancel"))) << qPrintable(seen.promptButtons.join('|'));
    EXPECT_EQ(seen.openTitle, QStringLiteral("Open"));
    EXPECT_TRUE(seen.openLabels.contains(QStringLiteral("Look in:"))) << qPrintable(seen.openLabels.join('|'));
}

namespace {

// The language a start speaks, and what the runtime's faults then say.
struct Speaking {
    const char *name;
    QStringList switches;
    QString malformedEndTag, truncatedBinary, cannotHoldInteger, cannotHoldData, noForm, xmlForbids;
};

const Speaking kSpeaking[] = {
    {"built-in Chinese", {},
     QStringLiteral("XML 在第 5 行第 20 列有错误:结束标记格式不正确。"),
     QStringLiteral("二进制属性列表有错误:文件不完整。"),
     QStringLiteral("无法写入文件。\n\n旧式文本格式无法保存 /b/0 处的整数。"),
     QStringLiteral("无法写入文件。\n\nJSON 格式无法保存 /blob 处的数据。"),
     QStringLiteral("这不是属性列表:它以“%%junk%%?”开头,不是任何一种形式(二进制、XML、JSON 或旧式文本)的开头。"),
     QStringLiteral("无法写入文件。\n\nXML 文件无法保存 /k 处的字符串:其中含有 U+0001,XML 1.0 "
                    "在任何形式下都不允许该字符,其他程序会拒绝这个文件。")},
    {"English", {QStringLiteral("--language"), QStringLiteral("en")},
     QStringLiteral("XML error at line 5, column 20: malformed end tag."),
     QStringLiteral("Binary property list error: the file is truncated."),
     QStringLiteral("Can't write to file.\n\nThe old-style text form cannot hold the integer at /b/0."),
     QStringLiteral("Can't write to file.\n\nJSON cannot hold the data at /blob."),
     QStringLiteral("Not a property list: it begins with \"%%junk%%?\", which starts none of its forms (binary, XML, "
                    "JSON or old-style text)."),
     QStringLiteral("Can't write to file.\n\nAn XML file cannot hold the string at /k: it holds U+0001, which XML 1.0 "
                    "allows in no form, so other programs would refuse the file.")},
};

QString WriteFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The text of the message box that work shows; the box is answered with
// its escape button, as a user closing it would.
QString MessageOf(const std::function<void()> &work)
{
    QString text;
    EXPECT_TRUE(WhileOpen(work, [&](QWidget &w) {
        auto *box = qobject_cast<QMessageBox *>(&w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        if (box->escapeButton())
            box->escapeButton()->click();
        else
            box->close();
    }));
    return text;
}

// Opens path, replaces the first `from` in the editor with `to` as one edit
// and saves: the message the save shows.
QString SaveAfterEdit(const Speaking &speaking, const QString &path, const QByteArray &from, const QByteArray &to)
{
    CAppHarness run(speaking.switches + QStringList{path});
    EXPECT_TRUE(run.started);
    if (!run.started)
        return {};
    auto *editor = run.Frame()->findChild<QsciScintillaBase *>();
    EXPECT_NE(editor, nullptr);
    if (!editor)
        return {};
    const QByteArray text = run.ShownText();
    const long at = long(text.indexOf(from));
    EXPECT_GE(at, 0) << text.toStdString();
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, at, at + long(from.size()));
    editor->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, to.constData());
    CAppHarness::ProcessEvents();
    return MessageOf([&] { run.Frame()->SendCommand(ID_FILE_SAVE); });
}

} // namespace

// A damaged file and a value a text form cannot hold, through the real open
// and save: the runtime's faults in the resources' language, with their
// place, and never a choice the user is not offered.
TEST(LanguageDialogs, TheRuntimesFaultsSpeakTheResourcesLanguage)
{
    QTemporaryDir folder;
    const QString broken = WriteFile(folder, QStringLiteral("broken.plist"),
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                     "\t<key>a</key>\n\t<string>b</string></ string>\n</dict>\n</plist>\n");
    const QString binary = WriteFile(folder, QStringLiteral("cut.plist"), QByteArray("bplist00\xd1\x01\x02", 11));
    for (const Speaking &speaking : kSpeaking) {
        SCOPED_TRACE(speaking.name);
        SetTranslation(nullptr);  // as a new process starts
        // The damaged XML text is offered for repair; the escape button
        // declines, which ends the start.
        const QString repair = MessageOf([&] { CAppHarness run(speaking.switches + QStringList{broken}); });
        EXPECT_TRUE(repair.startsWith(speaking.malformedEndTag + QStringLiteral("\n\n"))) << repair.toStdString();
        EXPECT_EQ(MessageOf([&] { CAppHarness run(speaking.switches + QStringList{binary}); }), speaking.truncatedBinary);

        const QString oldStyle = WriteFile(folder, QStringLiteral("old.txt"), "{ b = ( x ); }\n");
        EXPECT_EQ(SaveAfterEdit(speaking, oldStyle, "<string>x</string>", "<integer>1</integer>"),
                  speaking.cannotHoldInteger);
        const QString json = WriteFile(folder, QStringLiteral("list.json"), "{\"blob\": \"x\"}\n");
        const QString dataSaved = SaveAfterEdit(speaking, json, "<string>x</string>", "<data>AAEC</data>");
        EXPECT_EQ(dataSaved, speaking.cannotHoldData) << dataSaved.toStdString();
        // Writing dates and data as strings is no choice the save offers.
        EXPECT_FALSE(dataSaved.contains(QStringLiteral("unless"))) << dataSaved.toStdString();

        // Bytes that start no form, and a string an XML file cannot hold.
        const QString junk = WriteFile(folder, QStringLiteral("junk.plist"), "%%junk%%\n");
        const QString junkOpened = MessageOf([&] { CAppHarness run(speaking.switches + QStringList{junk}); });
        EXPECT_EQ(junkOpened, speaking.noForm) << junkOpened.toStdString();
        const QString xml = WriteFile(folder, QStringLiteral("list.plist"),
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                      "<dict>\n\t<key>k</key>\n\t<string>x</string>\n</dict>\n</plist>\n");
        const QString forbidden = SaveAfterEdit(speaking, xml, "<string>x</string>", "<string>a&#1;b</string>");
        EXPECT_EQ(forbidden, speaking.xmlForbids) << forbidden.toStdString();
    }
}

// Under LANG=C.UTF-8 (as this test runs) the file dialog still speaks the
// resources' language: its words, its sizes and its dates.
TEST(LanguageDialogs, TheFileDialogsSizesDatesAndWordsFollowTheResources)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    WriteFile(folder, QStringLiteral("a.plist"), QByteArray(750, ' '));
    const QDateTime modified = QFileInfo(folder.filePath(QStringLiteral("a.plist"))).lastModified();
    struct Case {
        const char *name;
        QStringList switches;
        QLocale locale;
        QString folderWord, size;
    } cases[] = {
        {"built-in Chinese", {}, QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("文件夹"),
         QStringLiteral("750 字节")},
        {"English", {QStringLiteral("--language"), QStringLiteral("en")}, QLocale(QLocale::English, QLocale::UnitedStates),
         QStringLiteral("Folder"), QStringLiteral("750 bytes")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetTranslation(nullptr);  // as a new process starts
        CAppHarness run(c.switches + QStringList{kFixture});
        ASSERT_TRUE(run.started);
        EXPECT_EQ(QLocale().name(), c.locale.name());
        QStringList sub, file;
        bool wide = false;
        EXPECT_TRUE(WhileOpen([&] { run.Frame()->SendCommand(ID_FILE_OPEN); },
                               [&](QWidget &w) {
                                   auto *dialog = qobject_cast<QFileDialog *>(&w);
                                   ASSERT_NE(dialog, nullptr);
                                   dialog->setNameFilter(QStringLiteral("*"));
                                   dialog->setViewMode(QFileDialog::Detail);
                                   dialog->setDirectory(folder.path());
                                   QTreeView *view = nullptr;
                                   for (QTreeView *each : dialog->findChildren<QTreeView *>())
                                       if (each->isVisible())
                                           view = each;
                                   ASSERT_NE(view, nullptr);
                                   QElapsedTimer clock;
                                   clock.start();
                                   auto rows = [&] {
                                       QStringList names;
                                       const QModelIndex root = view->rootIndex();
                                       for (int r = 0; r < view->model()->rowCount(root); ++r)
                                           names << view->model()->index(r, 0, root).data().toString();
                                       return names;
                                   };
                                   while (rows().size() < 2 && clock.elapsed() < 5000)
                                       QApplication::processEvents(QEventLoop::AllEvents, 50);
                                   const QModelIndex root = view->rootIndex();
                                   for (int r = 0; r < view->model()->rowCount(root); ++r) {
                                       QStringList &row = view->model()->index(r, 0, root).data().toString() ==
                                                                  QLatin1String("sub") ? sub : file;
                                       for (int column = 0; column < 4; ++column)
                                           row << view->model()->index(r, column, root).data().toString();
                                   }
                                   // The size is shown whole, not cut to "750…tes".
                                   wide = file.size() == 4 && view->header()->sectionSize(1) >
                                           view->fontMetrics().horizontalAdvance(file[1]);
                                   dialog->reject();
                               }));
        ASSERT_EQ(sub.size(), 4);
        ASSERT_EQ(file.size(), 4);
        EXPECT_EQ(sub[2], c.folderWord);
        EXPECT_EQ(file[1], c.size);
        EXPECT_EQ(file[3], c.locale.toString(modified, QLocale::ShortFormat));
        EXPECT_TRUE(wide) << file[1].toStdString();
    }
}
