#pragma once
// The framework's window base. On this platform a window is a QWidget; the
// class exists so the system's window classes keep their familiar base.
#include <QWidget>

class CWnd : public QWidget {
public:
    explicit CWnd(QWidget *parent = nullptr) : QWidget(parent) {}
};
