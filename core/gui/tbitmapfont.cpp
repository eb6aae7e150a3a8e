// Bitmap font descriptions: one record per line, read with the C library's scanner on a copy of
// the line, so that a line needs no terminator of its own and no field has a length limit.
#include "core/gui/tbitmapfont.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/foundation/tlog.h"
#include "core/render/ttexture.h"

namespace LF50 {

namespace {

// The text up to the next line feed, and the rest after it.
std::string_view NextLine(std::string_view& text)
{
    // With no line feed left, end is npos: substr then takes everything that remains and text
    // becomes empty. A carriage return before the line feed stays on the line.
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return line;
}

} // namespace

// The order of lines is fixed. ReadCommon must set mPageCount and mLineHeight before ReadPage and
// ReadChar use them, and the pages come before the glyphs because each glyph copies its page's
// pointer.
TBitmapFont::TBitmapFont(std::string_view text, const TString& fileName) : mFileName(fileName)
{
    const std::string info(NextLine(text));
    int32_t charSpacing = 0;
    // The key is optional and its absence means 0. Present without a number, it ends reading
    // before the common line, so the font stays empty.
    if (const size_t at = info.find("charSpacing"); at != std::string::npos) {
        int value = 0;
        if (std::sscanf(info.c_str() + at, "charSpacing=%d", &value) != 1)
            return;
        charSpacing = value;
    }
    // Cut in a statement of its own: inside the call below, the cut and the read of text would be
    // evaluated in no set order.
    const std::string_view common = NextLine(text);
    if (!ReadCommon(common, text))
        return;
    for (int32_t page = 0; page < mPageCount; ++page) {
        if (!ReadPage(NextLine(text)))
            return;
    }
    int count = 0;
    if (std::sscanf(std::string(NextLine(text)).c_str(), "chars count=%d", &count) != 1)
        return;
    // The count bounds the loop only; the records grow as lines really arrive.
    for (int i = 0; i < count && !text.empty(); ++i) {
        // A count above the lines present ends with the text; lines beyond the count are not read.
        if (!ReadChar(NextLine(text), charSpacing))
            return;
    }
}

bool TBitmapFont::ReadCommon(std::string_view line, std::string_view rest)
{
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0;
    int scaleH = 0;
    int pages = 0;
    // The five keys must stand in this order; whatever follows the page count is ignored.
    if (std::sscanf(std::string(line).c_str(), "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d", &lineHeight,
                    &base, &scaleW, &scaleH, &pages) != 5)
        return false;
    // Each page needs a line of its own, so the text bounds the count before any page is kept.
    const size_t linesLeft =
        static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')) + (rest.empty() || rest.back() == '\n' ? 0 : 1);
    // A rest of "a\nb\nc" has two line feeds and an unfinished last line, so linesLeft is 3 and 4
    // pages are refused. No member has been set yet at this point.
    if (pages < 0 || pages > kMaxPages || static_cast<size_t>(pages) > linesLeft) {
        LogLine(TString::Format("[TBitmapFont::ReadCommon] %s: %d pages refused (the file describes at most %d, "
                                "and no font more than %d)",
                                mFileName, pages, static_cast<int32_t>(std::min<size_t>(linesLeft, INT32_MAX)),
                                kMaxPages));
        return false;
    }
    mLineHeight = static_cast<float>(lineHeight);
    mBase = static_cast<float>(base);
    mPageCount = pages;
    mSize = lineHeight;
    return true;
}

bool TBitmapFont::ReadPage(std::string_view line)
{
    const std::string text(line);
    int id = 0;
    int fileAt = -1;
    // %n stores the characters consumed and does not add to the result, so a match answers 1. For
    // "page id=0 file=" fileAt becomes 15; it stays -1 when "file=" does not match.
    if (std::sscanf(text.c_str(), "page id=%d file=%n", &id, &fileAt) != 1 || fileAt < 0)
        return false;
    std::string_view file = std::string_view(text).substr(static_cast<size_t>(fileAt));
    // Drops later fields and the carriage return of a CRLF line, so that a name without blanks
    // ends at its closing quote.
    file = file.substr(0, file.find_first_of(" \t\r"));
    if (file.empty())
        return false;
    if (id < 0 || id >= mPageCount) {
        LogLine(TString::Format("[TBitmapFont::ReadPage] %s: page id %d outside 0..%d: line skipped", mFileName, id,
                                mPageCount - 1));
        return true;
    }
    // The file name is written in quotes.
    const std::string_view name = file.size() >= 2 ? file.substr(1, file.size() - 2) : std::string_view();
    // Ids may come in any order: id 2 first makes three slots, with 0 and 1 null until their own
    // lines arrive.
    if (static_cast<size_t>(id) >= mPages.size())
        mPages.resize(static_cast<size_t>(id) + 1);
    mPages[static_cast<size_t>(id)] = TTexture::Get(TString("fonts/") + TString(name.data(), name.size()));
    return true;
}

bool TBitmapFont::ReadChar(std::string_view line, int32_t charSpacing)
{
    int v[10] = {};
    if (std::sscanf(std::string(line).c_str(),
                    "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d chnl=%d", &v[0],
                    &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]) != 10)
        return false;
    const int page = v[8];
    if (page < 0 || page >= mPageCount) {
        LogLine(TString::Format("[TBitmapFont::ReadChar] %s: glyph %d names page %d outside 0..%d: line skipped",
                                mFileName, v[0], page, mPageCount - 1));
        return true;
    }
    TGlyphData glyph;
    glyph.mSourceX = static_cast<float>(v[1]);
    glyph.mSourceY = static_cast<float>(v[2]);
    glyph.mWidth = static_cast<float>(v[3]);
    glyph.mHeight = static_cast<float>(v[4]);
    glyph.mOffsetX = static_cast<float>(v[5]);
    glyph.mOffsetY = static_cast<float>(v[6]) - mLineHeight;
    glyph.mAdvance = static_cast<float>(v[7] + charSpacing);
    // mPages reaches only to the highest id read, so a page below mPageCount can still lack a
    // slot; the glyph then keeps its default mPage.
    if (static_cast<size_t>(page) < mPages.size())
        glyph.mPage = mPages[static_cast<size_t>(page)];
    // Taken before the push, the size is the new glyph's index. A repeated id maps to the later
    // record.
    mIndexes[static_cast<uint32_t>(v[0])] = static_cast<int32_t>(mGlyphs.size());
    mGlyphs.push_back(std::move(glyph));
    return true;
}

int32_t TBitmapFont::GetGlyphIndex(uint32_t codePoint)
{
    // A no-break space is looked up as a plain space.
    if (codePoint == 0xA0)
        codePoint = 0x20;
    const auto found = mIndexes.find(codePoint);
    return found != mIndexes.end() ? found->second : -1;
}

const TGlyphData* TBitmapFont::GetGlyph(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mGlyphs.size())
        return nullptr;
    // The pointer stays good for the font's life, since mGlyphs grows only during construction.
    return &mGlyphs[static_cast<size_t>(index)];
}

} // namespace LF50
