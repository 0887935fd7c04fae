// Deferred member calls. Every call that crosses a thread, every thread body and every subscriber of
// a notice is a `Callback`: an object, one of its member operations and the argument values, plus a
// `CallbackDeliver` policy that knows on which thread the call is to run:
//
//   std::unique_ptr<Callback> cb = MakeMarshalledCallback(root, window, &Window::SetLevel, &result, 3);
//   bool ran = cb->Invoke(false);   // runs on the window's GUI thread; result written there
//
// which is short for
//
//   std::make_unique<CallbackOM<Window, int, int>>(std::make_unique<CallbackMarshalledDeliver<UIWindowsRoot>>(root),
//                                                  window, &Window::SetLevel, &result, 3);
//
// A callback belongs to whoever holds its `std::unique_ptr`; `Clone` is the only way it crosses to
// another holder (lists and queues keep clones, never the caller's object).
#pragma once

#include <memory>
#include <new>
#include <tuple>
#include <type_traits>

class Callback;

class CallbackDeliver {
public:
    virtual ~CallbackDeliver() = default;
    // Runs cb or hands it to the thread it belongs to; cb stays with the caller. True when the call
    // ran (synchronous) or was queued (asynchronous); false when it was dropped, in which case a
    // synchronous caller's result variable keeps the value it had.
    virtual bool Deliver(Callback* cb, bool async) = 0;
    // Null when memory is exhausted.
    virtual std::unique_ptr<CallbackDeliver> Clone() const = 0;
};

// Calls at once on the calling thread; async makes no difference.
class CallbackDirectDeliver final : public CallbackDeliver {
public:
    bool Deliver(Callback* cb, bool async) override;
    std::unique_ptr<CallbackDeliver> Clone() const override {
        return std::unique_ptr<CallbackDeliver>(new (std::nothrow) CallbackDirectDeliver());
    }
};

// Carries the call to the GUI thread of a target (a root window). The target provides
//   bool DeliverCallback(Callback* cb, bool async);
// with this contract: on the target's GUI thread cb->Call() runs at once; elsewhere the target
// queues cb->Clone() and posts (async) or sends (waits for) its private message, starting its
// thread first when it has none; a target without a native window drops the clone. The return
// value is that of `CallbackDeliver::Deliver`.
template <typename Target>
class CallbackMarshalledDeliver final : public CallbackDeliver {
public:
    explicit CallbackMarshalledDeliver(Target* target) : target_(target) {}

    bool Deliver(Callback* cb, bool async) override { return target_->DeliverCallback(cb, async); }
    std::unique_ptr<CallbackDeliver> Clone() const override {
        return std::unique_ptr<CallbackDeliver>(new (std::nothrow) CallbackMarshalledDeliver(target_));
    }

    Target* GetTarget() const { return target_; }

private:
    Target* target_;  // not owned
};

class Callback {
public:
    virtual ~Callback() = default;
    Callback& operator=(const Callback&) = delete;

    // Hands the call to its policy; see `CallbackDeliver::Deliver`. False without a policy.
    bool Invoke(bool async) { return deliver_ && deliver_->Deliver(this, async); }

    // Replaces the first stored argument by the value of the first argument type at firstArg;
    // does nothing for a call without arguments.
    virtual void SetArgs(const void* firstArg) = 0;
    // Gives every stored argument the value it has in origin, which must be this call's clone
    // source or another clone of it (same object type, operation and argument types).
    virtual void CopyArgsFrom(const Callback& origin) = 0;
    // Runs the member operation on the calling thread and writes its result, when asked for.
    virtual void Call() = 0;
    // A heap copy with the same object, operation, result pointer, arguments and a copy of the
    // policy; null when memory is exhausted.
    virtual std::unique_ptr<Callback> Clone() const = 0;
    // Size in bytes of the result type, 0 for void.
    virtual unsigned ResultSize() const = 0;

protected:
    explicit Callback(std::unique_ptr<CallbackDeliver> deliver) : deliver_(std::move(deliver)) {}
    Callback(const Callback& other) : deliver_(other.deliver_ ? other.deliver_->Clone() : nullptr) {
        if (other.deliver_ && !deliver_)
            throw std::bad_alloc();
    }

private:
    std::unique_ptr<CallbackDeliver> deliver_;
};

template <typename T>
class CallbackO : public Callback {
public:
    T* Object() const { return object_; }

protected:
    CallbackO(std::unique_ptr<CallbackDeliver> deliver, T* object) : Callback(std::move(deliver)), object_(object) {}

    T* object_;  // not owned
};

// A member call of T returning R with the arguments Args (none to three in this program). Each
// argument is stored as a copy (a const reference parameter refers to that copy when called), so a
// queued call never refers to its creator's storage.
template <typename T, typename R, typename... Args>
class CallbackOM final : public CallbackO<T> {
public:
    using Method = R (T::*)(Args...);

    // Takes deliver. With a result type, result (may be null) is where Call writes the result.
    CallbackOM(std::unique_ptr<CallbackDeliver> deliver, T* object, Method method,
               Args... args) requires std::is_void_v<R>
        : CallbackO<T>(std::move(deliver), object), method_(method), args_(args...) {}
    CallbackOM(std::unique_ptr<CallbackDeliver> deliver, T* object, Method method, R* result,
               Args... args) requires(!std::is_void_v<R>)
        : CallbackO<T>(std::move(deliver), object), method_(method), result_(result), args_(args...) {}

    void SetArgs(const void* firstArg) override {
        if constexpr (sizeof...(Args) > 0) {
            if (firstArg)
                std::get<0>(args_) = *static_cast<const std::tuple_element_t<0, Stored>*>(firstArg);
        }
    }

    void CopyArgsFrom(const Callback& origin) override {
        if constexpr (sizeof...(Args) > 0)
            args_ = static_cast<const CallbackOM&>(origin).args_;
    }

    void Call() override {
        auto invoke = [this](auto&... args) -> R { return (this->object_->*method_)(args...); };
        if constexpr (std::is_void_v<R>) {
            std::apply(invoke, args_);
        } else {
            R value = std::apply(invoke, args_);
            if (result_)
                *result_ = value;
        }
    }

    std::unique_ptr<Callback> Clone() const override {
        try {
            return std::unique_ptr<Callback>(new (std::nothrow) CallbackOM(*this));
        } catch (const std::bad_alloc&) {  // the policy or an argument could not be copied
            return nullptr;
        }
    }

    unsigned ResultSize() const override {
        if constexpr (std::is_void_v<R>)
            return 0;
        else
            return sizeof(R);
    }

private:
    using Result = std::conditional_t<std::is_void_v<R>, void*, R*>;
    using Stored = std::tuple<std::decay_t<Args>...>;

    CallbackOM(const CallbackOM&) = default;

    Method method_;
    Result result_ = nullptr;  // not owned; unused for void
    Stored args_;
};

inline bool CallbackDirectDeliver::Deliver(Callback* cb, bool) {
    cb->Call();
    return true;
}

// A call of object->method(args...) with the given policy; the forms with a result pointer are for
// methods that return something.
template <typename T, typename... Params, typename... Values>
std::unique_ptr<CallbackOM<T, void, Params...>> MakeCallback(std::unique_ptr<CallbackDeliver> deliver,
                                                             std::type_identity_t<T>* object,
                                                             void (T::*method)(Params...), Values&&... args) {
    return std::make_unique<CallbackOM<T, void, Params...>>(std::move(deliver), object, method,
                                                            std::forward<Values>(args)...);
}

template <typename T, typename R, typename... Params, typename... Values>
requires(!std::is_void_v<R>) std::unique_ptr<CallbackOM<T, R, Params...>> MakeCallback(
    std::unique_ptr<CallbackDeliver> deliver, std::type_identity_t<T>* object, R (T::*method)(Params...),
    std::type_identity_t<R>* result, Values&&... args) {
    return std::make_unique<CallbackOM<T, R, Params...>>(std::move(deliver), object, method, result,
                                                         std::forward<Values>(args)...);
}

// Runs on the calling thread (thread bodies, listeners that take care of their own thread).
template <typename T, typename Method, typename... Rest>
auto MakeDirectCallback(T* object, Method method, Rest&&... rest) {
    return MakeCallback(std::make_unique<CallbackDirectDeliver>(), object, method, std::forward<Rest>(rest)...);
}

// Runs on target's GUI thread (see `CallbackMarshalledDeliver`). A window class derived from the
// root names the target type: MakeMarshalledCallback<UIWindowsRoot>(this, this, &Window::OnUpdate).
template <typename Target, typename T, typename Method, typename... Rest>
auto MakeMarshalledCallback(Target* target, T* object, Method method, Rest&&... rest) {
    return MakeCallback(std::make_unique<CallbackMarshalledDeliver<Target>>(target), object, method,
                        std::forward<Rest>(rest)...);
}
