// How a text looks: size in points, alignment, bold, family and colour. The DirectWrite text
// format is built on first use and kept until the size or alignment changes; the layout of the
// last measured text is kept too, so controls can measure their caption on every draw.
//
// Set the plain fields (bold in fontFlags, family) before the font is first used; afterwards
// change size and alignment through SetSize and SetAlignment, which drop what depends on them.
// No lock inside: the owner serialises every use.
#pragma once

#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>

#include "core/Color.h"
#include "core/StringW.h"
#include "core/Vector.h"
#include "ui/Alignment.h"

class Font {
public:
    static constexpr uint8_t kBold = 0x10;
    static constexpr uint8_t kSymbol = 0x20;

    // 16 points of "Helvetica", left and top, opaque black.
    Font();
    Font(double size, const StringW& family);
    // The symbol font of check marks: "Wingdings" at that size.
    explicit Font(double size);
    // Copies the look; the DirectWrite objects are never shared and start empty.
    Font(const Font& other);
    Font& operator=(const Font& other);
    ~Font() = default;

    void SetAlignment(uint8_t align);
    // Sizes of 0 or below are ignored.
    void SetSize(double points);
    void SetColor(const Color32i& c);

    // Null when DirectWrite or the format cannot be made; such a font draws nothing.
    IDWriteTextFormat* GetTextFormat();
    // (width including trailing white space, height) of the text on one line, in pixels at 96 DPI;
    // (0, 0) when no layout can be made. An empty text gives width 0 and the height of one line.
    Vector2<double> Measure(const StringW& text);
    // The same for the text wrapped at maxWidth.
    Vector2<double> MeasureWrapped(const StringW& text, double maxWidth);

    // DirectWrite's size in device-independent pixels of a font of that many points: the DPI
    // factor enters here, since render targets work at 96 DPI.
    static float EmSize(double points, double verticalDpiFactor);

    double size = 16.0;
    uint8_t fontFlags = kAlignLeft | kAlignTop;  // alignment bits, kBold, kSymbol
    StringW family{L"Helvetica"};
    Color32i color{0, 0, 0, 255};

private:
    void DropCaches();
    // Drops a format made at another DPI factor than the calling thread's (a window that moved to
    // a monitor of another DPI).
    void DropCachesOfAnotherScale();
    Vector2<double> MeasureLaid(const StringW& text, double maxWidth, bool wrap);

    Microsoft::WRL::ComPtr<IDWriteTextFormat> textFormat;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> textLayout;
    StringW layoutText;
    double layoutWidth = 0.0;
    bool layoutWraps = false;
};
