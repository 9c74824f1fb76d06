// Mouse input through a real window that offers its events to the markup
// context first, the way the XML view does: cursor, tooltip and clicks.
#include "BannerMarkup.h"
#include "MarkupTreeHelpers.h"

#include "MarkupContext.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
// A window that hands each event to its markup context before its own handling, so the tests can
// see which side took it. setBanner parses and lays out the markup, and the helpers turn the
// resulting rectangles into points to aim at. The tests send mouse events to those points. They
// reach event(), then OnWndMsg, and from there either the Click handler that the fixture
// registered or the window's own press counter.
class BannerWindow : public QWidget, public CMarkupContext {
public:
    BannerWindow()
    {
        // Set before the banner, because the layout takes its width and height from the window.
        resize(600, 300);
        // Without tracking, QApplication does not pass a widget the moves made with no button
        // down, and the cursor tests rely on those.
        setMouseTracking(true);
        setBanner(bannerMarkup());
    }

    void setBanner(const QString &markup)
    {
        // The old tree is destroyed here, so element pointers fetched earlier are no longer valid
        // and link() must be called again.
        m_pBanner = Parse(markup);
        // Measuring has to come before arranging, and both before a test asks for a rectangle.
        m_pBanner->Measure(size());
        m_pBanner->Arrange(rect());
    }

    CMarkupUIElement *banner() const { return m_pBanner.get(); }
    CMarkupHyperlink *link(int index) const { return hyperlinksOf(m_pBanner.get()).at(size_t(index)); }
    // Aims at the first rectangle of the link, so the link must have been laid out. The at() calls
    // throw if it has none or if the index is too large.
    QPoint centreOf(int index) const { return link(index)->GetRects().at(0).center().toPoint(); }
    // A point on the heading's text, away from any link.
    QPoint onHeading() const
    {
        // The heading is the first text block in the tree, hence index 0.
        return static_cast<CMarkupUIElement *>(elementsOfType(m_pBanner.get(), CMarkupType::TextBlock)[0])
            ->GetBounds().center().toPoint();
    }

    // Counts the presses that the context left to the window.
    int m_nOwnPresses = 0;

protected:
    bool event(QEvent *event) override
    {
        // The banner is empty until setBanner has run, and events before that go to QWidget alone.
        // A true result from OnWndMsg ends the event here, so mousePressEvent is not called for
        // it.
        if (m_pBanner && OnWndMsg(this, event, m_pBanner.get()))
            return true;
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent *) override { ++m_nOwnPresses; }

private:
    std::unique_ptr<CMarkupUIElement> m_pBanner;
};

// One recorded click. The tag is stored when the click happens, while sender points into the
// banner and is good just until that is replaced.
struct Click {
    CMarkupElement *sender;
    QString tag;
};

void send(QWidget *window, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt reports the buttons still down after the event, so a release no longer includes its own
    // button, and a plain move has none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), QPointF(window->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

void move(QWidget *window, QPoint pos) { send(window, QEvent::MouseMove, pos); }

void click(QWidget *window, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    send(window, QEvent::MouseButtonPress, pos, button);
    send(window, QEvent::MouseButtonRelease, pos, button);
}

// Records each click and marks it as handled. This handler is registered before those a test adds,
// so it is asked first.
class MarkupInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        window.AddHandler(CMarkupRoutedEvent::Click, [this](CMarkupElement *sender, CMarkupRoutedEventArgs *args) {
            clicks.push_back({sender, sender->GetTag()});
            EXPECT_EQ(args->GetSource(), sender);
            args->SetHandled();
        });
    }

    BannerWindow window;
    std::vector<Click> clicks;
};

TEST_F(MarkupInput, HandCursorOverLinksOnly)
{
    move(&window, window.centreOf(0));
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);
    move(&window, window.onHeading());
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);

    move(&window, window.centreOf(1));
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);
    // When the pointer leaves the window no further move comes, so the cursor has to be reset by
    // the leave event itself.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);

    // Just past the end of the link's text is no longer the link.
    const QRectF rect = window.link(0)->GetRects().at(0);
    move(&window, QPoint(int(rect.right()) + 3, int(rect.center().y())));
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MarkupInput, WindowGetsItsOwnCursorBack)
{
    // A cursor other than the arrow shows that the window's own cursor is restored, and not just a
    // default set.
    window.setCursor(Qt::IBeamCursor);
    move(&window, window.centreOf(0));
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);
    move(&window, window.onHeading());
    EXPECT_EQ(window.cursor().shape(), Qt::IBeamCursor);
}

TEST_F(MarkupInput, ClickOnALinkRaisesOneClickWithItsTag)
{
    const char *tags[] = {"http://www.example.com/", "http://blog.example.com/"};
    for (int i = 0; i < 2; ++i) {
        // Emptied for each link, so a size of 1 means one click for this link alone.
        clicks.clear();
        click(&window, window.centreOf(i));
        ASSERT_EQ(clicks.size(), 1u) << "link " << i;
        EXPECT_EQ(clicks[0].sender, window.link(i));
        EXPECT_EQ(clicks[0].sender->GetType(), CMarkupType::Hyperlink);
        EXPECT_EQ(clicks[0].tag, QString::fromLatin1(tags[i]));
    }
    // The link took the press; the window's own handling never saw it.
    EXPECT_EQ(window.m_nOwnPresses, 0);
}

TEST_F(MarkupInput, GesturesThatAreNotAClickOnALink)
{
    // Elsewhere in the banner, and outside it.
    click(&window, window.onHeading());
    // This point is near the corner of the window, away from the links.
    click(&window, QPoint(2, 2));
    // Pressed on one link, released on the other or off any link.
    send(&window, QEvent::MouseButtonPress, window.centreOf(0));
    send(&window, QEvent::MouseButtonRelease, window.centreOf(1));
    send(&window, QEvent::MouseButtonPress, window.centreOf(0));
    send(&window, QEvent::MouseButtonRelease, window.onHeading());
    // Pressed off a link, released on it.
    send(&window, QEvent::MouseButtonPress, window.onHeading());
    send(&window, QEvent::MouseButtonRelease, window.centreOf(0));
    // Other buttons.
    click(&window, window.centreOf(0), Qt::RightButton);
    click(&window, window.centreOf(0), Qt::MiddleButton);
    EXPECT_TRUE(clicks.empty());
    // They are the heading click, the corner click, the press on the heading that was released on
    // a link, the right button and the middle button.
    EXPECT_EQ(window.m_nOwnPresses, 5); // the presses not on a link reach the window
}

TEST_F(MarkupInput, DoubleClickOpensOnce)
{
    const QPoint at = window.centreOf(0);
    send(&window, QEvent::MouseButtonPress, at);
    send(&window, QEvent::MouseButtonRelease, at);
    // Qt sends a double-click as press, release, double-click, release, with no second press
    // event, so the last release has no press to complete.
    send(&window, QEvent::MouseButtonDblClick, at);
    send(&window, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(MarkupInput, HiddenRootTakesNoInput)
{
    // The banner is not laid out again, so the link keeps its rectangle and the pointer still aims
    // at the right place.
    window.banner()->SetVisibility(CMarkupVisibility::Hidden);
    move(&window, window.centreOf(0));
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    click(&window, window.centreOf(0));
    EXPECT_TRUE(clicks.empty());
    // With the root hidden, the press that a link would have taken goes to the window.
    EXPECT_EQ(window.m_nOwnPresses, 1);

    // Hiding it while the hand is showing gives the arrow back on the next move.
    window.banner()->SetVisibility(CMarkupVisibility::Visible);
    move(&window, window.centreOf(0));
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);
    window.banner()->SetVisibility(CMarkupVisibility::Hidden);
    move(&window, window.centreOf(0));
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MarkupInput, HiddenLinkInsideAVisibleRootTakesNoInput)
{
    // A hidden block is still laid out, so its link has a place to aim at.
    window.setBanner(QStringLiteral(
        "<StackPanel>"
        "<TextBlock Visibility='Hidden'><Hyperlink Tag='http://hidden.example.com/'>hidden link</Hyperlink></TextBlock>"
        "<TextBlock><Hyperlink Tag='http://shown.example.com/'>shown link</Hyperlink></TextBlock>"
        "</StackPanel>"));
    move(&window, window.centreOf(0));
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    // Link 0 is the hidden one and link 1 the shown one. The single click recorded must come from
    // the second.
    click(&window, window.centreOf(0));
    click(&window, window.centreOf(1));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].tag, "http://shown.example.com/");
}

TEST_F(MarkupInput, ReplacedBannerDropsAPendingPress)
{
    // Worked out before the banner is replaced but still right afterwards, since the same markup
    // in the same window size gives the same layout.
    const QPoint at = window.centreOf(0);
    send(&window, QEvent::MouseButtonPress, at);
    // The link that was pressed is destroyed here, so the release must not be matched with its
    // counterpart in the new tree.
    window.setBanner(bannerMarkup());
    send(&window, QEvent::MouseButtonRelease, at);
    EXPECT_TRUE(clicks.empty());
    click(&window, at);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].sender, window.link(0));
}

TEST_F(MarkupInput, HandledEventStopsLaterHandlers)
{
    int later = 0;
    // Added after the fixture's handler, which marks the event as handled, so this one must never
    // run.
    window.AddHandler(CMarkupRoutedEvent::Click, [&](CMarkupElement *, CMarkupRoutedEventArgs *) { ++later; });
    click(&window, window.centreOf(0));
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(later, 0);

    // A context whose first handler leaves the event unhandled passes it on.
    CMarkupContext context;
    std::vector<int> order;
    context.AddHandler(CMarkupRoutedEvent::Click, [&](CMarkupElement *, CMarkupRoutedEventArgs *) { order.push_back(1); });
    // Handlers run in the order they were added. The first leaves the event open, this one closes
    // it, and the third is then skipped, which gives 1, 2.
    context.AddHandler(CMarkupRoutedEvent::Click, [&](CMarkupElement *, CMarkupRoutedEventArgs *args) {
        order.push_back(2);
        args->SetHandled();
    });
    context.AddHandler(CMarkupRoutedEvent::Click, [&](CMarkupElement *, CMarkupRoutedEventArgs *) { order.push_back(3); });
    CMarkupRoutedEventArgs args(CMarkupRoutedEvent::Click, window.link(0));
    // Raised directly, without mouse input. The separate context holds none of the window's
    // handlers, so clicks does not grow.
    context.RaiseEvent(window.link(0), &args);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(args.IsHandled());
}

TEST_F(MarkupInput, ToolTipOverALinkShowsItsText)
{
    for (int i = 0; i < 2; ++i) {
        const QPoint at = window.centreOf(i);
        QHelpEvent help(QEvent::ToolTip, at, window.mapToGlobal(at));
        // Called directly and not through sendEvent, so that the result shows whether the context
        // took the event.
        EXPECT_TRUE(window.OnWndMsg(&window, &help, window.banner()));
        EXPECT_EQ(QToolTip::text(), window.link(i)->GetToolTip());
        // Hidden after each pass, so the second link cannot be judged by a tooltip left over from
        // the first.
        QToolTip::hideText();
    }
    const QPoint off = window.onHeading();
    QHelpEvent help(QEvent::ToolTip, off, window.mapToGlobal(off));
    // Off the links the window's own tooltip handling gets the event.
    EXPECT_FALSE(window.OnWndMsg(&window, &help, window.banner()));
}
}
