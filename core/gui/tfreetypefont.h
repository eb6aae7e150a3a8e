// TFreeTypeFont: one TrueType or OpenType face at one pixel size. Glyphs are rendered on first
// use, white with their coverage as alpha, onto the shared glyph pages; outlined glyphs are
// stroked versions of the same glyphs, cached by outline width. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/gui/tfont.h"

struct FT_FaceRec_;

namespace LF50 {

class TFreeTypeFontManager;

// A glyph rendered by FreeType; laid out and drawn like any other.
class TFreeTypeGlyphData : public TGlyphData { };

class TFreeTypeFont : public TMvecFont {
public:
    explicit TFreeTypeFont(std::shared_ptr<TFreeTypeFontManager> manager);
    // Closes the face, which releases its use of the font file.
    ~TFreeTypeFont() override;
    TFreeTypeFont(const TFreeTypeFont&) = delete;
    TFreeTypeFont& operator=(const TFreeTypeFont&) = delete;

    // Opens the file's face at size pixels, scaled by "scale" of the description file named
    // like the font file with ".xml" appended. False when the face does not open. A size whose
    // em square is larger than a glyph page loads without glyphs: nothing of it is rendered.
    bool Load(const TString& fileName, int32_t size);

    float GetLineHeight() const override { return mLineHeight; }
    float GetScaleFactor() const override { return mScaleFactor; }
    int32_t GetGlyphIndex(uint32_t codePoint) override;
    const TGlyphData* GetGlyph(int32_t index) const override;
    const TGlyphData* GetOutlinedGlyph(uint32_t codePoint, float width) override;

    // Glyph renderings so far, outlined ones included (for the steady-state checks).
    static uint64_t GetRenderCount();

private:
    // The glyph of a code point rendered, stroked with radius when it is above 0; null when the
    // face has no such glyph or it cannot be placed. A glyph larger than a glyph page is not
    // rendered, and tooLarge says so.
    std::unique_ptr<TFreeTypeGlyphData> Render(uint32_t codePoint, double radius, bool& tooLarge);
    // False, with a log line, when a bitmap of that size could not go on a glyph page.
    bool FitsAPage(uint32_t codePoint, int64_t width, int64_t height) const;
    // The description file's scale; 1 when there is none or it is not usable. A game face's
    // description came in with its file; the saver's faces read theirs.
    float ReadScale(const TString& fileName) const;

    std::map<uint32_t, int32_t> mIndexes;
    std::vector<std::unique_ptr<TFreeTypeGlyphData>> mGlyphs;
    // Outlined glyphs by (code point, stroke radius); null for one too large for a page.
    std::map<std::pair<uint32_t, double>, std::unique_ptr<TFreeTypeGlyphData>> mOutlined;
    float mLineHeight = 0.0f;
    float mScaleFactor = 1.0f;
    // The size is larger than a glyph page: every glyph is refused unrendered.
    bool mOversized = false;
    FT_FaceRec_* mFace = nullptr;
    std::shared_ptr<TFreeTypeFontManager> mManager;
};

} // namespace LF50
