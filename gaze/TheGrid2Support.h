// Gaze control of The Grid 2, cell by cell. A worker follows The Grid 2's diagnostic log to learn
// which user and grid are showing, reads that grid's layout from The Grid 2's XML files, finds
// its window and computes every cell's rectangle; it announces each change on `gridChanged`. On
// every gaze step the overlay lets `HandleGaze` take over while the user looks at The Grid 2: the
// dwell marker snaps to the centre of the gazed cell, a dwell or a blink clicks that centre, and the
// real pointer is parked at the top centre of the tracked screen in between. The overlay paints
// the cells through `PaintCells`.
//
// Threads and locks: the worker writes the grid rectangle and the cells under cellsLock_;
// HandleGaze, CellAt and PaintCells run on the overlay's GUI thread and read them under it. The
// dwell state (dwellStart_, currentCell_, dwellPoint_) belongs to HandleGaze alone. gridChanged
// is fired by the worker outside the lock and synchronously: the worker waits for the delivery.
//
// Shutdown stops the worker before the overlay closes (StopWorker), and destroys the support
// after it: the overlay calls into it until its window is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/CallbackList.h"
#include "core/CriticalSection.h"
#include "core/Rect.h"
#include "core/Singleton.h"
#include "core/StringW.h"
#include "core/Time.h"
#include "core/Vector.h"
#include "core/WorkerThread.h"
#include "gaze/TheGrid2Files.h"
#include "gaze/TheGrid2Log.h"

class ConfigStore;
class CursorControl;
class DwellDisplay;
class EyeTracker;
class UIWindowsImage;

class TheGrid2Support : public Singleton<TheGrid2Support> {
public:
    // What the support works with; a null or empty member means the program's own.
    struct Services {
        EyeTracker* tracker = nullptr;    // the tracker manager singleton, when it exists
        CursorControl* cursor = nullptr;  // the cursor injection singleton
        DwellDisplay* dwell = nullptr;    // the dwell overlay
        ConfigStore* store = nullptr;     // the settings store singleton
        std::function<Time()> clock;      // Time::Now
        StringW documents;                // the Public Documents folder
        // The known-folder lookup of documents; null: GetKnownFolderPath. When it fails (empty)
        // there is no grid support at all: no worker, no files, no cells.
        std::function<StringW()> findDocuments;
        bool startWorker = true;  // false: RunPass is called by the owner (tests)
    };

    TheGrid2Support();
    explicit TheGrid2Support(Services services);
    // Stops the worker.
    ~TheGrid2Support();
    TheGrid2Support(const TheGrid2Support&) = delete;
    TheGrid2Support& operator=(const TheGrid2Support&) = delete;

    // Stops the worker and waits for it; the grid stays as it was. Shutdown calls it before the
    // overlay that the worker paints into goes.
    void StopWorker();
    // One pass of the worker: the log, the files, the window, the cells, the announcement.
    void RunPass();

    // One gaze step on the overlay's GUI thread; true when the gaze is on The Grid 2 and the step
    // was handled here, so the overlay leaves the pointer alone.
    bool HandleGaze();
    // Places the overlay's image element over the grid and fills the cells into its picture,
    // opening a draw on it (the caller closes it). False, drawing nothing, when there is no grid
    // or its window is gone or minimised.
    bool PaintCells(UIWindowsImage& image);
    // The first cell containing the point (relative to the grid's top-left corner), if any.
    std::optional<Rect<int>> CellAt(Vector2<int> gridPoint) const;
    // Clicks at a screen point, then parks the pointer; no click when the point does not lie in
    // The Grid 2's window as it is now (the cells may be older than a move of the window).
    void ClickAt(Vector2<int> screenPoint);
    // False when the Public Documents folder is unknown: nothing of The Grid 2 is read then.
    bool IsSupported() const { return supported_; }

    StringW GetSettingsFilePath(const StringW& user) const;
    StringW GetGridFilePath(const StringW& user, const StringW& grid) const;

    // The grid area in screen coordinates (right < left: none) and the cells relative to it.
    Rect<int> GridRect() const;
    std::vector<Rect<int>> Cells() const;

    // Fired (synchronously, by the worker) when the grid rectangle or the cells changed.
    CallbackList gridChanged;

private:
    void RunWorker();
    void FollowLog();
    void OnLogLine(const StringW& line);
    void ReadFiles();
    // Whether the cells are to be announced.
    bool UpdateGrid();
    void ResetDwell();
    void ParkPointer(const Rect<int>& screen);
    Rect<int> TrackedScreen() const;
    Time Now() const;
    EyeTracker* Tracker() const;
    CursorControl& Cursor() const;
    DwellDisplay& Dwell() const;
    ConfigStore& Store() const;

    Services services_;
    bool supported_ = false;
    std::unique_ptr<DwellDisplay> ownDwell_;
    WorkerThread thread_;

    mutable CriticalSection cellsLock_;  // guards gridRect_ and cells_
    Rect<int> gridRect_ = Inclusive(0, 0, -1, -1);
    std::vector<Rect<int>> cells_;

    // The worker's own.
    GridLogFollower log_;
    StringW user_;
    StringW grid_;
    bool changed_ = false;      // user or grid changed
    bool homePending_ = false;  // the user went to the start grid
    bool layoutChanged_ = false;
    bool windowSeen_ = false;                   // The Grid 2's window was found on the last pass
    std::atomic<bool> gridWindowSeen_{false};   // the same, for the gaze step on the overlay's thread
    std::optional<GridUserSettings> settings_;  // the last settings.xml that parsed
    GridUserSettings appearance_;               // the title bar as the cells were computed for it
    std::optional<GridLayout> layout_;          // the last grid.xml that parsed

    // HandleGaze's own.
    bool showingIcon_ = false;  // the dwell icon was asked for since the last reset
    Time dwellStart_;           // 0: no dwell running
    Rect<int> currentCell_ = Inclusive(0, 0, -1, -1);
    Vector2<int> dwellPoint_;
};
