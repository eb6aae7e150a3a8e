// TBitmapFont: a font whose glyphs are cut from texture pages, read from a text description in
// the common bitmap-font layout ("info", "common", "page" and "char" lines).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "core/gui/tfont.h"

namespace LF50 {

class TBitmapFont : public TMvecFont {
public:
    // At most this many pages, whatever the file says.
    static constexpr int32_t kMaxPages = 256;

    // Reads the description; fileName only names it in the log. A line that does not match
    // stops reading; what was read stays. A page count beyond kMaxPages or beyond the lines
    // left in the text is refused: the font stays empty.
    explicit TBitmapFont(std::string_view text, const TString& fileName = TString());

    float GetLineHeight() const override { return mLineHeight; }
    int32_t GetGlyphIndex(uint32_t codePoint) override;
    const TGlyphData* GetGlyph(int32_t index) const override;

    // Pages by id (an id without a "page" line has none).
    const std::vector<std::shared_ptr<TTexture>>& GetPages() const { return mPages; }

private:
    // Each answers false when the line does not match and reading must stop.
    bool ReadCommon(std::string_view line, std::string_view rest);
    bool ReadPage(std::string_view line);
    bool ReadChar(std::string_view line, int32_t charSpacing);

    std::vector<std::shared_ptr<TTexture>> mPages;
    std::map<uint32_t, int32_t> mIndexes;
    std::vector<TGlyphData> mGlyphs;
    float mLineHeight = 0.0f;
    float mBase = 0.0f;
    int32_t mPageCount = 0;
    TString mFileName;
};

} // namespace LF50
