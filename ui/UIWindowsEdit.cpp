/*
 * A one-line text field: keys, typed characters and pasted text change a string and a caret index
 * counted in UTF-16 code units, and Draw turns that index into pixels. Text coming in through
 * SetText or InsertText first loses its control characters and is then cut to maxLength without
 * splitting a surrogate pair. The string is replaced under elementLock, which Draw holds while it
 * measures and paints. Focus is the root's focusElement pointer: gaining it starts the blink
 * timer, while losing it or hiding the edit stops the timer. VisibleEditCount follows how many
 * edits are shown.
 */
#include "ui/UIWindowsEdit.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/Rounding.h"
#include "core/ThreadCheck.h"
#include "ui/RenderContext.h"
#include "ui/TextEntryState.h"
#include "ui/UIWindowsRoot.h"

namespace {

constexpr Color32i kCaretColor{0, 0, 0, 255};
constexpr int kCaretDrop = 8;  // the caret starts this far below the text's top (before DPI)
constexpr int kClipboardUnavailable = -4;

// GetKeyState sets the high bit for a key that is down, which makes the result negative. It tells
// the state as of the message being handled, so a key released since then still counts.
bool IsKeyDown(int virtualKey) {
    return GetKeyState(virtualKey) < 0;
}

// Ctrl with a letter is a shortcut; Ctrl with right Alt (AltGr) types a character.
bool ShortcutModifierHeld() {
    return IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_RMENU);
}

// The ANSI text of an open clipboard. The block is read no further than its own size, and a text
// without its terminating zero ends there.
StringW ClipboardAnsiText() {
    // The clipboard must be open here, and the block stays its property: it is locked and unlocked
    // but never freed.
    HANDLE data = GetClipboardData(CF_TEXT);
    if (!data)
        return StringW();
    const SIZE_T bytes = GlobalSize(data);
    const auto* ansi = static_cast<const char*>(GlobalLock(data));
    if (!ansi)
        return StringW();
    const SIZE_T length = std::find(ansi, ansi + bytes, '\0') - ansi;
    StringW wide;
    // MultiByteToWideChar takes an int length, so an empty or larger text counts as no characters.
    // This first call has no buffer and only returns the size needed.
    const int chars = length == 0 || length > INT_MAX
                          ? 0
                          : MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), nullptr, 0);
    if (chars > 0 && wide.Reserve(static_cast<unsigned>(chars))) {
        std::wstring buffer(static_cast<size_t>(chars), L'\0');
        if (MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), buffer.data(), chars) == chars)
            wide.Assign(buffer.data(), static_cast<unsigned>(chars));
    }
    GlobalUnlock(data);
    return wide;
}

}  // namespace

UIWindowsEdit::UIWindowsEdit() {
    controlFlags &= ~ControlGazeEnabled;
    textFont.SetColor({0, 0, 0, 255});
    textFont.SetAlignment(kAlignCentre);
    hintFont.SetColor({128, 128, 128, 255});
    hintFont.SetAlignment(kAlignCentre);
}

// An edit destroyed while still shown takes itself out of the count here; one already hidden did
// so in OnHide.
UIWindowsEdit::~UIWindowsEdit() {
    if (shown)
        --VisibleEditCount;
}

// ---- Text ----

const LocalizedText& UIWindowsEdit::GetHint() {
    return hint;
}

namespace {

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The first count code units of s, one fewer when the cut would split a surrogate pair.
unsigned WholeCharacters(const StringW& s, unsigned count) {
    // The test on count < s.length keeps the read of the unit after the cut inside the text. For
    // "ab" followed by a pair, a count of 3 would keep only the pair's first half, so it becomes
    // 2; a count of 4 stays.
    if (count > 0 && count < s.length && IsHighSurrogate(s.CStr()[count - 1]) && IsLowSurrogate(s.CStr()[count]))
        --count;
    return count;
}

// Line breaks, tabs and other control characters are no text of a one-line edit: each becomes a
// space, so pasted words stay apart.
StringW WithoutControlCharacters(const StringW& s) {
    // Characters are replaced one for one, so the length does not change: "a", CR, LF, "b" becomes
    // "a", two spaces, "b".
    StringW clean;
    for (unsigned i = 0; i < s.length; ++i) {
        const wchar_t c = s.CStr()[i];
        clean.Append(c < L' ' || c == 0x7F ? L' ' : c);
    }
    return clean;
}

}  // namespace

void UIWindowsEdit::SetHint(const LocalizedText& newHint) {
    if (newHint != hint)
        hint = newHint;
    Invalidate();
}

const StringW& UIWindowsEdit::GetText() {
    return text;
}

// The comparison uses the cleaned and cut text, so setting what is already there leaves the caret
// where the user put it. A real change moves the caret to the end.
void UIWindowsEdit::SetText(const StringW& newText) {
    const StringW clean = WithoutControlCharacters(newText);
    const StringW limited = clean.length > maxLength ? clean.Mid(0, WholeCharacters(clean, maxLength)) : clean;
    if (limited == text)
        return;
    {
        ScopedLock lock(elementLock);
        text = limited;
    }
    caretPos = text.length;
    Invalidate();
}

void UIWindowsEdit::InsertText(const StringW& input) {
    const StringW s = WithoutControlCharacters(input);
    // The lengths are unsigned: without the comparison, a text already longer than maxLength would
    // wrap round to a huge room.
    const unsigned room = text.length < maxLength ? maxLength - text.length : 0;
    // A single character at the limit is dropped; a longer text is cut to what fits.
    const unsigned count = WholeCharacters(s, std::min(s.length, room));
    if (count == 0)
        return;
    const StringW inserted = count < s.length ? s.Mid(0, count) : s;
    {
        ScopedLock lock(elementLock);
        if (text.length == 0) {
            text = inserted;
            caretVisible = true;
        } else {
            // The last Mid is given the whole length as an upper bound and has to stop at the
            // text's end by itself.
            text = text.Mid(0, caretPos) + inserted + text.Mid(caretPos, text.length);
        }
    }
    caretPos += count;
    Invalidate();
}

// The caret is left alone, so a caller that removes text before the caret must move it afterwards,
// as Backspace does. Delete removes behind the caret and needs no move.
void UIWindowsEdit::RemoveAt(unsigned index, unsigned count) {
    {
        ScopedLock lock(elementLock);
        text = text.Mid(0, index) + text.Mid(index + count, text.length);
    }
    Invalidate();
}

// Returns where the character ending at position begins: for "a" followed by a pair, position 3
// gives 1 and position 1 gives 0. At 0 it stays 0.
unsigned UIWindowsEdit::CharacterBefore(unsigned position) const {
    if (position >= 2 && IsLowSurrogate(text.CStr()[position - 1]) && IsHighSurrogate(text.CStr()[position - 2]))
        return position - 2;
    return position > 0 ? position - 1 : 0;
}

// The mirror of CharacterBefore: it steps over a whole pair, and at the end of the text it returns
// the length.
unsigned UIWindowsEdit::CharacterAfter(unsigned position) const {
    if (position + 1 < text.length && IsHighSurrogate(text.CStr()[position]) &&
        IsLowSurrogate(text.CStr()[position + 1]))
        return position + 2;
    return position < text.length ? position + 1 : text.length;
}

// ---- Caret ----

void UIWindowsEdit::SetCaretPos(unsigned p) {
    // A position past the end is brought back to the end, so the Mid calls that split the text at
    // the caret stay in range.
    p = std::min(p, static_cast<unsigned>(text.length));
    if (p == caretPos)
        return;
    caretPos = p;
    if (shown) {
        // StartBlink does nothing while a timer id is set, so the old timer has to stop first. The
        // caret then stays visible for a full interval after each move.
        StopBlink();
        caretVisible = true;
        StartBlink();
    }
    Invalidate();
}

void UIWindowsEdit::StartBlink() {
    UIWindowsRoot* root = GetRoot();
    // Windows reports INFINITE when the caret should not blink and 0 on failure. No timer starts
    // in either case, and the caret stays as it was last set.
    const UINT blinkMs = GetCaretBlinkTime();
    if (root && caretTimer == 0 && blinkMs != INFINITE && blinkMs != 0)
        caretTimer = root->StartTimer(this, static_cast<int>(blinkMs));
}

void UIWindowsEdit::StopBlink() {
    if (caretTimer == 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, caretTimer);
    // The id is cleared even without a root, or a later StartBlink would take the timer for
    // running.
    caretTimer = 0;
}

int UIWindowsEdit::OnTimer(int timerId) {
    const bool blinkTick = caretTimer != 0 && timerId == caretTimer;
    if (blinkTick) {
        caretVisible = !caretVisible;
        Invalidate();
    }
    // The base class sees every timer, the blink timer included, but its result counts only for
    // the others.
    int base = UIWindowsControl::OnTimer(timerId);
    return blinkTick ? 0 : base;
}

// ---- Focus ----

bool UIWindowsEdit::HasFocus() {
    UIWindowsRoot* root = GetRoot();
    return root && root->focusElement == this;
}

void UIWindowsEdit::TakeFocus() {
    UIWindowsRoot* root = GetRoot();
    if (!root || root->focusElement == this)
        return;
    // The previous element hears of the loss while focusElement still points to it; the pointer
    // moves before OnSetFocus runs.
    if (UIWindows* previous = root->focusElement)
        previous->OnKillFocus();
    root->focusElement = this;
    OnSetFocus();
}

void UIWindowsEdit::DropFocus() {
    UIWindowsRoot* root = GetRoot();
    if (!root || !root->focusElement)
        return;
    root->focusElement->OnKillFocus();
    root->focusElement = nullptr;
}

int UIWindowsEdit::OnSetFocus() {
    // An edit that is already blinking keeps its rhythm.
    if (caretTimer == 0) {
        caretVisible = true;
        StartBlink();
    }
    Invalidate();
    return 1;
}

int UIWindowsEdit::OnKillFocus() {
    StopBlink();
    Invalidate();
    return 1;
}

int UIWindowsEdit::OnLButtonDown(const Vector2<int>& point) {
    if (IsEnabled())
        TakeFocus();
    UIWindowsControl::OnLButtonDown(point);
    return 0;
}

// ---- Keyboard ----

int UIWindowsEdit::OnKeyDown(int virtualKey, bool systemKey) {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    if (systemKey)
        return EventNotHandled;
    // While a shortcut modifier is held, keys other than C, X and V are left unhandled, so Ctrl
    // with an arrow does not move the caret.
    if (ShortcutModifierHeld()) {
        switch (virtualKey) {
        case 'C': return OnCopy();
        case 'X': return OnCut();
        case 'V': return OnPaste();
        default: return EventNotHandled;
        }
    }
    switch (virtualKey) {
    case VK_BACK:
        // A character outside the basic plane is two code units and goes as one.
        if (caretPos > 0) {
            // The start is worked out before the text shrinks. With "a" and a pair before the
            // caret at 3, it is 1: two units go and the caret lands on 1.
            const unsigned removed = CharacterBefore(caretPos);
            RemoveAt(removed, caretPos - removed);
            SetCaretPos(removed);
        }
        return 0;
    case VK_RETURN:
        // The owner may take the edit away: the focus goes first.
        if (commandId != 0)
            DropFocus();
        Activate();
        return 0;
    case VK_END:
        if (text.length != 0)
            SetCaretPos(text.length);
        return 0;
    case VK_HOME: SetCaretPos(0); return 0;
    case VK_LEFT:
        if (caretPos > 0)
            SetCaretPos(CharacterBefore(caretPos));
        return 0;
    case VK_RIGHT:
        if (caretPos < text.length)
            SetCaretPos(CharacterAfter(caretPos));
        return 0;
    case VK_DELETE:
        if (caretPos < text.length)
            RemoveAt(caretPos, CharacterAfter(caretPos) - caretPos);
        return 0;
    default: return EventNotHandled;
    }
}

int UIWindowsEdit::OnChar(wchar_t ch) {
    if (ShortcutModifierHeld())
        return EventNotHandled;
    if (ch == L'\b')
        return 0;  // handled on key down
    // Enter, Esc, Tab and the other control characters are no text.
    if (ch < L' ' || ch == 0x7F)
        return EventNotHandled;
    // A character outside the basic plane comes as two messages: it goes in whole or not at all.
    if (IsHighSurrogate(ch)) {
        pendingHighSurrogate_ = ch;
        return 0;
    }
    StringW typed;
    if (IsLowSurrogate(ch)) {
        // A second half without a stored first half is dropped.
        if (pendingHighSurrogate_ == 0)
            return 0;
        typed.Append(pendingHighSurrogate_);
    }
    // Cleared for ordinary characters too: a first half followed by "x" is forgotten and only "x"
    // goes in.
    pendingHighSurrogate_ = 0;
    typed.Append(ch);
    InsertText(typed);
    return 0;
}

int UIWindowsEdit::OnKeyUp(int, bool) {
    return 0;
}

int UIWindowsEdit::OnPaste() {
    UIWindowsRoot* root = GetRoot();
    if (!root || !OpenClipboard(root->hwnd))
        return kClipboardUnavailable;
    // The text is copied out, so the clipboard can be closed before the edit changes. Without ANSI
    // text the copy is empty, InsertText does nothing and the result is still 0.
    const StringW pasted = ClipboardAnsiText();
    CloseClipboard();
    InsertText(pasted);
    return 0;
}

// ---- Show and hide ----

int UIWindowsEdit::OnShow() {
    UIWindowsControl::OnShow();
    // The flag lets a repeated OnShow count the edit only once.
    if (!shown) {
        shown = true;
        ++VisibleEditCount;
    }
    return 0;
}

int UIWindowsEdit::OnHide() {
    if (shown) {
        shown = false;
        --VisibleEditCount;
    }
    StopBlink();
    // Focus is read before the base class runs and again after it, so OnKillFocus is called here
    // only if the edit still holds the focus then.
    const bool hadFocus = HasFocus();
    UIWindowsControl::OnHide();
    if (hadFocus && HasFocus()) {
        OnKillFocus();
        GetRoot()->focusElement = nullptr;
    }
    return 0;
}

// ---- Drawing ----

void UIWindowsEdit::Draw(RenderContext* context, const Rect<int>& r) {
    ScopedLock lock(elementLock);
    const Vector2<double> whole = textFont.Measure(text);
    // The width of the text before the caret is the caret's distance from the text's left edge.
    const Vector2<double> before = textFont.Measure(text.Mid(0, caretPos));
    const uint8_t align = textFont.fontFlags & kAlignMask;
    // Left and right together mean centred, as top and bottom do below. With r from 0 to 99, a
    // text 40 wide and 10 before the caret, caretX is 50 - 20 + 10 = 40.
    const bool alignLeft = (align & kAlignLeft) != 0;
    const bool alignRight = (align & kAlignRight) != 0;
    if (alignLeft && alignRight)
        caretX = (r.left + r.right + 1) / 2 - RoundToInt(whole.x / 2.0) + RoundToInt(before.x);
    else if (alignRight)
        caretX = r.right - RoundToInt(whole.x) + RoundToInt(before.x);
    else
        caretX = r.left + RoundToInt(before.x);
    const bool alignTop = (align & kAlignTop) != 0;
    const bool alignBottom = (align & kAlignBottom) != 0;
    if (alignTop && alignBottom)
        caretY = (r.top + r.bottom + 1) / 2 - RoundToInt(whole.y / 2.0);
    else if (alignBottom)
        caretY = r.bottom - RoundToInt(whole.y);
    else
        caretY = r.top + RoundToInt(before.y) - caretHeight;

    // The background (and an underline border) is drawn by DrawBackground.
    if (text.length != 0) {
        context->DrawText(r, textFont, text);
    } else {
        const StringW hintText = hint.GetText();
        if (hintText.length != 0)
            context->DrawText(r, hintFont, hintText);
    }
    if (HasFocus() && caretVisible) {
        // The drop and the caret's height grow with the vertical DPI scale: at 1.5 the drop of 8
        // becomes 12 pixels.
        const double dy = RenderContext::GetDpiScale().y;
        context->FillRect(Rect<int>(caretX, caretY + RoundToInt(kCaretDrop * dy), caretX + caretWidth,
                                    caretY + RoundToInt((caretHeight + kCaretDrop) * dy)),
                          kCaretColor);
    }
}
