#pragma once
// A static control that is a link: a picture or a text the user clicks to
// open a web address. Who opens it is the owner's choice (the frame sends
// it through its own OpenUrl); without one the address goes to the
// desktop through the user prompt.
#include <QLabel>
#include <functional>

class CHyperLink : public QLabel {
public:
    explicit CHyperLink(QWidget *parent = nullptr);

    void SetURL(const QString &url);
    QString GetURL() const { return m_strUrl; }
    void SetOpener(std::function<void(const QString &)> opener);
    // Opens the address, as a click does.
    void Open();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_strUrl;
    std::function<void(const QString &)> m_opener;
    bool m_bPressed = false;
};
