/*
 * Keeps two maps from command id to handler, one for running commands and one for update requests,
 * and looks ids up in them when a message is routed here. Registering an id again replaces its
 * earlier handler.
 */
#include "CmdTarget.h"

bool CCmdTarget::OnCmdMsg(unsigned id, CCmdUI *pUpdate)
{
    if (pUpdate) {
        if (auto it = m_updates.find(id); it != m_updates.end()) {
            it->second(*pUpdate);
            return true;
        }
        // A command with a handler but no update handler is simply enabled.
        if (m_commands.count(id)) {
            pUpdate->Enable(true);
            return true;
        }
        return false;
    }
    if (auto it = m_commands.find(id); it != m_commands.end()) {
        it->second(id);
        return true;
    }
    return false;
}

void CCmdTarget::OnCommand(unsigned id, std::function<void()> handler)
{
    // Wrapped to drop the id, so single commands and ranges fit the same map.
    m_commands[id] = [h = std::move(handler)](unsigned) { h(); };
}

void CCmdTarget::OnCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler)
{
    // Both ends belong to the range.
    for (unsigned id = first; id <= last; ++id)
        m_commands[id] = handler;
}

void CCmdTarget::OnUpdateCommand(unsigned id, std::function<void(CCmdUI &)> handler)
{
    m_updates[id] = std::move(handler);
}

void CCmdTarget::OnUpdateCommandRange(unsigned first, unsigned last, std::function<void(CCmdUI &)> handler)
{
    for (unsigned id = first; id <= last; ++id)
        m_updates[id] = handler;
}
