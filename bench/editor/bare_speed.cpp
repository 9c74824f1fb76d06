// The peer of editor_speed: a bare editing component with the component's
// XML lexer and the same text, and nothing listening to its changes (the
// modification event mask is 0 before the text goes in). It goes through
// the same keys and jumps as the program's editor, in a window of the same
// size, so the two figures differ only by what the program adds.
//
// Qt asks every widget it shows for its accessibility interface, whether an
// assistive client listens or not, and the component's own interface then
// counts the characters from the top of the text at every caret move. That
// count is the binding's, not the component's, and the program must avoid
// it too; the peer gets the plain interface of any widget instead, so it
// shows what the component itself costs.
//
//   bare_speed MODE FILE REPEAT [WIDTHxHEIGHT]     (see SpeedRun.h; no save)
#include "EditorProbe.h"
#include "SpeedRun.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessibleWidget>
#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

QAccessibleInterface *plainAccessible(const QString &, QObject *object)
{
    if (auto *editor = qobject_cast<QsciScintillaBase *>(object))
        return new QAccessibleWidget(editor, QAccessible::EditableText);
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const SpeedArguments arguments = ParseSpeedArguments(argc, argv);
    if (!arguments.valid || arguments.mode == Mode::Save) {
        std::fprintf(stderr, "usage: bare_speed %s [WIDTHxHEIGHT] (not save)\n", SpeedUsage());
        return 2;
    }
    int width = 1000, height = 600;
    if (argc > 4 && std::sscanf(argv[4], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "bad size %s\n", argv[4]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    using Sci = QsciScintillaBase;
    Sci editor;
    // After the component's own factory, which its first instance
    // installs: the factory installed last is asked first.
    QAccessible::installFactory(plainAccessible);
    editor.resize(width, height);
    editor.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    editor.SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
    editor.SendScintilla(Sci::SCI_SETLEXER, static_cast<unsigned long>(Sci::SCLEX_XML));
    // Folding only where it is measured: it costs the lexer time.
    if (arguments.mode == Mode::Fold) {
        editor.SendScintilla(Sci::SCI_SETPROPERTY, "fold", "1");
        editor.SendScintilla(Sci::SCI_SETPROPERTY, "fold.html", "1");
    }
    editor.show();
    editor.activateWindow();
    editor.setFocus(Qt::OtherFocusReason);
    CEditorProbe probe(&editor);
    probe.Settle();

    bool loaded = false;
    const double openSeconds = probe.Time([&] {
        QFile file(arguments.file);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = file.readAll();
        // A loaded file is not an edit to undo.
        editor.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
        editor.SendScintilla(Sci::SCI_SETTEXT, text.constData());
        editor.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
        editor.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        loaded = !text.isEmpty();
    });
    if (!loaded) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments.file));
        return 1;
    }
    PrintOpen(probe, openSeconds);
    PrintCheck("focus", QApplication::focusWidget() == &editor ? "ok" : "the editor does not have the focus");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&editor);
    PrintCheck("plain_accessible", accessible && !accessible->textInterface() ? "ok" : "the component's own interface is in use");

    if (arguments.mode == Mode::Fold) {
        MeasureFolds(
            probe, [&] { return probe.Time([&] { editor.SendScintilla(Sci::SCI_FOLDALL, 0UL); }); },
            [&] { return probe.Time([&] { editor.SendScintilla(Sci::SCI_FOLDALL, 1UL); }); });
        return 0;
    }
    MeasureJumps(probe, arguments.mode, arguments.repeat);
    if (arguments.mode == Mode::All)
        MeasureKeys(probe, arguments.repeat);
    PrintValue("event_loop_overruns", probe.Overruns());
    return 0;
}
