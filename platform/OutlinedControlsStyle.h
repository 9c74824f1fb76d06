#pragma once
// The style draws a check box's or radio button's edge a shade darker than
// the window, which on a dark skin is all but invisible: an unchecked box
// vanishes. This style keeps the platform's look and draws that edge again
// in a colour that stands out from the window by the 3:1 shapes need.
#include <QProxyStyle>

class COutlinedControlsStyle : public QProxyStyle {
public:
    explicit COutlinedControlsStyle(QStyle *base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // Installs it over the application's style once; later calls do nothing.
    static void Install();
};
