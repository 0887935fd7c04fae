// The click sound of gaze activations (sound resource 300 of "Resources.dll"), played without
// waiting. Without the resource library the click is silent.
#pragma once

#include <windows.h>

constexpr unsigned kClickSoundId = 300;

// Plays a sound resource of a module, asynchronously; false when it could not be started.
using SoundResourcePlayer = bool (*)(HMODULE module, unsigned resourceId);

// The player that ClickSound uses: PlaySoundW unless a test put its own here (Wine has no audio
// device to observe).
extern SoundResourcePlayer clickSoundPlayer;

void PlayClickSound();

// The calibration sound (the system's default beep), played without waiting.
using BeepPlayer = bool (*)();

// The player that PlayCalibrationSound uses: MessageBeep unless a test put its own here.
extern BeepPlayer calibrationSoundPlayer;

void PlayCalibrationSound();
