// The peer of the program's start-up: a bare Qt main window of the same
// size with a menu bar of four menus and a plain text editor holding the
// same file's text, as little as a Qt editor window can be.
//
//   bare_window FILE WIDTHxHEIGHT
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int width = 0, height = 0;
    if (argc != 3 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: bare_window FILE WIDTHxHEIGHT\n");
        return 2;
    }
    QMainWindow window;
    for (const char *title : {"File", "Edit", "View", "Help"}) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QStringLiteral("Open..."));
        menu->addAction(QStringLiteral("Exit"));
    }
    auto *editor = new QPlainTextEdit(&window);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (file.open(QIODevice::ReadOnly))
        editor->setPlainText(QString::fromUtf8(file.readAll()));
    window.setCentralWidget(editor);
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
