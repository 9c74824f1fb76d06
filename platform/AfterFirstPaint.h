#pragma once
// Work the start does not need before its window is first drawn: it runs
// once a window has been drawn for the first time, as soon as the drawing
// is on the screen, or when RunNow asks for it (the program ends before).
#include <QObject>

#include <functional>
#include <vector>

class CAfterFirstPaint : public QObject {
public:
    CAfterFirstPaint() = default;
    ~CAfterFirstPaint() override;
    CAfterFirstPaint(const CAfterFirstPaint &) = delete;
    CAfterFirstPaint &operator=(const CAfterFirstPaint &) = delete;

    // Work added after the first drawing runs at the next turn of the loop.
    void Add(std::function<void()> work);
    // Runs what is still waiting, in the order it was added.
    void RunNow();
    bool Pending() const { return !m_work.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(bool on);
    void runSoon();

    std::vector<std::function<void()>> m_work;
    bool m_bWatching = false;
    bool m_bPainted = false;
    bool m_bScheduled = false;
};
