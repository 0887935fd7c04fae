// The usage recorder as the feedback server sees it: a scripted session (settings, controls used by
// mouse and by gaze in a real window, battery and mains) decoded record by record by a small reader
// of the stream and compared with what happened; the bytes of single records; the 8192-byte
// threshold; the compressed batch reaching our stand-in feedback server, which inflates and checks
// it; and a stream that stays readable while settings change on other threads.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "WebServerFixture.h"
#include "core/ConfigStore.h"
#include "services/FeedbackUploader.h"
#include "services/UsageDataFeedbackCollector.h"
#include "services/UsageRecords.h"
#include "support/TestRegistry.h"
#include "support/UsageStreamReader.h"
#include "support/WaitUntil.h"
#include "ui/ControlSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCheckbox.h"
#include "ui/UIWindowsList.h"
#include "ui/UIWindowsOptionBox.h"
#include "ui/UIWindowsSlider.h"

namespace {

// Clocks in both fixtures begin at this second and move only when a test adds to now, so start
// records, steps and upload names can be compared exactly.
constexpr int64_t kStart = 1700000000;

// The cast to uint8_t matters where char is signed: E8 would otherwise be widened to FFFFFFE8 and
// cut off by the four-byte buffer, which has room for a space, two digits and the terminator.
std::string UsageRecorderHex(const StringA& bytes) {
    std::string hex;
    for (unsigned i = 0; i < bytes.length; ++i) {
        char pair[4];
        snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", static_cast<uint8_t>(bytes.CStr()[i]));
        hex += pair;
    }
    return hex;
}

// Gives each test a store under its own registry key, a clock it sets by hand and an uploader
// aimed at an unused local port. Recorders are made inside the tests from Options(), which holds
// pointers into the fixture, so they must be gone before it is.
class UsageRecorder : public testing::Test {
protected:
    // Static because it runs while the members are still being constructed; it may use only the
    // key passed in.
    static ConfigStore::RegistryLocation Location(const TestRegistryKey& key) {
        ConfigStore::RegistryLocation location;
        location.productKey = key.Path();
        location.oldEditionKey = key.Sub(L"Old");
        return location;
    }

    UsageDataFeedbackCollector::Options Options() {
        UsageDataFeedbackCollector::Options options;
        options.store = &store;
        options.uploader = &uploader;
        // Read anew at each call, so adding to now takes effect on a recorder that already exists.
        // The value is atomic because settings may change on other threads.
        options.clock = [this] { return now.load(); };
        options.serialNumber = [] { return StringW(L"QV-4711"); };
        return options;
    }

    // The records of every setting as the store holds them now, in the table's order.
    std::vector<std::string> AllSettings() {
        // Builds the text the decoder should produce, straight from the store. The result holds
        // only for the moment of the call, so tests call it again after a reload instead of
        // reusing an earlier list.
        std::vector<std::string> records;
        for (int32_t id : store.GetIds()) {
            const EID setting = static_cast<EID>(id);
            const std::string name = std::to_string(id);
            switch (store.GetType(setting)) {
            case ConfigEntry::Int:
                records.push_back("int " + name + " = " + std::to_string(store.GetInt(setting)));
                break;
            case ConfigEntry::UInt:
                // GetInt returns a signed value for unsigned settings too, so the cast is what
                // makes a stored -1 read 4294967295. The decoder prints both kinds as "int".
                records.push_back("int " + name + " = " + std::to_string(static_cast<uint32_t>(store.GetInt(setting))));
                break;
            case ConfigEntry::Bool:
                records.push_back("bool " + name + " = " + (store.GetBool(setting) ? "true" : "false"));
                break;
            case ConfigEntry::String:
                // Only the length is expected, since the stream does not carry the text of a
                // setting.
                records.push_back("text " + name + " of " + std::to_string(store.GetString(setting).length) +
                                  " characters");
                break;
            }
        }
        return records;
    }

    // The order of these members matters: the store is built from the key, and destruction runs
    // backwards, so the key outlasts the store.
    TestRegistryKey key{L"Software\\Tessivo Tests\\Usage"};
    ConfigStore store{Location(key)};
    std::atomic<int64_t> now{kStart};
    // Nothing here is meant to reach a server; should a batch be handed on, it stays on this machine.
    FeedbackUploader uploader{{.host = L"127.0.0.1", .port = UnusedPort()}};
};

// Builds the expected list step by step beside the session, then decodes the whole stream once at
// the end. Every action that should leave a record needs its line at the same place in expected.
TEST_F(UsageRecorder, AScriptedSessionDecodesToWhatHappened) {
    controltest::ParkPointer();
    controltest::CommandRoot window(500, 500, 300, 200);
    auto* save = window.AddChild(std::make_unique<UIWindowsButton>());
    save->caption = LocalizedText(L"Save");
    save->commandId = 1;
    // The button covers x 50 to 250 and y 50 to 150, the check box below starts at y 160 and is 35
    // high. The clicks at (100, 100) and (100, 177) therefore land well inside one control each.
    save->position = {50, 50};
    save->size = {200, 100};
    save->flags |= ElementVisible;
    auto* sound = window.AddChild(std::make_unique<UIWindowsCheckbox>());
    sound->caption = LocalizedText(L"Sound");
    sound->commandId = 2;
    sound->position = {10, 160};
    sound->size = {280, 35};
    sound->flags |= ElementVisible;
    auto* volume = window.AddChild(std::make_unique<UIWindowsSlider>());
    volume->SetText(LocalizedText(L"Volume"));
    auto* language = window.AddChild(std::make_unique<UIWindowsList>(false));
    auto* profiles = window.AddChild(std::make_unique<UIWindowsList>(false));
    // Kinds that are not recorded.
    auto* label = window.AddChild(std::make_unique<UIWindowsStatic>());
    label->caption = LocalizedText(L"Label");
    auto* options = window.AddChild(std::make_unique<UIWindowsOptionBox>());
    window.Show(ShowDefaultMode);
    ASSERT_NE(window.hwnd, nullptr);

    // Set before the recorder exists, so it belongs to the opening snapshot, where it shows as a
    // text of 21 characters.
    store.SetString(CurrentUserProfile, L"Ann's private profile");
    UsageDataFeedbackCollector recorder(Options());
    // A stream opens with the full second, followed by one record for each setting. The store must
    // not change between making the recorder and reading AllSettings here.
    std::vector<std::string> expected{"start " + std::to_string(kStart)};
    for (const std::string& setting : AllSettings())
        expected.push_back(setting);

    store.SetBool(MouseModeLock, 1);  // the same second: no time record before it
    // Time is written as a difference, and only when a record follows: the three changes after
    // this share a single "step 3".
    now += 3;
    store.SetInt(MouseDwellDuration, 1200);
    store.SetInt(MouseIdleDelay, -1);  // unsigned
    store.SetString(WindowSetupPLAY, L"10;20;300;400");
    expected.insert(expected.end(),
                    {"bool 1 = true", "step 3", "int 10 = 1200", "int 19 = 4294967295", "text 41 of 13 characters"});

    // Real clicks on the button and the check box, and activations as the toolkit announces them.
    auto click = [&](int x, int y) {
        ASSERT_TRUE(PostMessageW(window.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y)));
        ASSERT_TRUE(PostMessageW(window.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y)));
        ASSERT_TRUE(window.FlushPosted());
    };
    click(100, 100);
    click(100, 177);
    // A click reports the check box but does not switch it: the first click is recorded as
    // unchecked, and only after this call does the next one read checked. SetChecked itself leaves
    // no record.
    ASSERT_TRUE(treetest::GuiCall::On(&window, [&] { sound->SetChecked(true); }));  // the owner's part
    click(100, 177);
    ASSERT_EQ(window.log.Count(), 3u) << "the clicks reached the button and the check box";
    now += 1;
    ASSERT_TRUE(treetest::GuiCall::On(&window, [&] {
        save->GazeActivate();
        sound->GazeActivate();
        // Setting the value silently adds no record; the activation after it reports the 40.
        volume->SetValueSilently(40);
        volume->Activate();
        language->SetTitle(LocalizedText(L"Language"));
        language->AddItem(7, LocalizedText(L"Deutsch"), nullptr);
        language->selectedItem = 0;  // as a pick leaves it when the list announces it
        language->GazeActivate();
        // These two activations have no line in expected, so a record for either would shift the
        // rest and fail the comparison.
        label->Activate();
        options->Activate();
        // A profile picked through its item button: the user's name by its length only.
        profiles->SetTitle(LocalizedText(L"Profiles"));
        profiles->AddItem(0, LocalizedText::FromUser(L"Ann's private profile"), nullptr);
        // One activation gives two records, first the button and then its list. The 21 characters
        // of the profile name appear as 21 stars in both, while the title Profiles stays readable.
        profiles->items[0].button->Activate();
    }));
    expected.insert(expected.end(),
                    {"button by mouse: Save", "unchecked by mouse: Sound", "checked by mouse: Sound", "step 1",
                     "button by gaze: Save", "checked by gaze: Sound", "slider by mouse: Volume = 40",
                     "list by gaze: Language, Deutsch", "button by mouse: " + std::string(21, '*'),
                     "list by mouse: Profiles, " + std::string(21, '*')});

    now += 60;
    // The step of 60 precedes only the battery record; mains follows in the same second and needs
    // none.
    recorder.RecordOnBattery();
    recorder.RecordOnAcPower();
    expected.insert(expected.end(), {"step 60", "battery", "mains"});

    store.Save(false, true);
    store.Load(false, true);  // the profile again from the registry: every setting is recorded
    for (const std::string& setting : AllSettings())
        expected.push_back(setting);

    const StringA stream = recorder.PendingRecords();
    const std::vector<std::string> records = DecodeUsageRecords(stream);
    // The snapshot first, then the session, compared apart so a difference shows where it is.
    const size_t snapshot = 1 + AllSettings().size();
    // Must stop the test on failure, because the iterator arithmetic below would run past the end
    // of a shorter list.
    ASSERT_GT(records.size(), snapshot);
    EXPECT_EQ(std::vector<std::string>(records.begin(), records.begin() + snapshot),
              std::vector<std::string>(expected.begin(), expected.begin() + snapshot));
    EXPECT_EQ(std::vector<std::string>(records.begin() + snapshot, records.end()),
              std::vector<std::string>(expected.begin() + snapshot, expected.end()));
    // Searches the raw bytes, not the decoded text, which already hides names behind lengths and
    // stars. The length is passed because a zero byte in the stream would otherwise end the
    // string.
    EXPECT_EQ(std::string(stream.CStr(), stream.length).find("Ann"), std::string::npos)
        << "a text the user gave is personal and never recorded";
    window.Close();
}

// Fixes the byte layout that a reader of the stream depends on: a kind byte, then ids, numbers and
// text lengths in groups of seven bits, lowest first, with the top bit set while more follow.
// Numbers are signed, so bit 6 of the last byte gives the sign.
TEST(UsageRecords, RecordsHaveTheirBytes) {
    TestRegistryKey key{L"Software\\Tessivo Tests\\UsageBytes"};
    ConfigStore::RegistryLocation location;
    location.productKey = key.Path();
    ConfigStore store(location);
    struct Case {
        const char* name;
        // A function, so that each record is made inside the loop under its case's name, right
        // after the case has set its own value in the shared store.
        std::function<StringA()> record;
        std::string bytes;
    };
    const Case cases[] = {
        {"a boolean setting turned on",
         [&] {
             // The value has no byte of its own: 0E carries the on state and 01 is the id.
             store.SetBool(MouseModeLock, 1);
             return SettingRecord(store, MouseModeLock);
         },
         "0E 01"},
        {"an integer setting",
         [&] {
             // 1000 is 0x3E8: the low seven bits 68 with the top bit set give E8, and the
             // remaining 7 gives 07.
             store.SetInt(MouseDwellDuration, 1000);
             return SettingRecord(store, MouseDwellDuration);
         },
         "0D 0A E8 07"},
        {"a negative integer setting",
         [&] {
             store.SetInt(MouseMoveDeadArea, -2);
             return SettingRecord(store, MouseMoveDeadArea);
         },
         "0D 07 7E"},
        {"an unsigned setting of 64",
         [&] {
             store.SetInt(MouseIdleDelay, 64);
             return SettingRecord(store, MouseIdleDelay);
         },
         "0D 13 C0 00"},
        {"an unsigned setting above the signed range",
         [&] {
             // The stored -1 has to go out as 4294967295: four bytes of seven one bits cover 28
             // bits, and 0F holds the last four. Written as signed it would be the single byte 7F.
             store.SetInt(MouseIdleDelay, -1);
             return SettingRecord(store, MouseIdleDelay);
         },
         "0D 13 FF FF FF FF 0F"},
        {"a text setting: its id and length only",
         [&] {
             store.SetString(CurrentUserProfile, L"Ann");
             return SettingRecord(store, CurrentUserProfile);
         },
         "10 22 03"},
        {"an id the store does not know", [&] { return SettingRecord(store, 56); }, ""},
        {"a button captioned with the user's text: as many stars as characters",
         [] {
             return ActivationRecord({.kind = ControlUsage::Kind::Button, .name = {StringW(L"Ann"), true}}, false);
         },
         "03 03 2A 2A 2A"},
        {"a list: the program's title as it reads, the user's item by its length",
         [] {
             return ActivationRecord(
                 {.kind = ControlUsage::Kind::List, .name = {StringW(L"Pr")}, .item = {StringW(L"Ann"), true}}, true);
         },
         "0A 02 50 72 03 2A 2A 2A"},
        {"a check box and a slider keep their state and value",
         [] {
             // Both records are joined to show that they need no separator. Checked and by gaze
             // are part of the kind 06, while the slider's -2 follows its name as 7E.
             StringA both = ActivationRecord(
                 {.kind = ControlUsage::Kind::Checkbox, .name = {StringW(L"S")}, .checked = true}, true);
             const StringA slider =
                 ActivationRecord({.kind = ControlUsage::Kind::Slider, .name = {StringW(L"V")}, .value = -2}, false);
             both.Append(slider.CStr(), slider.length);
             return both;
         },
         "06 01 53 0B 01 56 7E"},
        {"a kind that is not recorded", [] { return ActivationRecord({}, false); }, ""},
        {"battery", [] { return UsageRecord(UsageOnBattery).Bytes(); }, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UsageRecorderHex(c.record()), c.bytes);
    }
    // Text lengths: 63 fits one byte; 64 needs a second, since bit 6 of the first is the sign.
    const StringA short63 = UsageRecord(UsageButtonByMouse).Text(StringW(std::wstring(63, L'a').c_str())).Bytes();
    const StringA long64 = UsageRecord(UsageButtonByMouse).Text(StringW(std::wstring(64, L'a').c_str())).Bytes();
    // Five characters of hex text are two bytes, eight are three. For 64 the low seven bits are
    // 40, whose bit 6 would read as a minus sign, so C0 00 is written instead.
    EXPECT_EQ(UsageRecorderHex(short63).substr(0, 5), "03 3F");
    EXPECT_EQ(short63.length, 2u + 63u);
    EXPECT_EQ(UsageRecorderHex(long64).substr(0, 8), "03 C0 00");
    EXPECT_EQ(long64.length, 3u + 64u);
}

TEST_F(UsageRecorder, TheUploadNameIsTheSerialNumberAndTheSecond) {
    struct Case {
        std::function<StringW()> serial;
        const char* name;
    };
    const Case cases[] = {
        {[] { return StringW(L"QV-4711"); }, "QV-4711-1700000000"},
        {[] { return StringW(); }, "none-1700000000"},
        {nullptr, "none-1700000000"},  // no tracker interface in this process
    };
    for (const Case& c : cases) {
        // Each case starts from fresh options and changes only the serial number source. An empty
        // text and an empty function must both end in "none"; calling an empty std::function would
        // throw.
        UsageDataFeedbackCollector::Options options = Options();
        options.serialNumber = c.serial;
        UsageDataFeedbackCollector recorder(options);
        EXPECT_EQ(std::string(StringA(recorder.UploadName()).CStr()), c.name);
    }
}

// Unlike the fixture above it has no uploader member, since the uploader needs the port of the
// running test server and is made in the test.
class UsageUpload : public WebServerFixture {
protected:
    TestRegistryKey key{L"Software\\Tessivo Tests\\UsageUpload"};
    ConfigStore store{[this] {
        ConfigStore::RegistryLocation location;
        location.productKey = key.Path();
        return location;
    }()};
    std::atomic<int64_t> now{kStart};
};

TEST_F(UsageUpload, PastTheThresholdTheBatchReachesTheServerCompressedOnce) {
    server.CheckUsageUploads(true);
    FeedbackUploader::Options uploaderOptions;
    uploaderOptions.host = Host();
    uploaderOptions.port = server.Port();
    uploaderOptions.retryDelayMs = 200;  // a refused upload would be sent again at once
    // Declared before the recorder, which keeps a pointer to it, so that the recorder is destroyed
    // first.
    FeedbackUploader uploader(uploaderOptions);
    UsageDataFeedbackCollector::Options options;
    options.store = &store;
    options.uploader = &uploader;
    options.clock = [this] { return now.load(); };
    options.serialNumber = [] { return StringW(L"QV-4711"); };
    UsageDataFeedbackCollector recorder(options);

    // One byte a record in the same second, up to exactly the threshold: still kept.
    const uint32_t missing = UsageDataFeedbackCollector::kFlushThreshold - recorder.PendingRecords().length;
    // The clock stands still, so no step record adds bytes: a snapshot of 200 bytes would leave
    // 7992 battery records of one byte each. The subtraction is unsigned and relies on the
    // snapshot being shorter than the threshold.
    for (uint32_t i = 0; i < missing; ++i)
        recorder.RecordOnBattery();
    const StringA full = recorder.PendingRecords();
    ASSERT_EQ(full.length, UsageDataFeedbackCollector::kFlushThreshold);
    EXPECT_FALSE(server.WaitForRequests(1, 300)) << "8192 bytes are not more than the threshold";
    EXPECT_EQ(recorder.PendingRecords().length, full.length);

    recorder.RecordOnAcPower();  // 8193 bytes
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
    ASSERT_TRUE(WaitUntil([&] { return recorder.PendingRecords().length == 0; }));
    const std::vector<WebServer::Upload> uploads = server.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].key, "usage");
    EXPECT_EQ(uploads[0].fileName, "QV-4711-1700000000");
    ASSERT_TRUE(uploads[0].inflated) << "not a zlib stream";
    // 12 is the mains record. The record that crosses the threshold travels with the batch and
    // does not open the next stream.
    EXPECT_EQ(uploads[0].records, std::string(full.CStr(), full.length) + "\x12");
    // Nearly the whole batch is a run of equal battery bytes, so it shrinks far below its 8193
    // bytes; an uncompressed body would fail here.
    EXPECT_LT(uploads[0].data.size(), 1000u) << "compressed";

    // The next record starts a new stream with the full second; the server's "done" was final.
    now += 5;
    // The five seconds show up inside the new start record, not as a step, and the settings are
    // not listed again.
    recorder.RecordOnBattery();
    EXPECT_EQ(DecodeUsageRecords(recorder.PendingRecords()), (std::vector<std::string>{"start 1700000005", "battery"}));
    // Longer than two retry delays of 200 ms, so a batch sent again would be noticed.
    EXPECT_FALSE(server.WaitForRequests(2, 500));
}

TEST_F(UsageRecorder, SettingsChangingOnOtherThreadsLeaveAReadableStreamEndingInTheirValues) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> changers;
    for (EID id : {MouseDwellDuration, MouseDwellStartDelay}) {
        // The id is captured by value because the loop variable is gone while the thread still
        // runs. Everything else is shared by reference, so the threads must be joined before the
        // test's locals end.
        changers.emplace_back([&, id] {
            for (int32_t value = 0; !stop.load(); ++value) {
                store.SetInt(id, value % 5000);
                Sleep(1);  // a busy user, well below the threshold's worth of records
            }
        });
    }
    // Recorders made (each with its snapshot) while the changes go on.
    for (int round = 0; round < 5; ++round) {
        // Rounds 0 to 3 also destroy their recorder while both threads keep changing settings, so
        // coming and going are tested along with recording.
        UsageDataFeedbackCollector recorder(Options());
        Sleep(20);
        if (round == 4) {
            // Stopping and joining come before any ASSERT, which would leave the test with running
            // threads and end the process. They also make the store's values final before the
            // stream is read.
            stop = true;
            for (std::thread& changer : changers)
                changer.join();
            const std::vector<std::string> records = DecodeUsageRecords(recorder.PendingRecords());
            ASSERT_FALSE(records.empty());
            // Counts the entries the decoder marks as unreadable, as records mixed up by two
            // threads would be.
            EXPECT_EQ(std::count(records.begin(), records.end(), "malformed"), 0);
            // Searches from the end for the newest record of a setting. The " = " in the prefix
            // keeps id 1 from matching "int 10 = 1200", and "none" equals no number, so a setting
            // without a record fails the comparison.
            auto last = [&](int id) {
                const std::string prefix = "int " + std::to_string(id) + " = ";
                for (auto it = records.rbegin(); it != records.rend(); ++it) {
                    if (it->rfind(prefix, 0) == 0)
                        return it->substr(prefix.size());
                }
                return std::string("none");
            };
            EXPECT_EQ(last(MouseDwellDuration), std::to_string(store.GetInt(MouseDwellDuration)));
            EXPECT_EQ(last(MouseDwellStartDelay), std::to_string(store.GetInt(MouseDwellStartDelay)));
        }
    }
}

}  // namespace
