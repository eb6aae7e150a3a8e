// The text markup: the interpreter's state (font and alignment stacks, switches, link and
// outline) and the reader of one tag. Tags are "<name attr='value'>", names matched by prefix,
// attribute values always quoted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"
#include "core/gui/tfont.h"

namespace LF50 {

struct TMarkupState {
    static constexpr int32_t kStackSize = 32;

    // The font in effect: the top entry, or entry 31 while nesting runs deeper.
    const TFont& TopFont() const;
    // The alignment in effect; -1 at depth 0 (the block's own flags).
    int32_t TopAlignment() const;
    // Clears everything, then takes the block's base font and outline.
    void Reset(const TFont& base, float outlineSize, const TColor& outlineColor);

    std::array<TFont, kStackSize> mFonts;
    int32_t mFontDepth = 0;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    std::array<int32_t, kStackSize> mAlignments{};
    int32_t mAlignmentDepth = 0;
    TString mLinkId;
    TColor mLinkColor;
    float mOutlineSize = 0.0f;
    TColor mOutlineColor;
    int32_t mOutlineTrack = 0; // 1 wide, 0 narrow
    float mDefaultOutlineSize = 0.0f;
    TColor mDefaultOutlineColor;
};

// What a consumed tag tells the layout.
struct TMarkupTag {
    int32_t mLength = 0;     // code points from "<" to ">" inclusive
    bool mLineBreak = false; // "br" or "/p"
    int32_t mPad = 0;        // "pad" of "br"
    bool mCursor = false;    // "cursor"
    bool mAlignChanged = false;
    int32_t mTabPosition = 0; // "pos" of "tab"
};

// Reads the tag at position of the code points and applies it to the state; false (nothing
// changed) when no tag starts there.
bool ParseMarkup(int32_t position, const std::u32string& text, TMarkupState& state, TMarkupTag& tag);

// The text with "\\" and "<" escaped, so that the layout shows it as written and no tag of it
// takes effect.
TString EscapeMarkup(const TString& text);

} // namespace LF50
