// Where the gaze overlay's power check reports the machine's power source: the usage recorder. The
// recorder lives in a higher layer, so the program hands over a factory at start-up; the overlay's
// first power check calls it, which creates the recorder. Without a factory nothing is recorded.
#pragma once

class PowerSourceRecorder {
public:
    virtual ~PowerSourceRecorder() = default;

    virtual void RecordOnBattery() = 0;
    virtual void RecordOnAcPower() = 0;

    // Returns the recorder, creating it when needed; null when there is none.
    using Factory = PowerSourceRecorder* (*)();
    // The factory handed over (null: none again).
    static void SetFactory(Factory factory);
    // The recorder the factory gives; null without a factory.
    static PowerSourceRecorder* Get();
};
