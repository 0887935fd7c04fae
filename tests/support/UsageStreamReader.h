// A reader of usage record streams for tests: each record becomes a line of text, so a stream can
// be compared with what happened ("malformed" where a record breaks off).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/StringA.h"
#include "services/UsageRecords.h"

// Decodes a stream front to back: Records asks Record for one line at a time, and Record reads a
// code and then that code's fields through Number and Text. All of them share the cursor at_,
// which only moves forward, so one object decodes its stream once.
class UsageStreamReader {
public:
    explicit UsageStreamReader(std::string bytes) : bytes_(std::move(bytes)) {}

    std::vector<std::string> Records() {
        std::vector<std::string> records;
        while (at_ < bytes_.size()) {
            std::string record;
            if (!Record(record)) {
                // Records carry no length of their own, so after a bad one the start of the next
                // cannot be found and reading ends.
                records.push_back("malformed");
                break;
            }
            records.push_back(record);
        }
        return records;
    }

private:
    // Reads a signed variable-length number: seven bits per byte, lowest group first, with the
    // high bit set while more bytes follow. The bytes C8 01 give 72 + 128 = 200.
    bool Number(int64_t& out) {
        out = 0;
        int shift = 0;
        for (;;) {
            // Stops at the end of the data and refuses an eleventh byte, which would lie beyond 64
            // bits.
            if (at_ >= bytes_.size() || shift > 63)
                return false;
            const uint8_t byte = static_cast<uint8_t>(bytes_[at_++]);
            out |= static_cast<int64_t>(byte & 0x7F) << shift;
            shift += 7;
            if (!(byte & 0x80)) {
                // Bit 0x40 of the last byte is the sign and fills the bits above. The single byte
                // 7F gives 127, then 127 | -128 = -1.
                if ((byte & 0x40) && shift < 64)
                    out |= -(int64_t{1} << shift);
                return true;
            }
        }
    }
    bool Text(std::string& out) {
        int64_t length = 0;
        // Numbers are signed, so a negative length is ruled out before the cast to unsigned.
        // Comparing with the bytes left, instead of adding to at_, cannot overflow.
        if (!Number(length) || length < 0 || static_cast<uint64_t>(length) > bytes_.size() - at_)
            return false;
        out = bytes_.substr(at_, static_cast<size_t>(length));
        at_ += static_cast<size_t>(length);
        return true;
    }
    bool Record(std::string& record) {
        int64_t code = 0, a = 0, b = 0;
        std::string name, item;
        if (!Number(code))
            return false;
        // In each case the && chain reads the fields in stream order and stops at the first that
        // breaks off; the comma expression then sets the line and yields true. The order of the
        // calls is therefore the record's layout.
        switch (code) {
        case UsageStartTime: return Number(a) && (record = "start " + std::to_string(a), true);
        case UsageTimeStep: return Number(a) && (record = "step " + std::to_string(a), true);
        case UsageButtonByMouse: return Text(name) && (record = "button by mouse: " + name, true);
        case UsageButtonByGaze: return Text(name) && (record = "button by gaze: " + name, true);
        case UsageCheckedByMouse: return Text(name) && (record = "checked by mouse: " + name, true);
        case UsageCheckedByGaze: return Text(name) && (record = "checked by gaze: " + name, true);
        case UsageUncheckedByMouse: return Text(name) && (record = "unchecked by mouse: " + name, true);
        case UsageUncheckedByGaze: return Text(name) && (record = "unchecked by gaze: " + name, true);
        case UsageListByMouse:
            return Text(name) && Text(item) && (record = "list by mouse: " + name + ", " + item, true);
        case UsageListByGaze: return Text(name) && Text(item) && (record = "list by gaze: " + name + ", " + item, true);
        case UsageSliderByMouse:
            return Text(name) && Number(a) && (record = "slider by mouse: " + name + " = " + std::to_string(a), true);
        case UsageSliderByGaze:
            return Text(name) && Number(a) && (record = "slider by gaze: " + name + " = " + std::to_string(a), true);
        case UsageIntSetting:
            return Number(a) && Number(b) && (record = "int " + std::to_string(a) + " = " + std::to_string(b), true);
        case UsageBoolSettingTrue: return Number(a) && (record = "bool " + std::to_string(a) + " = true", true);
        case UsageBoolSettingFalse: return Number(a) && (record = "bool " + std::to_string(a) + " = false", true);
        case UsageStringSetting:
            // The stream holds the setting's number and a character count here, not the text
            // itself.
            return Number(a) && Number(b) &&
                   (record = "text " + std::to_string(a) + " of " + std::to_string(b) + " characters", true);
        case UsageOnBattery: return record = "battery", true;
        case UsageOnAcPower: return record = "mains", true;
        default: return false;  // no record of the stream
        }
    }

    std::string bytes_;
    size_t at_ = 0;
};

inline std::vector<std::string> DecodeUsageRecords(const StringA& stream) {
    // The length is passed along because a stream may contain zero bytes, such as the number 0,
    // where a plain C string would end.
    return UsageStreamReader(std::string(stream.CStr(), stream.length)).Records();
}
