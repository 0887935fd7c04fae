// The single-line text field: a text with a blinking caret, a grey hint while the text is empty,
// keyboard editing and pasting of text from the clipboard. It is never activated by gaze; Enter
// activates it (its owner hears the command). While any edit is shown, `VisibleEditCount` is not 0
// and the gaze overlay's shortcut keys stay off, so typing does not trigger them.
//
// GUI thread only, like every element.
#pragma once

#include <cstdint>

#include "core/LocalizedText.h"
#include "core/StringW.h"
#include "ui/Font.h"
#include "ui/UIWindowsControl.h"

class UIWindowsEdit : public UIWindowsControl {
public:
    UIWindowsEdit();
    // An edit deleted while shown still leaves the count of shown edits.
    ~UIWindowsEdit() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    int OnLButtonDown(const Vector2<int>& point) override;
    int OnKeyDown(int virtualKey, bool systemKey) override;
    // Control characters (Esc, Tab...) are not text: the root may act on them.
    int OnChar(wchar_t ch) override;
    int OnKeyUp(int virtualKey, bool systemKey) override;
    int OnTimer(int timerId) override;
    int OnShow() override;
    int OnHide() override;
    int OnSetFocus() override;
    int OnKillFocus() override;
    // Text of the clipboard at the caret, cut to what fits.
    int OnPaste() override;

    virtual const LocalizedText& GetHint();
    virtual void SetHint(const LocalizedText& newHint);
    virtual const StringW& GetText();
    // A text longer than maxLength keeps its first maxLength code units (never half a surrogate
    // pair). Control characters become spaces, here and in InsertText.
    virtual void SetText(const StringW& newText);
    // Inserts at the caret as much of s as fits in maxLength.
    virtual void InsertText(const StringW& s);

    void SetCaretPos(unsigned p);
    unsigned GetCaretPos() const { return caretPos; }
    bool IsCaretVisible() const { return caretVisible; }
    bool IsCounted() const { return shown; }

    uint32_t maxLength = 30;
    int32_t caretWidth = 2;
    int32_t caretHeight = 30;
    Font textFont;
    Font hintFont;

private:
    bool HasFocus();
    void TakeFocus();
    void DropFocus();
    void StartBlink();
    void StopBlink();
    void RemoveAt(unsigned index, unsigned count);
    // The caret positions one character before and after position: a surrogate pair is one.
    unsigned CharacterBefore(unsigned position) const;
    unsigned CharacterAfter(unsigned position) const;

    StringW text;
    LocalizedText hint;
    unsigned caretPos = 0;
    wchar_t pendingHighSurrogate_ = 0;  // the first half of a typed character, until its second
    int32_t caretX = 0;
    int32_t caretY = 0;
    int32_t caretTimer = 0;
    bool caretVisible = true;
    bool shown = false;
};
