// Files dropped on the text area open like files dropped anywhere on the
// window; a text dropped there is still the editor's text drop.
#include "../views/ViewFixture.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {
class DropTest : public ViewTest {
protected:
    // Drags data over the editor's text and lets go at pos.
    bool DropOnText(QMimeData &data, QPoint pos)
    {
        QWidget *target = Editor()->viewport();
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        Settle();
        return drop.isAccepted();
    }
};
} // namespace

TEST_F(DropTest, AFileDroppedOnTheTextOpens)
{
    Open(QStringLiteral("Settings.xml.plist"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(FixturePath(QStringLiteral("Settings.binary.plist")))});
    // File managers offer the path as text as well; it must not be typed in.
    data.setText(FixturePath(QStringLiteral("Settings.binary.plist")));
    EXPECT_TRUE(DropOnText(data, QPoint(40, 20)));
    EXPECT_EQ(run->Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.binary.plist")));
    EXPECT_EQ(run->Doc()->m_nFormat, 200);
    EXPECT_EQ(run->Frame()->windowTitle(), QStringLiteral("Settings.binary.plist - Quorvel 1.0.2"));
    EXPECT_FALSE(Text().contains("Settings.binary.plist"));
    // The dropped file is what shows: the runtime's text of its list.
    EXPECT_EQ(Text(), CAppHarness::RuntimeXmlText(FixturePath(QStringLiteral("Settings.binary.plist"))));
    EXPECT_FALSE(run->Doc()->IsModified());
}

TEST_F(DropTest, AFileDroppedOnAModifiedDocumentAsksToSaveFirst)
{
    Open(QStringLiteral("Settings.xml.plist"));
    Type(QStringLiteral("x"));
    ASSERT_TRUE(run->Doc()->IsModified());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(FixturePath(QStringLiteral("Settings.binary.plist")))});
    prompt.answers.push_back(IDCANCEL);
    DropOnText(data, QPoint(40, 20));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(run->Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.xml.plist")));
    EXPECT_TRUE(Text().contains("x"));
}

TEST_F(DropTest, ADroppedTextIsInsertedWhereItIsDropped)
{
    Open(QStringLiteral("Settings.xml.plist"));
    const QByteArray before = Text();
    QMimeData data;
    data.setText(QStringLiteral("<!--dropped-->"));
    data.setUrls({QUrl(QStringLiteral("https://example.com/not-a-file"))});
    const long at = Text().indexOf("<dict>");
    const QPoint pos(int(Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, at)),
                     int(Send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, at)) + 2);
    EXPECT_TRUE(DropOnText(data, pos));
    EXPECT_EQ(run->Doc()->GetPathName(), FixturePath(QStringLiteral("Settings.xml.plist")));
    EXPECT_TRUE(run->Doc()->IsModified());
    QByteArray expected = before;
    expected.insert(at, "<!--dropped-->");
    EXPECT_EQ(Text(), expected);
}
