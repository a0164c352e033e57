// Message maps: each class lists the messages, commands and notifications
// it handles; a window looks them up from its most derived class to its
// base classes and falls back to the window's default processing.
//
//   class Page : public CDialog {
//       void OnBrowse();
//       LRESULT OnProgressPos(WPARAM, LPARAM);
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(Page, CDialog)
//       ON_BN_CLICKED(1106, &Page::OnBrowse)
//       ON_MESSAGE(WM_USER + 1, &Page::OnProgressPos)
//   END_MESSAGE_MAP()
//
// A handler is a member function pointer checked against the signature its
// entry kind calls, so a wrong handler does not compile.
#pragma once

#include "platform/ui/messages.h"

#include <atomic>
#include <cstdint>

class CCmdTarget;
struct CPoint;

enum class AfxEntryKind {
    End,
    Message,          // a window message; `registeredMessage` for a registered one
    Command,          // WM_COMMAND with a notification code and an identifier range
    Notify,           // WM_NOTIFY with a code and an identifier range
    CommandReflect,   // a control's own WM_COMMAND notification, reflected to it
    NotifyReflect,    // a control's own WM_NOTIFY, reflected to it
};

// Calls the handler; `id` is the command identifier, `header` the notify
// header. Returns whether the message counts as handled.
using AfxHandlerThunk = bool (*)(CCmdTarget* target, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY {
    AfxEntryKind kind = AfxEntryKind::End;
    UINT message = 0;
    UINT code = 0;
    UINT firstId = 0;
    UINT lastId = 0;
    const UINT* registeredMessage = nullptr;
    AfxHandlerThunk thunk = nullptr;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*baseMap)();
    const AFX_MSGMAP_ENTRY* entries;
    // Made on the first look-up (see CCmdTarget::FindMessageEntry): bit
    // (m & 63) is set when this map or a base map has an entry of a plain
    // (not registered) window message m. A clear bit answers "no entry" at
    // once for the many messages a class leaves to the window's default
    // processing.
    mutable std::atomic<std::uint64_t> plainMessages{0};
    mutable std::atomic<bool> summarized{false};
};

namespace afx_detail {

template <typename F>
struct MemberOf;
template <typename C, typename R, typename... A>
struct MemberOf<R (C::*)(A...)> {
    using Class = C;
};

template <auto F>
using ClassOf = typename MemberOf<decltype(F)>::Class;

// void OnX()
template <auto F>
bool CommandThunk(CCmdTarget* target, UINT, WPARAM, LPARAM, LRESULT*)
{
    (static_cast<ClassOf<F>*>(target)->*F)();
    return true;
}

// void OnRange(UINT id)
template <auto F>
bool CommandRangeThunk(CCmdTarget* target, UINT id, WPARAM, LPARAM, LRESULT*)
{
    (static_cast<ClassOf<F>*>(target)->*F)(id);
    return true;
}

// void OnNotify(NMHDR*, LRESULT*)
template <auto F>
bool NotifyThunk(CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result)
{
    (static_cast<ClassOf<F>*>(target)->*F)(reinterpret_cast<NMHDR*>(lParam), result);
    return true;
}

// BOOL OnNotify(NMHDR*, LRESULT*): FALSE lets the parent handle the
// reflected notification as well
template <auto F>
bool NotifyExThunk(CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result)
{
    return (static_cast<ClassOf<F>*>(target)->*F)(reinterpret_cast<NMHDR*>(lParam), result) != 0;
}

// void OnMouse(UINT flags, CPoint point)
template <auto F>
bool MouseThunk(CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result);

// LRESULT OnMessage(WPARAM, LPARAM)
template <auto F>
bool MessageThunk(CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = (static_cast<ClassOf<F>*>(target)->*F)(wParam, lParam);
    return true;
}

// void OnX() for a window message with no arguments (WM_DESTROY, WM_CLOSE)
template <auto F>
bool VoidMessageThunk(CCmdTarget* target, UINT, WPARAM, LPARAM, LRESULT* result)
{
    (static_cast<ClassOf<F>*>(target)->*F)();
    *result = 0;
    return true;
}

// void OnTimer(UINT_PTR)
template <auto F>
bool TimerThunk(CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result)
{
    (static_cast<ClassOf<F>*>(target)->*F)(static_cast<UINT_PTR>(wParam));
    *result = 0;
    return true;
}

// LRESULT OnNcHitTest(CPoint)
template <auto F>
bool HitTestThunk(CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result);

} // namespace afx_detail

#define afx_msg

// In the class: declares the map.
#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();               \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                             \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                        \
    {                                                                      \
        using ThisClass [[maybe_unused]] = theClass;                       \
        using TheBaseClass = baseClass;                                    \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                  \
        AFX_MSGMAP_ENTRY{} };                                              \
        static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
        return &map;                                                       \
    }

#define ON_COMMAND(id, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Command, WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), nullptr, &afx_detail::CommandThunk<memberFxn>},
#define ON_COMMAND_RANGE(firstId, lastId, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Command, WM_COMMAND, 0, static_cast<UINT>(firstId), static_cast<UINT>(lastId), nullptr, &afx_detail::CommandRangeThunk<memberFxn>},
#define ON_CONTROL(code, id, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Command, WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), nullptr, &afx_detail::CommandThunk<memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Notify, WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), nullptr, &afx_detail::NotifyThunk<memberFxn>},
#define ON_CONTROL_REFLECT(code, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::CommandReflect, WM_COMMAND, static_cast<UINT>(code), 0, 0, nullptr, &afx_detail::CommandThunk<memberFxn>},
#define ON_NOTIFY_REFLECT(code, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::NotifyReflect, WM_NOTIFY, static_cast<UINT>(code), 0, 0, nullptr, &afx_detail::NotifyThunk<memberFxn>},
#define ON_NOTIFY_REFLECT_EX(code, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::NotifyReflect, WM_NOTIFY, static_cast<UINT>(code), 0, 0, nullptr, &afx_detail::NotifyExThunk<memberFxn>},
#define ON_MESSAGE(message, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Message, static_cast<UINT>(message), 0, 0, 0, nullptr, &afx_detail::MessageThunk<memberFxn>},
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn) \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Message, 0, 0, 0, 0, &(messageVariable), &afx_detail::MessageThunk<memberFxn>},
#define ON_WM_DESTROY() \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Message, WM_DESTROY, 0, 0, 0, nullptr, &afx_detail::VoidMessageThunk<&ThisClass::OnDestroy>},
#define ON_WM_CLOSE() \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Message, WM_CLOSE, 0, 0, 0, nullptr, &afx_detail::VoidMessageThunk<&ThisClass::OnClose>},
#define ON_WM_TIMER() \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Message, WM_TIMER, 0, 0, 0, nullptr, &afx_detail::TimerThunk<&ThisClass::OnTimer>},
#define ON_WM_LBUTTONDOWN() \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Message, WM_LBUTTONDOWN, 0, 0, 0, nullptr, &afx_detail::MouseThunk<&ThisClass::OnLButtonDown>},
#define ON_WM_RBUTTONDOWN() \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Message, WM_RBUTTONDOWN, 0, 0, 0, nullptr, &afx_detail::MouseThunk<&ThisClass::OnRButtonDown>},
#define ON_WM_NCHITTEST() \
    AFX_MSGMAP_ENTRY{AfxEntryKind::Message, WM_NCHITTEST, 0, 0, 0, nullptr, &afx_detail::HitTestThunk<&ThisClass::OnNcHitTest>},
