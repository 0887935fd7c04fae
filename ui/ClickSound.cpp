#include "ui/ClickSound.h"

#include <mmsystem.h>

#include "core/AppState.h"

namespace {

bool PlaySoundResource(HMODULE module, unsigned resourceId) {
    return PlaySoundW(MAKEINTRESOURCEW(resourceId), module, SND_RESOURCE | SND_ASYNC) != FALSE;
}

bool DefaultBeep() {
    return MessageBeep(0) != FALSE;
}

}  // namespace

BeepPlayer calibrationSoundPlayer = &DefaultBeep;

SoundResourcePlayer clickSoundPlayer = &PlaySoundResource;

void PlayClickSound() {
    // With a null module SND_RESOURCE would look in the program file, which has no sound.
    HMODULE library = AppState().resourceModule;
    if (library && clickSoundPlayer)
        clickSoundPlayer(library, kClickSoundId);
}

void PlayCalibrationSound() {
    if (calibrationSoundPlayer)
        calibrationSoundPlayer();
}
