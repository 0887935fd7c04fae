// Carrying a member call onto a root's GUI thread, for the operations that any thread may call:
// the send forms wait for the call, the post form does not. Off the GUI thread each starts the
// root's thread and window when the root has none. On the GUI thread itself, or without a root,
// the helpers do nothing and return false: the caller goes on there. Arguments are stored as
// copies, so a posted call never refers to its caller's storage.
#pragma once

#include <type_traits>
#include <utility>

#include "core/Callback.h"
#include "ui/UIWindowsRoot.h"

namespace guithread {

template <typename T, typename R, typename... Params, typename... Args>
void Deliver(UIWindowsRoot* root, bool async, T* object, R (T::*method)(Params...), R* result, Args&&... args) {
    if constexpr (std::is_void_v<R>) {
        CallbackOM<T, void, Params...> call(std::make_unique<CallbackMarshalledDeliver<UIWindowsRoot>>(root), object,
                                            method, std::forward<Args>(args)...);
        call.Invoke(async);
    } else {
        CallbackOM<T, R, Params...> call(std::make_unique<CallbackMarshalledDeliver<UIWindowsRoot>>(root), object,
                                         method, result, std::forward<Args>(args)...);
        call.Invoke(async);
    }
}

}  // namespace guithread

// Send: runs (object->*method)(args...) on root's GUI thread and waits; true, with the result
// stored when the call ran (a dropped call, for a root without a window, leaves it as it was).
template <typename T, typename R, typename... Params, typename... Args>
bool CallOnGuiThread(UIWindowsRoot* root, T* object, R (T::*method)(Params...), R* result, Args&&... args) {
    if (!root || root->IsGuiThread())
        return false;
    guithread::Deliver(root, false, object, method, result, std::forward<Args>(args)...);
    return true;
}

// Send, for members without a result.
template <typename T, typename... Params, typename... Args>
bool RunOnGuiThread(UIWindowsRoot* root, T* object, void (T::*method)(Params...), Args&&... args) {
    if (!root || root->IsGuiThread())
        return false;
    guithread::Deliver<T, void>(root, false, object, method, nullptr, std::forward<Args>(args)...);
    return true;
}

// Post: queues the call for root's GUI thread and returns true at once.
template <typename T, typename... Params, typename... Args>
bool PostToGuiThread(UIWindowsRoot* root, T* object, void (T::*method)(Params...), Args&&... args) {
    if (!root || root->IsGuiThread())
        return false;
    guithread::Deliver<T, void>(root, true, object, method, nullptr, std::forward<Args>(args)...);
    return true;
}
