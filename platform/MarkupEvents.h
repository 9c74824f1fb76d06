#pragma once
// Events the markup context raises on its elements and hands to the
// handlers registered with it.
#include <functional>

class CMarkupElement;

enum class CMarkupRoutedEvent {
    // A hyperlink was pressed and released with the left button.
    Click,
};

class CMarkupRoutedEventArgs {
public:
    CMarkupRoutedEventArgs(CMarkupRoutedEvent event, CMarkupElement *source)
        : m_event(event), m_pSource(source) {}

    CMarkupRoutedEvent GetEvent() const { return m_event; }
    CMarkupElement *GetSource() const { return m_pSource; }
    // A handler that has dealt with the event says so; later handlers then
    // are not called.
    void SetHandled(bool handled = true) { m_bHandled = handled; }
    bool IsHandled() const { return m_bHandled; }

private:
    CMarkupRoutedEvent m_event;
    CMarkupElement *m_pSource;
    bool m_bHandled = false;
};

using CMarkupEventHandler = std::function<void(CMarkupElement *sender, CMarkupRoutedEventArgs *args)>;
