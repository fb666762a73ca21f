#pragma once
// Command targets and their message maps.
//
// A message map is a static table of entries chained to the base class's
// table. A class declares one with DECLARE_MESSAGE_MAP() and defines it as
//
//     const AFX_MSGMAP* CMyDoc::GetThisMessageMap()
//     {
//         return msgmap::Table<CMyDoc, CDocument>({
//             msgmap::Command(ID_DO_IT, &CMyDoc::OnDoIt),
//         });
//     }
//
// Defining the table inside a member function lets it bind protected handlers.

#include <array>
#include <cstddef>
#include <span>

#include "framework/objects/object.h"

class CCmdTarget;
struct CREATESTRUCT;
using LPCREATESTRUCT = CREATESTRUCT*;

using AFX_PMSG = void (CCmdTarget::*)();
using AFX_PMSG_CREATE = int (CCmdTarget::*)(LPCREATESTRUCT);

// A handler, stored as the member of its shape.
union AfxHandler {
    AFX_PMSG vv;
    AFX_PMSG_CREATE is_create;
};

// The shape of a handler, so a stored pointer is called back as what it is.
enum class AfxSig {
    vv,        // void Handler()
    is_create  // int Handler(LPCREATESTRUCT)
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_COMMAND, WM_CREATE, ...
    UINT nCode;     // notification code; 0 for a plain command
    UINT nID;       // first command id
    UINT nLastID;   // last command id (equal to nID for a single id)
    AfxSig nSig;
    AfxHandler pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root of the chain
    std::span<const AFX_MSGMAP_ENTRY> entries;
};

namespace msgmap {

// A WM_COMMAND entry for one id, bound to a member with no arguments.
template <class T>
constexpr AFX_MSGMAP_ENTRY Command(UINT nID, void (T::*pfn)())
{
    return {WM_COMMAND, 0, nID, nID, AfxSig::vv, {.vv = static_cast<AFX_PMSG>(pfn)}};
}

// A WM_CREATE entry.
template <class T>
constexpr AFX_MSGMAP_ENTRY Create(int (T::*pfn)(LPCREATESTRUCT))
{
    return {WM_CREATE, 0, 0, 0, AfxSig::is_create, {.is_create = static_cast<AFX_PMSG_CREATE>(pfn)}};
}

template <class T, class Base, std::size_t N>
const AFX_MSGMAP* Table(const AFX_MSGMAP_ENTRY (&entries)[N])
{
    static const std::array<AFX_MSGMAP_ENTRY, N> table = std::to_array(entries);
    static const AFX_MSGMAP map{&Base::GetThisMessageMap, table};
    return &map;
}

// An empty table that only chains to the base's.
template <class T, class Base>
const AFX_MSGMAP* Table()
{
    static const AFX_MSGMAP map{&Base::GetThisMessageMap, {}};
    return &map;
}

}  // namespace msgmap

#define DECLARE_MESSAGE_MAP()                                                  \
public:                                                                        \
    static const AFX_MSGMAP* GetThisMessageMap();                              \
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Offers a command to this target and, in derived classes, to the targets
    // it routes to. Returns TRUE when some target has a handler for nID; the
    // handler is called only when bExecute is true, so a false bExecute asks
    // whether the command is enabled.
    virtual BOOL OnCmdMsg(UINT nID, bool bExecute = true);

    // The entry of this object's map chain for a message (and command id), or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nID = 0) const;

    // Calls the handler of an entry found above, as the shape it has.
    void CallVoidHandler(const AFX_MSGMAP_ENTRY& entry);
    int CallCreateHandler(const AFX_MSGMAP_ENTRY& entry, LPCREATESTRUCT lpcs);

protected:
    CCmdTarget() = default;
};
