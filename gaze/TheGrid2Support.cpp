/*
 * Turns The Grid 2's log and files into a set of cell rectangles, and lets the gaze activate those
 * cells. RunPass follows the log, rereads the XML files when the user or grid changed, then
 * locates the window and recomputes the cells, firing gridChanged when a repaint is due.
 * HandleGaze, called once per gaze step, finds the cell under the gaze, times the dwell and
 * clicks, while PaintCells draws the same cells into an image. The rectangle and cells pass
 * between these paths under cellsLock_, and whether the window exists passes through the atomic
 * gridWindowSeen_.
 */
#include "gaze/TheGrid2Support.h"

#include <algorithm>
#include <utility>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Rounding.h"
#include "core/ScreenInfo.h"
#include "gaze/CursorControl.h"
#include "gaze/DwellDisplay.h"
#include "gaze/TheGrid2Window.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/Image.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsImage.h"

namespace {

constexpr DWORD kPassPauseMs = 100;
// A blink counts only this long after the gaze reached the cell: with a start at 1000 ms, a blink
// timed 1200 is ignored and one timed 1250 activates.
constexpr int64_t kBlinkAfterDwellStartMs = 250;
constexpr int kGridCornerInset = 5;  // where the pointer passes on its way to the parking point
constexpr unsigned kParkPauseMs = 50;
constexpr unsigned kAfterClickPauseMs = 100;
constexpr Color32i kCellColour{255, 0, 0, 64};

enum Grid2ActivationMethods : int32_t { Grid2ByDwell = 0, Grid2ByBlink = 1 };

// Edges are inclusive, so right = left - 1 gives a width of -1 - 0 + 1 = 0. It stands for "no grid
// area" as well as "no current cell".
const Rect<int> kNoRect = Inclusive(0, 0, -1, -1);

// True only when both directions are empty; a rectangle empty in one direction passes, which is
// why PaintCells checks the size again.
bool IsNone(const Rect<int>& r) {
    return r.right < r.left && r.bottom < r.top;
}

// std::clamp needs its low bound not above its high one, so an empty rectangle is treated as its
// left and top edge instead of breaking that rule.
Vector2<int> ClampInto(const Vector2<int>& p, const Rect<int>& r) {
    return {std::clamp(p.x, r.left, std::max(r.left, r.right)), std::clamp(p.y, r.top, std::max(r.top, r.bottom))};
}

// The top centre of the tracked screen, where the pointer waits while the gaze works The Grid 2.
Vector2<int> ParkingPoint(const Rect<int>& screen) {
    // With left 0 and right 1919 this gives 0 + 1920 / 2 = 960, on the topmost pixel row.
    return {screen.left + (screen.right - screen.left + 1) / 2, screen.top};
}

// A folder given by the caller wins, then the caller's finder, then Windows' own Public Documents
// folder. The result can still be empty, which the constructor turns into "not supported".
TheGrid2Support::Services WithDefaults(TheGrid2Support::Services services) {
    if (services.documents.length == 0) {
        services.documents =
            services.findDocuments ? services.findDocuments() : GetKnownFolderPath(FOLDERID_PublicDocuments);
    }
    return services;
}

}  // namespace

TheGrid2Support::TheGrid2Support() : TheGrid2Support(Services{}) {}

// supported_ and log_ are computed from services_, and members are initialised in the order of
// their declaration, so services_ must stay declared before both.
TheGrid2Support::TheGrid2Support(Services services)
    : services_(WithDefaults(std::move(services))),
      // Without the folder every path would lead below the current drive's root: nothing is read.
      supported_(GridLogPath(services_.documents).length != 0),
      log_(GridLogPath(services_.documents)) {
    // Made before the early return below, so that Dwell() has an object to return even when The
    // Grid 2 is not supported.
    if (!services_.dwell)
        ownDwell_ = std::make_unique<DwellOverlayDisplay>();
    if (!supported_) {
        LogLine(logger::Warning,
                L"The Grid 2 support: the Public Documents folder is unknown; The Grid 2 is "
                L"not supported.");
        return;
    }
    // Starting the thread comes last because RunWorker may begin at once and uses the members set
    // up above.
    if (services_.startWorker && !thread_.Start(MakeDirectCallback(this, &TheGrid2Support::RunWorker)))
        LogLine(logger::Warning, L"The Grid 2 support: the worker thread cannot be started.");
}

TheGrid2Support::~TheGrid2Support() {
    StopWorker();
}

void TheGrid2Support::StopWorker() {
    thread_.Stop();
}

// May be null; callers test the result before using it.
EyeTracker* TheGrid2Support::Tracker() const {
    return services_.tracker ? services_.tracker : EyeTracker::Existing();
}

CursorControl& TheGrid2Support::Cursor() const {
    return services_.cursor ? *services_.cursor : *CursorControl::Instance();
}

DwellDisplay& TheGrid2Support::Dwell() const {
    return services_.dwell ? *services_.dwell : *ownDwell_;
}

ConfigStore& TheGrid2Support::Store() const {
    return services_.store ? *services_.store : *ConfigStore::Instance();
}

Time TheGrid2Support::Now() const {
    return services_.clock ? services_.clock() : Time::Now();
}

StringW TheGrid2Support::GetSettingsFilePath(const StringW& user) const {
    return GridSettingsFilePath(services_.documents, user);
}

StringW TheGrid2Support::GetGridFilePath(const StringW& user, const StringW& grid) const {
    return GridFilePath(services_.documents, user, grid);
}

Rect<int> TheGrid2Support::GridRect() const {
    ScopedLock lock(cellsLock_);
    return gridRect_;
}

// Returns a copy, so a caller can go through the cells without holding the lock while the worker
// replaces them.
std::vector<Rect<int>> TheGrid2Support::Cells() const {
    ScopedLock lock(cellsLock_);
    return cells_;
}

// The point is relative to the grid's top-left corner, like the cells. Where cells overlap, the
// first in the grid's order wins.
std::optional<Rect<int>> TheGrid2Support::CellAt(Vector2<int> gridPoint) const {
    ScopedLock lock(cellsLock_);
    for (const Rect<int>& cell : cells_) {
        if (cell.Contains(gridPoint))
            return cell;
    }
    return std::nullopt;
}

// ---- The worker ----

void TheGrid2Support::RunWorker() {
    while (!thread_.StopRequested()) {
        RunPass();
        // Waiting on the stop event instead of sleeping lets a stop request end the pause at once.
        WaitForSingleObject(thread_.StopEvent(), kPassPauseMs);
    }
}

void TheGrid2Support::RunPass() {
    if (!supported_)
        return;
    // The order matters: log lines set the names, the names select the files, and the files give
    // UpdateGrid its layout, so a new grid reaches the cells within one pass.
    log_.ReadNewLines([this](const StringW& line) { OnLogLine(line); });
    ReadFiles();
    // Fired after UpdateGrid has released cellsLock_, so a handler can ask for the new rectangle
    // and cells.
    if (UpdateGrid())
        gridChanged.Fire(false);
}

void TheGrid2Support::OnLogLine(const StringW& line) {
    const GridLogEvent event = ParseGridLogLine(line);
    switch (event.kind) {
    case GridLogEvent::None: return;
    case GridLogEvent::Home:
        // The log does not name the start grid here; ReadFiles fills it in from the user's
        // settings.
        grid_.Clear();
        homePending_ = true;
        changed_ = true;
        return;
    case GridLogEvent::Grid:
    case GridLogEvent::User: break;
    }
    // The names become folders of paths: one that could reach outside The Grid 2's folder is
    // not taken.
    if (!IsPlainFolderName(event.name)) {
        LogLine(logger::Warning, std::wstring(L"The Grid 2 support: the log names a ") +
                                     (event.kind == GridLogEvent::User ? L"user" : L"grid") +
                                     L" that is not a plain folder name; it is ignored.");
        return;
    }
    StringW& current = event.kind == GridLogEvent::User ? user_ : grid_;
    // The log may name the same user or grid again; only a different name causes the files to be
    // read again.
    if (current != event.name) {
        current = event.name;
        changed_ = true;
    }
    // A grid named after a Home line in the same pass overrides it.
    homePending_ = false;
}

void TheGrid2Support::ReadFiles() {
    if (changed_ || homePending_) {
        // A failed read keeps the last settings that could be read.
        if (std::optional<GridUserSettings> read = ReadGridUserSettings(GetSettingsFilePath(user_)))
            settings_ = std::move(read);
    }
    if (settings_) {
        // Until settings have been read once, homePending_ stays set, so the next pass tries again
        // although changed_ is cleared below.
        if (homePending_) {
            if (grid_ != settings_->startGrid) {
                grid_ = settings_->startGrid;
                changed_ = true;
            }
            homePending_ = false;
        }
        if (changed_) {
            const bool appearance = settings_->showTitleBar != appearance_.showTitleBar ||
                                    settings_->titleBarFontSize != appearance_.titleBarFontSize ||
                                    settings_->titleBarFontName != appearance_.titleBarFontName;
            if (appearance) {
                appearance_ = *settings_;
                layoutChanged_ = true;
            }
        }
    }
    if (changed_) {
        if (std::optional<GridLayout> read = ReadGridLayout(GetGridFilePath(user_, grid_))) {
            layout_ = std::move(read);
            layoutChanged_ = true;  // another grid: its cells replace the old ones
        }
        changed_ = false;
    }
}

// Returns whether the overlay must be painted again. While the window is gone the last rectangle
// and cells are kept.
bool TheGrid2Support::UpdateGrid() {
    GridWindowSearch search;
    FindGridWindow(search);
    bool announce = false;
    bool rectChanged = false;
    if (search.found) {
        // A window whose area cannot be determined gets kNoRect, for which ComputeGridCells
        // returns no cells because its width and height are 0.
        const Rect<int> area = GridAreaOf(search.found, appearance_.showTitleBar).value_or(kNoRect);
        ScopedLock lock(cellsLock_);
        if (!(area == gridRect_)) {
            gridRect_ = area;
            // Cleared under the same lock that sets the new rectangle, so CellAt cannot match a
            // cell of the old area before the cells are recomputed below.
            cells_.clear();
            rectChanged = true;
            announce = true;
        }
    }
    // The cells drawn over a window that went (or their absence over one that came back) must be
    // painted again, although the rectangle is kept.
    if ((search.found != nullptr) != windowSeen_)
        announce = true;
    windowSeen_ = search.found != nullptr;
    // HandleGaze reads this copy without taking the lock; windowSeen_ is what the next pass
    // compares with.
    gridWindowSeen_.store(windowSeen_);

    if (rectChanged || layoutChanged_) {
        layoutChanged_ = false;
        ScopedLock lock(cellsLock_);
        // Going from no cells to no cells changes nothing on the screen and is not announced.
        const bool had = !cells_.empty();
        cells_ = layout_ ? ComputeGridCells(*layout_, gridRect_) : std::vector<Rect<int>>();
        if (!cells_.empty() || had)
            announce = true;
    }
    return announce;
}

// ---- The gaze step ----

Rect<int> TheGrid2Support::TrackedScreen() const {
    EyeTracker* tracker = Tracker();
    if (EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr)
        return api->getScreen().bounds;
    return ScreenInfo(true).bounds;
}

void TheGrid2Support::ResetDwell() {
    // Only an icon asked for is taken down: a gaze elsewhere resets on every tick, and the dwell
    // overlay need not hear of it each time.
    if (std::exchange(showingIcon_, false))
        Dwell().Hide(this);
    // An empty time means no dwell is running, and kNoRect differs from a real cell, so the next
    // cell looked at starts afresh.
    dwellStart_ = Time();
    currentCell_ = kNoRect;
}

// Returns true when the gaze was used for The Grid 2, including a blink and a gaze between cells,
// and false when it is lost or elsewhere.
bool TheGrid2Support::HandleGaze() {
    EyeTracker* tracker = Tracker();
    if (!tracker || !supported_)
        return false;
    const uint8_t method = tracker->activationFlags.load();
    const Time now = Now();
    DwellDisplay& dwell = Dwell();
    // In move-only mode the marker still snaps, but a dwell or a blink ends without a click.
    const bool clicking = ClicksByGaze(GetMouseMode(Store()));

    // A dwell clicks at the first tick at or after its time while the gaze still rests on its
    // cell, however late that tick comes.
    const bool dwellDue = (method & EyeTracker::kActivateByDwell) && dwellStart_ != Time() &&
                          now.MillisecondsSince(dwellStart_) >= static_cast<int64_t>(tracker->dwellStartDelayMs) +
                                                                    static_cast<int64_t>(tracker->dwellDurationMs);
    BlinkEvent blink;
    if ((method & EyeTracker::kActivateByBlink) && dwellStart_ != Time() && dwell.IsOwner(this) &&
        tracker->GetBlink(blink) && blink.time.MillisecondsSince(dwellStart_) >= kBlinkAfterDwellStartMs) {
        // Blinks are handled before the gaze point is asked for, because a lost gaze resets the
        // dwell and would discard the blink with it.
        if (clicking)
            ClickAt(dwellPoint_);
        // currentCell_ is kept, so the same cell does not start again until the gaze has left it.
        dwellStart_ = Time();
        return true;
    }

    Vector2<double> gaze;
    if (!tracker->GetGazePoint(gaze)) {
        ResetDwell();
        return false;
    }
    // Without The Grid 2 on the screen (the worker looks every pass) the windows are not searched
    // at every sample.
    if (!gridWindowSeen_.load()) {
        ResetDwell();
        return false;
    }
    const Rect<int> screen = TrackedScreen();
    // Gaze coordinates are relative to the tracked screen, so its corner is added to get desktop
    // coordinates.
    const Vector2<int> screenPoint =
        ClampInto({RoundToInt(gaze.x + screen.left), RoundToInt(gaze.y + screen.top)}, screen);
    GridWindowSearch search;
    search.point = screenPoint;
    FindGridWindow(search);
    // Another window covering the grid at this point takes the gaze away from the cells beneath.
    if (!search.found || search.underPoint != search.found) {
        ResetDwell();
        return false;
    }

    const Rect<int> grid = GridRect();
    const Vector2<int> gridPoint{RoundToInt(gaze.x + screen.left - grid.left),
                                 RoundToInt(gaze.y + screen.top - grid.top)};
    if (const std::optional<Rect<int>> cell = CellAt(gridPoint)) {
        // With the grid's left at 100 and a cell from 12 to 111, the centre is 100 + 124 / 2 =
        // 162. Clamping keeps it on the screen when the cell hangs over the edge.
        const Vector2<int> centre = ClampInto(
            {grid.left + (cell->left + cell->right + 1) / 2, grid.top + (cell->top + cell->bottom + 1) / 2}, screen);
        const Vector2<int> marker{centre.x - screen.left, centre.y - screen.top};
        // Entering another cell restarts the timing, so a dwell that came due on the previous cell
        // does not click on this tick.
        if (!(*cell == currentCell_)) {
            switch (Store().GetInt(ActivationMethod)) {
            case Grid2ByDwell:
                dwell.StartDwellAt(marker, this);
                showingIcon_ = true;
                break;
            case Grid2ByBlink:
                dwell.ShowMarkerAt(marker, this);
                showingIcon_ = true;
                break;
            default: break;  // the switch key clicks; no marker here
            }
            dwellStart_ = now;
            dwellPoint_ = centre;
            currentCell_ = *cell;
        } else {
            // With a start at 1000 ms, a delay of 200 and a duration of 800, the dwell is due from
            // 2000 ms. Clearing the start first makes it end once per visit, even if no click
            // follows.
            if (dwellDue) {
                dwellStart_ = Time();
                if (clicking && dwell.IsOwner(this))
                    ClickAt(dwellPoint_);
            }
            if (showingIcon_)
                dwell.MoveTo(marker, this);
        }
    } else if (!IsNone(currentCell_)) {
        ResetDwell();
    }
    ParkPointer(screen);
    return true;
}

void TheGrid2Support::ParkPointer(const Rect<int>& screen) {
    const Vector2<int> parking = ParkingPoint(screen);
    CursorControl& cursor = Cursor();
    // Without this check the pointer would be sent through the grid's corner again on every gaze
    // step.
    if (cursor.LastRequestedTarget() == parking)
        return;
    const Rect<int> grid = GridRect();
    cursor.MoveTo({grid.left + kGridCornerInset, grid.top + kGridCornerInset});
    cursor.Delay(kParkPauseMs);
    cursor.MoveTo(parking);
}

void TheGrid2Support::ClickAt(Vector2<int> screenPoint) {
    // The cells come from files any local user can write, and the window may have moved or shrunk
    // since they were computed: a click lands in The Grid 2's own window or nowhere.
    if (!IsGridWindowAt(screenPoint)) {
        LogLine(logger::Warning, L"The Grid 2 support: the cell's centre " + std::to_wstring(screenPoint.x) + L"," +
                                     std::to_wstring(screenPoint.y) +
                                     L" is not on The Grid 2's window; no click is made.");
        return;
    }
    CursorControl& cursor = Cursor();
    cursor.ClickAt(screenPoint);
    const Rect<int> grid = GridRect();
    cursor.MoveTo({grid.left + kGridCornerInset, grid.top + kGridCornerInset});
    cursor.Delay(kAfterClickPauseMs);
    // Ends on the same parking point that ParkPointer uses, so the pointer does not stay on the
    // clicked cell.
    cursor.MoveTo(ParkingPoint(TrackedScreen()));
}

// ---- Painting ----

bool TheGrid2Support::PaintCells(UIWindowsImage& image) {
    const Rect<int> grid = GridRect();
    const std::vector<Rect<int>> cells = Cells();
    if (IsNone(grid))
        return false;
    GridWindowSearch search;
    FindGridWindow(search);
    if (!search.found || IsIconic(search.found))
        return false;

    const Rect<int> screen = TrackedScreen();
    const Vector2<int> size{grid.right - grid.left + 1, grid.bottom - grid.top + 1};
    // Catches an area that is empty in one direction only, which IsNone lets through.
    if (size.x <= 0 || size.y <= 0)
        return false;
    // The image is placed relative to the tracked screen, so that screen's corner is subtracted
    // from the grid's desktop position.
    image.SetRect({grid.left - screen.left, grid.top - screen.top}, size, false);
    if (!image.ownedImage)
        image.SetImage(std::make_unique<Image>());
    Image* picture = image.ownedImage.get();
    picture->SetSize(size);
    RenderContext* context = picture->GetDrawContext();
    context->BeginDraw();  // nothing when a draw is open
    // The picture is reused between calls, so it is wiped to transparent first; otherwise cells of
    // the previous grid would remain.
    context->Clear({0, 0, 0, 0});
    // The picture's origin is the grid's top-left corner, so the cells can be drawn without
    // shifting them.
    for (const Rect<int>& cell : cells)
        context->FillRect(cell, kCellColour);
    return true;
}
