#pragma once
// Commands and their update requests. A command id goes along the routing
// (active view, document, frame, application); the first target whose map
// has the id handles it. The maps are filled in the constructors, the way a
// message map is declared once per class.
#include <QString>
#include <functional>
#include <optional>
#include <unordered_map>

#include "RuntimeClass.h"

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass *GetRuntimeClass() const { return nullptr; }
};

// What an update request sets on a menu item, button or pane.
class CCmdUI {
public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}

    void Enable(bool on = true) { m_bEnabled = on; }
    void SetCheck(int check = 1) { m_nCheck = check; }
    void SetRadio(bool on = true) { m_bRadio = on; m_nCheck = on ? 1 : 0; }
    void SetText(const QString &text) { m_strText = text; }

    unsigned m_nID;
    bool m_bEnabled = false;
    bool m_bRadio = false;
    int m_nCheck = -1;                 // -1: not set by the handler
    std::optional<QString> m_strText;  // unset: keep the text
};

class CCmdTarget : public CObject {
public:
    // Runs the command when pUpdate is null, otherwise answers its update
    // request. Returns true when this target handled it.
    virtual bool OnCmdMsg(unsigned id, CCmdUI *pUpdate);

protected:
    // Whether this target has a handler of its own for command id.
    bool HandlesCommand(unsigned id) const { return m_commands.count(id) != 0; }
    void OnCommand(unsigned id, std::function<void()> handler);
    void OnCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler);
    void OnUpdateCommand(unsigned id, std::function<void(CCmdUI &)> handler);
    void OnUpdateCommandRange(unsigned first, unsigned last, std::function<void(CCmdUI &)> handler);

private:
    std::unordered_map<unsigned, std::function<void(unsigned)>> m_commands;
    std::unordered_map<unsigned, std::function<void(CCmdUI &)>> m_updates;
};
