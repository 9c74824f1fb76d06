// The English translation that ships with the program covers the built-in
// file: every string, menu and dialog by number, each text with the same
// format specifiers, mnemonics, shortcut texts and line structure, and
// dialogs whose controls hold their texts in the dialog's font.
#include "Dialog.h"
#include "ResourceManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Loaded once, on first use, and shared by the tests that only read it. A load error is recorded
// with ADD_FAILURE because the fatal macros cannot be used in a lambda that returns a value.
const CResourceManager &English()
{
    static const CResourceManager english = [] {
        CResourceManager r;
        QString error;
        if (!r.LoadFile(QStringLiteral(QUORVEL_ENGLISH_FILE), &error))
            ADD_FAILURE() << "the English file does not read: " << qPrintable(error);
        return r;
    }();
    return english;
}

// What must survive translation in one text: printf and Qt placeholders,
// the mnemonic marks, the shortcut text after a tab, and the line breaks
// that separate a prompt from its tooltip or the document string's fields.
struct TextShape {
    QStringList specifiers;
    int mnemonics = 0;
    QString shortcut;
    int lineBreaks = 0;

    // Compares all four members, so a field added here takes part in the comparison by itself;
    // describe has to be extended by hand.
    bool operator==(const TextShape &) const = default;
};

// Reduces a text to the parts a translation must keep. For example, "&Open %s\tCtrl+O" gives the
// specifier %s, one mnemonic, the shortcut Ctrl+O and no line breaks.
TextShape shapeOf(const QString &text)
{
    // The %% alternative comes first so that an escaped percent sign is taken whole. In "%%d" the
    // match is %%, and the d is plain text.
    static const QRegularExpression specifier(
        QStringLiteral("%(?:%|\\d+|[-+ #0]*\\d*(?:\\.\\d+)?(?:hh|h|ll|l|I64)?[diouxXeEfgGcsSp])"));
    TextShape shape;
    for (auto it = specifier.globalMatch(text); it.hasNext();)
        shape.specifiers << it.next().captured();
    // Sorting lets a translation change the word order: "%1 of %2" and "%2: %1" compare equal,
    // while a dropped or repeated placeholder still shows.
    std::sort(shape.specifiers.begin(), shape.specifiers.end());
    QString marks = text;
    // A doubled ampersand displays as one and marks no mnemonic, so the pairs have to go before
    // counting: "Cut && &Paste" has one mark, not three.
    marks.remove(QStringLiteral("&&"));
    shape.mnemonics = int(marks.count(QLatin1Char('&')));
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    shape.shortcut = tab < 0 ? QString() : text.mid(tab + 1);
    shape.lineBreaks = int(text.count(QLatin1Char('\n')));
    return shape;
}

std::string describe(const TextShape &s)
{
    // Put together piece by piece: the specifiers themselves look like
    // placeholders to QString::arg.
    return "{specifiers [" + s.specifiers.join(QLatin1Char(' ')).toStdString() + "], " +
           std::to_string(s.mnemonics) + " mnemonic(s), shortcut \"" + s.shortcut.toStdString() + "\", " +
           std::to_string(s.lineBreaks) + " line break(s)}";
}

// Reports a difference without ending the caller, so one run can list many mismatches.
void expectSameShape(const QString &builtin, const QString &english, const std::string &where)
{
    const TextShape want = shapeOf(builtin);
    const TextShape got = shapeOf(english);
    EXPECT_TRUE(want == got) << where << ": built-in " << describe(want) << ", English " << describe(got) << " in \""
                             << english.toStdString() << "\"";
}

// Walks two menus side by side: the same entries in the same order.
void expectSameMenu(const CMenuEntry &builtin, const CMenuEntry &english, const std::string &where)
{
    // The loop indexes both lists with the same i, so the sizes must match. A fatal failure leaves
    // only this call, and the caller goes on with its next entry.
    ASSERT_EQ(builtin.items.size(), english.items.size()) << where;
    for (size_t i = 0; i < builtin.items.size(); ++i) {
        const CMenuEntry &b = builtin.items[i];
        const CMenuEntry &e = english.items[i];
        // Builds a path from the built-in captions, such as "menu 5 > &File > &Open", which grows
        // with each level of recursion.
        const std::string at = where + " > " + (b.separator ? std::string("separator") : b.caption.toStdString());
        EXPECT_EQ(b.separator, e.separator) << at;
        EXPECT_EQ(b.popup, e.popup) << at;
        EXPECT_EQ(b.id, e.id) << at;
        // A separator has no caption or submenu worth comparing.
        if (b.separator)
            continue;
        EXPECT_FALSE(e.caption.isEmpty()) << at;
        expectSameShape(b.caption, e.caption, at);
        // Goes deeper only when both sides are popups; a mismatch has already been reported above.
        if (b.popup && e.popup)
            expectSameMenu(b, e, at);
    }
}

// Turns a caption into the text as displayed. The \x01 holds the place of each escaped ampersand
// while the mnemonic marks are removed: "Save && &Exit" becomes "Save & Exit".
QString plain(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The room a control's text needs beside the text itself, as the style
// draws it.
int textRoom(const QWidget &widget)
{
    // The metrics come from the widget's own style, so the result follows the style the tests run
    // under. Kinds not listed here, such as labels, need no extra room.
    const QStyle *style = widget.style();
    if (qobject_cast<const QCheckBox *>(&widget))
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &widget) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &widget);
    if (qobject_cast<const QRadioButton *>(&widget))
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &widget) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &widget);
    if (qobject_cast<const QPushButton *>(&widget))
        return style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
    if (qobject_cast<const QGroupBox *>(&widget))
        return 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget) + 8;
    return 0;
}

// The controls of a built dialog whose text does not fit, one line each.
QStringList clippedControls(const CDialog &dialog, const CDialogTemplate &tmpl)
{
    QStringList clipped;
    // One font serves all the controls: the texts are measured in the dialog's font, not in each
    // widget's.
    const QFontMetrics metrics(dialog.font());
    for (const CDialogControl &ctl : tmpl.controls) {
        if (ctl.caption.isEmpty())
            continue;
        // Picture statics name their image by number; there is no text.
        if (ctl.className.compare(QLatin1String("STATIC"), Qt::CaseInsensitive) == 0 &&
            ((ctl.style & 0x1F) == 0x0E || (ctl.style & 0x1F) == 0x03))
            continue;
        // The widget is looked up by its text, ampersands included, among the dialog's direct
        // children. Other kinds of widget yield an empty string, which cannot match because empty
        // captions were skipped above.
        const QWidget *widget = nullptr;
        for (const QWidget *child : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const auto *label = qobject_cast<const QLabel *>(child);
            const auto *button = qobject_cast<const QAbstractButton *>(child);
            const auto *box = qobject_cast<const QGroupBox *>(child);
            const QString text = label ? label->text() : button ? button->text() : box ? box->title() : QString();
            // isHidden is true only for a widget that was itself hidden, so the check works even
            // when the dialog is not on screen; isVisible would then be false for every child.
            if (text == ctl.caption && !child->isHidden()) {
                widget = child;
                break;
            }
        }
        if (!widget) {
            clipped << QStringLiteral("\"%1\": no visible control shows it").arg(ctl.caption);
            continue;
        }
        // A text 60 pixels wide with 20 of room needs 80, and a control exactly 80 wide passes.
        // The height is checked for one line of text.
        const int needed = metrics.horizontalAdvance(plain(ctl.caption)) + textRoom(*widget);
        if (needed > widget->width() || metrics.height() > widget->height())
            clipped << QStringLiteral("\"%1\": needs %2x%3 pixels, has %4x%5")
                           .arg(ctl.caption)
                           .arg(needed)
                           .arg(metrics.height())
                           .arg(widget->width())
                           .arg(widget->height());
    }
    return clipped;
}

} // namespace

TEST(TranslationCoverage, TheEnglishFileIsEnglish)
{
    // 0x409 is the Windows language identifier for English (United States).
    EXPECT_EQ(English().LangId(), 0x409u);
    EXPECT_FALSE(English().Strings().empty());
}

// Two strings of one number in a file: the reader keeps one of them and the
// other text is never shown, whichever place asks for it.
TEST(TranslationCoverage, NoFileGivesANumberToTwoStrings)
{
    for (const char *path : {QUORVEL_BUILTIN_FILE, QUORVEL_ENGLISH_FILE}) {
        QFile file(QString::fromUtf8(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        std::map<QString, int> seen;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("string"))
                ++seen[xml.attributes().value(QLatin1String("id")).toString()];
        ASSERT_FALSE(xml.hasError()) << path << ": " << qPrintable(xml.errorString());
        ASSERT_FALSE(seen.empty()) << path;
        for (const auto &[id, count] : seen)
            EXPECT_EQ(count, 1) << path << ": string " << qPrintable(id);
    }
}

TEST(TranslationCoverage, EveryStringIsThereWithTheSameShape)
{
    // The built-in table decides what is required; entries that exist only in the English file are
    // not looked at.
    for (const auto &[id, text] : BuiltinResources().Strings()) {
        const QString *english = English().FindString(id);
        if (!english) {
            ADD_FAILURE() << "string " << id << " (\"" << text.toStdString() << "\") is missing";
            continue;
        }
        // An empty translation is accepted only where the built-in text is empty too.
        EXPECT_FALSE(english->isEmpty() && !text.isEmpty()) << "string " << id << " is empty";
        expectSameShape(text, *english, "string " + std::to_string(id));
    }
}

TEST(TranslationCoverage, EveryMenuIsThereEntryForEntry)
{
    for (const auto &[id, menu] : BuiltinResources().Menus()) {
        const CMenuEntry *english = English().FindMenu(id);
        if (!english) {
            ADD_FAILURE() << "menu " << id << " is missing";
            continue;
        }
        // A size mismatch inside ends the comparison of that menu level only, so the remaining
        // menus are still checked.
        expectSameMenu(menu, *english, "menu " + std::to_string(id));
    }
}

// Controls are matched by position, so the English file must keep their order as well as their
// ids, classes and styles. Class names are compared without regard to case.
TEST(TranslationCoverage, EveryDialogIsThereWithTheSameControls)
{
    for (const auto &[id, dialog] : BuiltinResources().Dialogs()) {
        const CDialogTemplate *english = English().FindDialog(id);
        if (!english) {
            ADD_FAILURE() << "dialog " << id << " is missing";
            continue;
        }
        const std::string where = "dialog " + std::to_string(id);
        EXPECT_FALSE(english->caption.isEmpty()) << where;
        EXPECT_EQ(english->style, dialog.style) << where;
        // Fatal, because the loop below indexes both lists. It stands in the test body, so unlike
        // in expectSameMenu it ends the whole test, and later dialogs are not reached.
        ASSERT_EQ(english->controls.size(), dialog.controls.size()) << where;
        for (size_t i = 0; i < dialog.controls.size(); ++i) {
            const CDialogControl &b = dialog.controls[i];
            const CDialogControl &e = english->controls[i];
            const std::string at = where + " control " + std::to_string(i) + " (" + b.caption.toStdString() + ")";
            EXPECT_EQ(e.id, b.id) << at;
            EXPECT_EQ(e.className.toUpper(), b.className.toUpper()) << at;
            EXPECT_EQ(e.style, b.style) << at;
            // A control either has a caption in both files or in neither.
            EXPECT_EQ(e.caption.isEmpty(), b.caption.isEmpty()) << at;
            expectSameShape(b.caption, e.caption, at);
        }
    }
}

// Both files, so that a layout the English file copies from the built-in
// one is known to be sound in the first place.
TEST(TranslationCoverage, DialogControlsHoldTheirTextsInTheDialogsFont)
{
    // A null resources pointer stands for the built-in file.
    struct File {
        const char *name;
        const CResourceManager *resources;
    };
    CResourceManager english;
    ASSERT_TRUE(english.LoadFile(QStringLiteral(QUORVEL_ENGLISH_FILE)));
    const File files[] = {{"built-in", nullptr}, {"English", &english}};
    for (const File &file : files) {
        // SetTranslation is given a copy of its own, so the local english stays whole and the
        // templates read from it below do not depend on what is installed. Null means that no
        // translation is in place.
        SetTranslation(file.resources ? std::make_unique<CResourceManager>(*file.resources) : nullptr);
        const CResourceManager &resources = file.resources ? *file.resources : BuiltinResources();
        for (const auto &[id, tmpl] : resources.Dialogs()) {
            CDialog dialog(id);
            ASSERT_TRUE(dialog.Create(id)) << file.name << " dialog " << id;
            // The file's own template was used, not a fallback.
            EXPECT_EQ(dialog.windowTitle(), tmpl.caption) << file.name << " dialog " << id;
            const QStringList clipped = clippedControls(dialog, tmpl);
            EXPECT_TRUE(clipped.isEmpty()) << file.name << " dialog " << id << ":\n  "
                                           << qPrintable(clipped.join(QStringLiteral("\n  ")));
            // Each window is torn down before the next dialog is built.
            dialog.DestroyWindow();
        }
    }
    // The translation is global to the process, so it is removed again for tests that run later.
    SetTranslation(nullptr);
}
