// The arithmetic of the slider: which value a click, a dwell or a drag at a point of the track
// gives, where "-" and "+" move the value, and where the thumb and the ticks are drawn.
//
// Settings written by the program hold values of exactly this grid, so its odd roundings stay as
// they are. Only the degenerate cases change: a track with no room per division or no longer than
// the thumb, and an empty range, give the nearest end instead of dividing by zero, and a button
// whose grid step rounds back to the same value moves by one instead of doing nothing.
#pragma once

struct SliderScale {
    int min = 0;
    int max = 100;
    int trackStart = 0;  // x range of the track, relative to the slider
    int trackEnd = 0;
    int divisions = 4;  // tick intervals; below 1 counts as 1
    int thumbWidth = 12;

    int Clamp(int value) const;
    // The tick a click or a dwell at x snaps to, and its value.
    int TickIndexAt(int x) const;
    int SnappedValue(int x) const;
    // The value under the thumb's middle while it is dragged to x.
    int DraggedValue(int x) const;
    // Where "-" and "+" take value: by step when it is above 0, else by half a tick interval on a
    // grid laid from min.
    int StepDown(int value, int step) const;
    int StepUp(int value, int step) const;
    // Offsets from the track's left edge of the thumb's left edge and of tick i.
    int ThumbOffset(int value) const;
    int TickOffset(int i, int tickWidth) const;

    int Length() const { return trackEnd - trackStart; }
    int Divisions() const { return divisions < 1 ? 1 : divisions; }
};

// About one tick interval per 75 pixels of track, always even; 1 on a track under 75 pixels.
int SliderDivisions(int trackLength, double dpiFactorX);
