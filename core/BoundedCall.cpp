#include "core/BoundedCall.h"

#include <memory>

#include "core/UniqueHandle.h"

namespace {

using SharedWork = std::shared_ptr<std::function<void()>>;

DWORD WINAPI RunWork(void* parameter) {
    std::unique_ptr<SharedWork> work(static_cast<SharedWork*>(parameter));
    (**work)();
    return 0;
}

}  // namespace

BoundedRun RunBounded(std::function<void()> work, DWORD timeoutMs) {
    // The thread holds its own reference, so a caller that stops waiting frees nothing it uses.
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    auto* threadReference = new (std::nothrow) SharedWork(shared);
    if (!threadReference)
        return BoundedRun::kNotStarted;
    UniqueKernelHandle thread(CreateThread(nullptr, 0, RunWork, threadReference, 0, nullptr));
    if (!thread) {
        delete threadReference;
        return BoundedRun::kNotStarted;
    }
    bool finished = WaitForSingleObject(thread.Get(), timeoutMs) == WAIT_OBJECT_0;
    return finished ? BoundedRun::kFinished : BoundedRun::kTimedOut;
}
