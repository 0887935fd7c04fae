// Carrying a member call onto a root's GUI thread and waiting for it, for the operations that any
// thread may call. On the GUI thread itself the helpers do nothing and the caller goes on there.
#pragma once

#include <type_traits>

#include "core/Callback.h"
#include "ui/UIWindowsRoot.h"

// Off root's GUI thread: runs (object->*method)(args...) there and waits, starting the thread and
// window when the root has none; returns true, with the result stored when the call ran (a dropped
// call, for a root without a window, leaves it as it was). On the GUI thread, or without a root:
// false.
template <typename T, typename R, typename... Args>
bool CallOnGuiThread(UIWindowsRoot* root, T* object, R (T::*method)(Args...), R* result, Args... args) {
    if (!root || root->IsGuiThread())
        return false;
    CallbackOM<T, R, Args...> call(new CallbackMarshalledDeliver<UIWindowsRoot>(root), object, method, result, args...);
    call.Invoke(false);
    return true;
}

// The same for members without a result.
template <typename T, typename... Args>
bool RunOnGuiThread(UIWindowsRoot* root, T* object, void (T::*method)(Args...), Args... args) {
    if (!root || root->IsGuiThread())
        return false;
    CallbackOM<T, void, Args...> call(new CallbackMarshalledDeliver<UIWindowsRoot>(root), object, method, args...);
    call.Invoke(false);
    return true;
}
