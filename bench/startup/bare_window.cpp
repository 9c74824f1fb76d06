// The peer of the program's start-up: a bare Qt main window of the same
// size with the program's four menu titles and an editor holding the same
// file's text, as little as a Qt editor window can be. The editor is Qt's
// plain text editor, or with --component the editing component the program
// is built on, bare (its own defaults, no lexer).
//
//   bare_window [--component] FILE WIDTHxHEIGHT
#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const bool component = argc > 1 && std::strcmp(argv[1], "--component") == 0;
    const int first = component ? 2 : 1;
    int width = 0, height = 0;
    if (argc != first + 2 || std::sscanf(argv[first + 1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: bare_window [--component] FILE WIDTHxHEIGHT\n");
        return 2;
    }
    QMainWindow window;
    // The program's own titles: a Chinese window loads a CJK font whoever
    // draws it.
    for (const char *title : {"文件(&F)", "编辑(&E)", "查看(&V)", "帮助(&H)"}) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromUtf8(title));
        menu->addAction(QStringLiteral("打开(&O)..."));
        menu->addAction(QStringLiteral("退出(&X)"));
    }
    QFile file(QString::fromLocal8Bit(argv[first]));
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (component) {
        auto *editor = new QsciScintillaBase(&window);
        editor->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
        editor->SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.constData());
        window.setCentralWidget(editor);
    } else {
        auto *editor = new QPlainTextEdit(&window);
        editor->setPlainText(QString::fromUtf8(text));
        window.setCentralWidget(editor);
    }
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
