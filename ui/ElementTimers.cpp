/*
 * Keeps one record per running Win32 timer and maps timer ids back to the elements that wait for
 * them. Start joins or creates a record, Stop and Forget thin it out, and a record that loses its
 * last element takes its Win32 timer with it. Fire walks a copied list, so its calls may start,
 * stop or forget timers freely. Records do not hold the window, so callers pass the same one each
 * time.
 */
#include "ui/ElementTimers.h"

#include <algorithm>

int ElementTimers::Start(HWND window, UIWindows* element, int ms) {
    for (TimerRecord& record : records_) {
        if (record.interval == ms && !record.exclusive) {
            // Not checked for duplicates: an element that starts the same interval twice is listed
            // twice and needs two Stops, though Fire calls it once per tick.
            record.elements.push_back(element);
            return record.id;
        }
    }
    return Create(window, element, ms, false);
}

int ElementTimers::StartExclusive(HWND window, UIWindows* element, int ms) {
    return Create(window, element, ms, true);
}

bool ElementTimers::Stop(HWND window, UIWindows* element, int id) {
    TimerRecord* record = Find(id);
    if (!record)
        return false;
    auto found = std::find(record->elements.begin(), record->elements.end(), element);
    if (found != record->elements.end())
        record->elements.erase(found);
    if (record->elements.empty())
        Remove(window, id);
    // True for any running timer, even when element was not on it.
    return true;
}

void ElementTimers::Fire(HWND window, int id, const std::function<void(UIWindows*)>& call) {
    if (dueByDepth_.size() <= firing_.size())
        dueByDepth_.emplace_back();
    // The number of outer firings is the index: the outermost uses list 0, one nested in it list
    // 1.
    std::vector<UIWindows*>& due = dueByDepth_[firing_.size()];
    due.clear();
    // KillTimer does not remove a WM_TIMER already queued, so an id without a record is normal and
    // calls nothing.
    if (TimerRecord* record = Find(id)) {
        for (UIWindows* element : record->elements)
            if (std::find(due.begin(), due.end(), element) == due.end())
                due.push_back(element);
        // After the copy, since this destroys the record, and before the calls, so that a call may
        // start a new timer under the freed id.
        if (record->exclusive)
            Remove(window, id);
    }
    // Popped also when a call throws; a firing nested in a call (a modal loop under a tick) sits
    // above the one that called it.
    struct FiringScope {
        std::vector<std::vector<UIWindows*>*>& firing;
        ~FiringScope() { firing.pop_back(); }
    };
    firing_.push_back(&due);
    FiringScope scope{firing_};
    for (UIWindows* element : due)
        if (element)
            call(element);
}

void ElementTimers::Forget(HWND window, UIWindows* element) {
    std::vector<int> emptied;
    for (TimerRecord& record : records_) {
        std::erase(record.elements, element);
        if (record.elements.empty())
            emptied.push_back(record.id);
    }
    // Removed in a second pass, because Remove erases from the vector the first loop walks.
    for (int id : emptied)
        Remove(window, id);
    // Overwritten with null instead of erased, so the loop in Fire keeps valid iterators.
    for (std::vector<UIWindows*>* due : firing_)
        std::replace(due->begin(), due->end(), element, static_cast<UIWindows*>(nullptr));
}

bool ElementTimers::IsRunning(int id) const {
    return std::any_of(records_.begin(), records_.end(), [id](const TimerRecord& r) { return r.id == id; });
}

int ElementTimers::Create(HWND window, UIWindows* element, int ms, bool exclusive) {
    if (!window)
        return 0;
    int id = LowestFreeId();
    if (SetTimer(window, static_cast<UINT_PTR>(id), static_cast<UINT>(ms), nullptr) == 0)
        return 0;
    records_.push_back({id, ms, static_cast<uint8_t>(exclusive ? 1 : 0), {element}});
    return id;
}

int ElementTimers::LowestFreeId() const {
    int id = 1;
    // With ids 1 and 3 running this gives 2.
    while (IsRunning(id))
        ++id;
    return id;
}

ElementTimers::TimerRecord* ElementTimers::Find(int id) {
    auto found = std::find_if(records_.begin(), records_.end(), [id](const TimerRecord& r) { return r.id == id; });
    return found == records_.end() ? nullptr : &*found;
}

void ElementTimers::Remove(HWND window, int id) {
    if (window)
        KillTimer(window, static_cast<UINT_PTR>(id));
    std::erase_if(records_, [id](const TimerRecord& r) { return r.id == id; });
}
