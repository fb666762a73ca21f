/*
 * Finds and calls message handlers by walking an object's chain of message maps. OnCmdMsg looks a
 * command up with FindMessageEntry and, if asked to execute, calls the handler through the pointer
 * type its entry records.
 */
#include "framework/objects/cmd_target.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP map{nullptr, {}};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nID) const
{
    // The walk starts at the most derived map, so a derived entry hides a base entry for the same
    // command.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY& e : map->entries) {
            if (e.nMessage != nMessage || e.nCode != 0)
                continue;
            // Ids matter only for WM_COMMAND; other messages match on the message alone.
            if (nMessage != WM_COMMAND || (nID >= e.nID && nID <= e.nLastID))
                return &e;
        }
    }
    return nullptr;
}

void CCmdTarget::CallVoidHandler(const AFX_MSGMAP_ENTRY& entry)
{
    (this->*entry.pfn.vv)();
}

int CCmdTarget::CallCreateHandler(const AFX_MSGMAP_ENTRY& entry, LPCREATESTRUCT lpcs)
{
    return (this->*entry.pfn.is_create)(lpcs);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, bool bExecute)
{
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, nID);
    if (!entry || entry->nSig != AfxSig::vv)
        return FALSE;
    if (bExecute)
        CallVoidHandler(*entry);
    return TRUE;
}
