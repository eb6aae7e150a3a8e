// TFont (a font description: face name, size, colour), TGlyphData (one glyph on a texture page)
// and TMvecFont, the glyph interface that bitmap and FreeType fonts share and the text layout
// and drawing read.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TTexture;

// A font description and the base of every loaded font. Copies share the name.
class TFont {
public:
    TFont() = default;
    TFont(const TString& name, int32_t size, const TColor& color) : mName(name), mSize(size), mColor(color) { }
    virtual ~TFont() = default;
    TFont(const TFont&) = default;
    TFont& operator=(const TFont&) = default;

    TString mName;
    int32_t mSize = 16;
    TColor mColor;
};

// One glyph: its rectangle on its page, its offsets from the pen (the y offset is measured from
// the bottom of the line, negative upwards) and its advance, all in pixels of the font.
class TGlyphData {
public:
    virtual ~TGlyphData() = default;
    // Where a pen coordinate lands for this glyph; the identity here.
    virtual float AdjustPosition(float value) const { return value; }

    float mSourceX = 0.0f;
    float mSourceY = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    float mAdvance = 0.0f;
    std::shared_ptr<TTexture> mPage; // none for a glyph without pixels (a space)
};

// The glyph interface. Glyph indexes are the font's own; -1 means absent.
class TMvecFont : public TFont {
public:
    // Height of a line in font pixels.
    virtual float GetLineHeight() const = 0;
    virtual float GetExtraHeight() const { return 0.0f; }
    // The size the font is drawn at relative to its request.
    virtual float GetScaleFactor() const { return 1.0f; }
    virtual float GetExtraLineHeight(int32_t) const { return 0.0f; }
    // The glyph of a code point, -1 when the font has none. U+00A0 answers U+0020's.
    virtual int32_t GetGlyphIndex(uint32_t codePoint) = 0;
    virtual float GetGlyphScale(int32_t) const { return 1.0f; }
    // The record of a glyph index, null when out of range.
    virtual const TGlyphData* GetGlyph(int32_t index) const = 0;
    float GetAdvance(int32_t index) const
    {
        const TGlyphData* glyph = GetGlyph(index);
        return glyph != nullptr ? glyph->mAdvance : 0.0f;
    }
    virtual float GetLeftBearing(int32_t) const { return 0.0f; }
    virtual float GetMinAdvance(int32_t) const { return 0.0f; }
    // The glyph of a code point drawn with an outline of that width; null when the font cannot
    // make one (drawing then outlines by offset copies).
    virtual const TGlyphData* GetOutlinedGlyph(uint32_t, float) { return nullptr; }
};

} // namespace LF50
