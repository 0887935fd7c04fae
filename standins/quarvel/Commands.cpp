/*
 * Runs text scripts that control the simulated tracker. RunScript checks the text, splits it at
 * semicolons and line breaks and hands the commands one by one to RunCommand, which checks the
 * arguments and then reads or changes the shared tracker state under its lock, or turns to
 * Delivery or the journal. The first failing command ends the script, and what earlier commands
 * did stays done. Otherwise only the last command's answer is returned, so a query belongs at the
 * end of a script.
 */
#include "standins/quarvel/Commands.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include "standins/quarvel/Delivery.h"
#include "standins/quarvel/Journal.h"
#include "standins/quarvel/QuarvelSimControl.h"
#include "standins/quarvel/TrackerState.h"

namespace {

// When ok is false, text is the reason. RunScript puts "ok" or "error" in front, so the texts
// carry neither.
struct Answer {
    bool ok = true;
    std::string text;
};

Answer Ok(std::string text = {}) {
    return Answer{true, std::move(text)};
}

Answer Error(std::string reason) {
    return Answer{false, std::move(reason)};
}

bool IsAllowedCharacter(char c) {
    // Carriage returns are let through so that scripts with "\r\n" line ends work; Trim removes
    // them from the ends of each command.
    return (c >= ' ' && c <= '~') || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The whole text must be one decimal number: "12x" fails because end stops at the x. Value may be
// written even when the answer is false, so callers use it only after success.
bool ParseInt(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old error would make a good
    // number fail.
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// Numbers separated by commas or blanks.
bool ParseCodes(const std::string& text, std::deque<std::int32_t>& codes) {
    std::string spaced = text;
    for (char& c : spaced) {
        if (c == ',')
            c = ' ';
    }
    std::istringstream in(spaced);
    std::string item;
    // Collected apart, so a bad item leaves the caller's codes as they were. "5, 0 7" gives 5, 0
    // and 7; empty text gives an empty list.
    std::deque<std::int32_t> parsed;
    while (in >> item) {
        long long value = 0;
        if (!ParseInt(item, INT32_MIN, INT32_MAX, value))
            return false;
        parsed.push_back(static_cast<std::int32_t>(value));
    }
    codes = std::move(parsed);
    return true;
}

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return {};
    // The first call only measures. The size is passed explicitly, so the length counts no
    // terminator and the string gets none as an extra character.
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The member pointer picks the queue, so one function serves all four commands. New codes replace
// those still waiting, and a command without arguments empties the queue.
Answer SetCodes(std::deque<std::int32_t> TrackerState::*codes, const std::string& arguments) {
    std::deque<std::int32_t> parsed;
    if (!ParseCodes(arguments, parsed))
        return Error("codes are whole numbers separated by commas");
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.*codes = std::move(parsed);
    return Ok();
}

// Changes the generator's settings; the delivery thread picks them up.
Answer ChangeGenerator(const std::function<void(GeneratorSettings&)>& change) {
    {
        TrackerState& tracker = Tracker();
        std::scoped_lock lock(tracker.lock);
        change(tracker.generator);
    }
    // Comes after the block, so this thread no longer holds the lock when it wakes the delivery
    // thread.
    Delivery::Instance().Wake();
    return Ok();
}

// The tracker's lock is held only while the state itself is reset; Delivery is reset before and
// woken after with the lock free.
Answer Reset() {
    Delivery::Instance().Reset();
    {
        TrackerState& tracker = Tracker();
        std::scoped_lock lock(tracker.lock);
        tracker.Reset();
    }
    ClearJournal();
    Delivery::Instance().Wake();
    return Ok();
}

Answer Status() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    char text[512];
    // The method is that of the calibration in use, not of a set-up still waiting to start.
    // snprintf cuts the text if it outgrows the buffer.
    std::snprintf(
        text, sizeof text,
        "connected=%d server-pid=%lu server-window-closed=%d calibration-status=%d calibration-method=%d "
        "delivered=%llu "
        "serial=%s tracked-eyes=%d speed=%d filter=%d low-power=%d resolution=%dx%d generator=%s rate=%d "
        "presence-queries=%llu",
        tracker.IsConnected() ? 1 : 0, static_cast<unsigned long>(tracker.server.ProcessId()),
        tracker.server.WindowClosed() ? 1 : 0, tracker.calibration.Status(), tracker.calibration.Active().method,
        static_cast<unsigned long long>(Delivery::Instance().DeliveredSamples()), tracker.serialNumber.c_str(),
        tracker.trackedEyes, tracker.speedMode, tracker.gazeFilter ? 1 : 0, tracker.lowPowerPickUp ? 1 : 0,
        tracker.generator.screenWidth, tracker.generator.screenHeight, tracker.generator.enabled ? "on" : "off",
        tracker.generator.rateHz, static_cast<unsigned long long>(tracker.presenceQueries));
    return Ok(text);
}

// Each branch takes the lock for itself, since Reset, SetCodes, ChangeGenerator and Status lock
// the tracker on their own. Arguments arrive trimmed and may be empty.
Answer RunCommand(const std::string& name, const std::string& arguments) {
    TrackerState& tracker = Tracker();
    if (name == "reset")
        return Reset();
    if (name == "start-codes")
        return SetCodes(&TrackerState::startCodes, arguments);
    if (name == "save-codes")
        return SetCodes(&TrackerState::saveCodes, arguments);
    if (name == "accept-codes")
        return SetCodes(&TrackerState::acceptCodes, arguments);
    if (name == "load-codes")
        return SetCodes(&TrackerState::loadCodes, arguments);
    if (name == "announce-delay") {
        long long value = 0;
        if (!ParseInt(arguments, 0, 60000, value))
            return Error("announce-delay: number out of range");
        std::scoped_lock lock(tracker.lock);
        tracker.announceDelayMs = static_cast<std::uint32_t>(value);
        return Ok();
    }
    if (name == "calibrations-file") {
        if (arguments.empty())
            return Error("calibrations-file needs a path or none");
        std::scoped_lock lock(tracker.lock);
        // The word none becomes an empty path, which keeps the calibrations in memory only. Either
        // way the store drops what it held.
        bool read = tracker.calibrations.SetFile(arguments == "none" ? std::wstring() : Widen(arguments));
        return read ? Ok() : Error("the calibrations file cannot be read");
    }
    if (name == "generator") {
        if (arguments != "on" && arguments != "off")
            return Error("generator on|off");
        return ChangeGenerator([&](GeneratorSettings& s) { s.enabled = arguments == "on"; });
    }
    if (name == "rate" || name == "seed" || name == "blink-interval") {
        long long value = 0;
        bool isRate = name == "rate";
        bool isSeed = name == "seed";
        // Allowed are 1 to 1000 for rate, the full unsigned 32-bit range for seed and 0 to 600000
        // for blink-interval. The seed's upper limit is why value is wider than 32 bits.
        if (!ParseInt(arguments, isRate ? 1 : 0, isRate ? 1000 : isSeed ? UINT32_MAX : 600000, value))
            return Error(name + ": number out of range");
        // Capturing by reference is fine because ChangeGenerator calls the function before it
        // returns.
        return ChangeGenerator([&](GeneratorSettings& s) {
            if (isRate)
                s.rateHz = static_cast<std::int32_t>(value);
            else if (isSeed)
                s.seed = static_cast<std::uint32_t>(value);
            else
                s.blinkIntervalMs = static_cast<std::int32_t>(value);
        });
    }
    if (name == "points") {
        std::vector<GazePoint> points;
        std::istringstream in(arguments);
        std::string item;
        // Blanks separate the points, so "100,200 300,400" is two points while "100, 200" fails
        // for want of a number after the first comma. The settings change only once the whole list
        // has been read.
        while (in >> item) {
            size_t comma = item.find(',');
            long long x = 0, y = 0;
            if (comma == std::string::npos || !ParseInt(item.substr(0, comma), -100000, 100000, x) ||
                !ParseInt(item.substr(comma + 1), -100000, 100000, y))
                return Error("points <x>,<y> ...");
            points.push_back({static_cast<double>(x), static_cast<double>(y)});
        }
        return ChangeGenerator([&](GeneratorSettings& s) { s.points = points; });
    }
    if (name == "serial") {
        // 68 characters fill the whole buffer without a terminator, as a faulty device might.
        bool valid = !arguments.empty() && arguments.size() <= kQvSerialNumberSize;
        for (char c : arguments)
            valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.');
        if (!valid)
            return Error("serial: 1 to 68 letters, digits, '-', '_' or '.'");
        std::scoped_lock lock(tracker.lock);
        tracker.serialNumber = arguments;
        return Ok();
    }
    if (name == "server-file") {
        // Slashes and colons are refused so that a bare file name is given, not a path or a drive.
        bool valid =
            !arguments.empty() && arguments.size() < MAX_PATH && arguments.find_first_of("\\/:") == std::string::npos;
        if (!valid)
            return Error("server-file <file name in the library's folder>");
        std::scoped_lock lock(tracker.lock);
        tracker.server.SetFileName(Widen(arguments));
        return Ok();
    }
    if (name == "presence") {
        std::scoped_lock lock(tracker.lock);
        // Without arguments this is a query, and it is counted; status reports the count as
        // presence-queries.
        if (arguments.empty()) {
            ++tracker.presenceQueries;
            char text[64];
            std::snprintf(text, sizeof text, "camera=%d sola=%d", tracker.cameraPresence, tracker.solaPresence);
            return Ok(text);
        }
        std::istringstream in(arguments);
        std::string camera, sola;
        in >> camera >> sola;
        long long cameraValue = 0, solaValue = 0;
        // The second number may be left out and then counts as 0, not as unchanged: "presence 3"
        // sets the camera to 3 and sola to 0.
        if (!ParseInt(camera, 0, 6, cameraValue) || (!sola.empty() && !ParseInt(sola, 0, 6, solaValue)))
            return Error("presence <camera 0-6> [<sola 0-6>]");
        tracker.cameraPresence = static_cast<std::int32_t>(cameraValue);
        tracker.solaPresence = static_cast<std::int32_t>(solaValue);
        return Ok();
    }
    if (name == "stop-server") {
        {
            std::scoped_lock lock(tracker.lock);
            tracker.server.Stop();
        }
        Delivery::Instance().Wake();
        return Ok();
    }
    if (name == "status")
        return Status();
    // The leading line break makes RunScript put "ok" on a line of its own, with the journal below
    // it.
    if (name == "journal")
        return Ok("\n" + JournalText());
    if (name == "clear-journal") {
        ClearJournal();
        return Ok();
    }
    if (name == "calibrations") {
        std::scoped_lock lock(tracker.lock);
        std::string names;
        // Valid names hold no blanks, so a blank is enough to separate them.
        for (const std::string& calibration : tracker.calibrations.Names())
            names += (names.empty() ? "" : " ") + calibration;
        return Ok(names);
    }
    return Error("unknown command '" + name + "'");
}

}  // namespace

std::string RunScript(std::string_view script) {
    if (script.size() > kQvSimMaxCommandBytes)
        return "error the script is too long";
    // The whole script is checked before the first command runs, so a bad character means that
    // nothing is carried out.
    for (char c : script) {
        if (!IsAllowedCharacter(c))
            return "error the script holds characters other than printable ASCII";
    }
    // The answer for a script that holds no commands at all.
    Answer last = Ok();
    size_t start = 0;
    // A start equal to the size is still allowed: after a closing separator it yields one empty
    // command, which is skipped, and end + 1 then ends the loop.
    while (start <= script.size()) {
        // There is no quoting, so an argument cannot contain a semicolon or a line break.
        size_t end = script.find_first_of(";\n", start);
        if (end == std::string_view::npos)
            end = script.size();
        std::string command = Trim(script.substr(start, end - start));
        start = end + 1;
        if (command.empty())
            continue;
        // Without a blank the position is npos, and the whole command becomes the name.
        size_t blank = command.find_first_of(" \t");
        std::string name = command.substr(0, blank);
        std::string arguments = blank == std::string::npos ? std::string() : Trim(command.substr(blank + 1));
        last = RunCommand(name, arguments);
        if (!last.ok)
            return "error " + last.text;
    }
    if (last.text.empty() || last.text[0] == '\n')
        return "ok" + last.text;
    return "ok " + last.text;
}
