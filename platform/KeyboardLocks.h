#pragma once
// The keyboard's lock keys (Caps, Num, Scroll) as the windowing system
// keeps them: on X11 the keyboard's indicator lights, followed as they
// change. Where the platform cannot tell, Available() is false and no lock
// is reported, rather than a guess.
#include <QObject>
#include <memory>

class CKeyboardLocks : public QObject {
public:
    enum Lock : unsigned { Caps = 1, Num = 2, Scroll = 4 };

    // One per program: it holds a connection to the windowing system.
    static CKeyboardLocks &Instance();
    ~CKeyboardLocks() override;

    bool Available() const;
    // Whether the lock is on now; changes arrive as events, so this costs
    // nothing to ask on every idle pass.
    bool IsOn(Lock lock) const { return (m_nState & lock) != 0; }

private:
    CKeyboardLocks();
    void readEvents();

    struct Native;
    std::unique_ptr<Native> m_pNative;
    unsigned m_nState = 0;
};
