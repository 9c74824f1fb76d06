#pragma once
// A picture control that draws its bitmap with the bitmap's own per-pixel
// transparency over whatever lies behind it.
#include <QLabel>

class CAlphaStatic : public QLabel {
public:
    using QLabel::QLabel;

    // The picture is always drawn as 100 x 100 pixels from its top-left
    // corner, whatever the control's or the bitmap's size.
    static constexpr int kSize = 100;

protected:
    void paintEvent(QPaintEvent *event) override;
};
