// The credits window: the file's lines made into three columns, laid out once and scrolled.
#include "game/ui/tcredits.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/trenderer.h"
#include "core/script/tluatable.h"
#include "game/base/tgametimer.h"

using namespace LF50;

namespace {

// The last byte of U+FEFF in UTF-8 (EF BB BF).
bool EndsWithByteOrderMark(std::string_view text, size_t end)
{
    // The length test comes first so that the three reads stay inside the text. The casts matter
    // where char is signed: there a plain 0xEF byte compares as a negative number and never
    // matches.
    return end >= 3 && static_cast<unsigned char>(text[end - 3]) == 0xEF &&
        static_cast<unsigned char>(text[end - 2]) == 0xBB && static_cast<unsigned char>(text[end - 1]) == 0xBF;
}

bool IsCreditsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Cuts instead of rounding: 0.5 gives 127.5 and so 127, "7f". Negative components and NaN fail the
// comparison and give 0; values above 1 stop at 255, which keeps each part of the header colour at
// two hexadecimal digits.
uint32_t CreditsColourByte(float component)
{
    const float value = std::trunc(component * 255.0f);
    return value > 0.0f ? static_cast<uint32_t>(std::min(value, 255.0f)) : 0u;
}

// The text is laid out twice in a row, so at the end of a pass the second copy stands where the
// first one began. Null when the allocation fails; Draw skips such a column.
std::unique_ptr<TTextGraphic> LayOutCreditsColumn(const TString& text, int32_t width, int32_t height,
                                                  const TString& font, int32_t size, const TColor& colour)
{
    const TString twice = text + text;
    return std::unique_ptr<TTextGraphic>(
        new (std::nothrow) TTextGraphic(twice, width, height, TTextGraphic::kHAlignCenter, font, size, colour));
}

} // namespace

TCredits::TCredits() = default;

TCredits::~TCredits() = default;

TWindow* TCredits::Create()
{
    return new (std::nothrow) TCredits();
}

LF50_DEFINE_WINDOW_CLASS(TCredits, TWindow)

TString TCredits::FormatLine(const TString& line, const TString& headerColour)
{
    const std::string_view text = line.View();
    size_t end = text.size();
    // White space and the mark may follow each other in any order, so each cut starts the test
    // again from the new end.
    while (end > 0) {
        if (IsCreditsTrailingSpace(text[end - 1]))
            --end;
        else if (EndsWithByteOrderMark(text, end))
            end -= 3;
        else
            break;
    }
    // Stops at end, so a blank line leaves nothing but the line end added below and still takes up
    // a row.
    size_t begin = 0;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    // With the colour ff0000ff, "[Art] Ann" becomes "<font color='ff0000ff'>Art</font> Ann". Each
    // bracket is replaced on its own; pairs are not checked.
    const std::string open = "<font color='" + std::string(headerColour.View()) + "'>";
    std::string result;
    result.reserve(end - begin + 1);
    for (size_t i = begin; i < end; ++i) {
        if (text[i] == '[')
            result += open;
        else if (text[i] == ']')
            result += "</font>";
        else
            result += text[i];
    }
    result += '\n';
    return TString::FromView(result);
}

void TCredits::AddLine(const TString& line, const TString& headerColour, TCreditsColumns& columns)
{
    const std::string_view text = line.View();
    const size_t bar = text.find('|');
    // Only the first bar divides the line, so later ones stay in the right text. Whichever way a
    // line goes, all three columns gain one row; the empty rows keep them level while they scroll
    // together.
    if (bar == std::string_view::npos) {
        columns.mLeft += "\n";
        columns.mRight += "\n";
        columns.mCentre += FormatLine(line, headerColour);
        return;
    }
    columns.mLeft += FormatLine(TString::FromView(text.substr(0, bar)), headerColour);
    columns.mRight += FormatLine(TString::FromView(text.substr(bar + 1)), headerColour);
    columns.mCentre += "\n";
}

void TCredits::ReadLines(TFile* file, const TString& headerColour, TCreditsColumns& columns)
{
    char buffer[kFileLineBuffer];
    while (const char* read = FileReadLine(file, buffer)) {
        std::string_view line(read);
        // Only the line feed goes here; a carriage return before it is cut by FormatLine. An empty
        // line is still added, as a blank row.
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        AddLine(TString::FromView(line), headerColour, columns);
    }
}

void TCredits::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    // Milliseconds for one pass over one copy; zero or less keeps the credits still.
    mTime = style.GetInt("time", 0);
    // Negative values become 0, since GetScrollAt casts the pause to unsigned, where -1 would be a
    // pause of weeks.
    mIntroPause = std::max(style.GetInt("intropause", 0), 0);
    mColumnGap = std::max(style.GetInt("columngap", 0), 0);
    mColumnWidth = std::max(style.GetInt("columnwidth", 0), 0);
    mFont = style.GetString("font", "");
    mFontSize = style.GetInt("fontsize", 16);
    mFontColour = style.GetColor("fontcolor", TColor(1.0f, 1.0f, 1.0f, 1.0f));
    const TColor header = style.GetColor("headercolor", TColor(1.0f, 1.0f, 1.0f, 1.0f));
    mHeaderColour = TString::Printf("%02x%02x%02x%02x", CreditsColourByte(header.r), CreditsColourByte(header.g),
                                    CreditsColourByte(header.b), CreditsColourByte(header.a));
    mFile = style.GetString("file", "");

    TCreditsColumns columns{"\n", "\n", "\n"};
    // An empty name opens nothing and takes the logging branch too. The window then goes on with
    // blank columns.
    std::unique_ptr<TFile> file = mFile.IsEmpty() ? nullptr : OpenFileNew(mFile, kFileRead);
    if (file != nullptr && FileDataIsOpen(file.get()))
        ReadLines(file.get(), mHeaderColour, columns);
    else
        LogLine(TString::Format("[TCredits::Init] The credits file \"%s\" cannot be read.", mFile));
    FileDataDelete(file);

    // Without a font size there is nothing to lay out and no line step to scroll by.
    if (mFontSize > 0) {
        // Blank rows for about one window height end each copy, so the last credits scroll away
        // before the first return: height 600 at size 16 gives 37 rows. The height is clamped
        // before the unsigned cast.
        const uint32_t rows = static_cast<uint32_t>(std::max(GetHeight(), 0)) / static_cast<uint32_t>(mFontSize);
        const TString empty = TString::FromView(std::string(rows, '\n'));
        columns.mLeft += empty;
        columns.mRight += empty;
        columns.mCentre += empty;
        mLeft = LayOutCreditsColumn(columns.mLeft, mColumnWidth, GetHeight(), mFont, mFontSize, mFontColour);
        mRight = LayOutCreditsColumn(columns.mRight, mColumnWidth, GetHeight(), mFont, mFontSize, mFontColour);
        mCentre = LayOutCreditsColumn(columns.mCentre, GetWidth(), GetHeight(), mFont, mFontSize, mFontColour);
    }
    // The bounds cover both copies, so half is the length of one pass: 2400 gives 1200. The left
    // column speaks for all three, as each has the same number of rows.
    mScrollDistance = mLeft != nullptr ? mLeft->GetBounds(1.0f).bottom / 2 : 0;
    mStartTime = 0;
    StartAnimation(kAnimationPeriodMs);
}

double TCredits::GetScrollAt(uint32_t elapsedMs) const
{
    if (mTime <= 0)
        return 0.0;
    const uint32_t pause = static_cast<uint32_t>(mIntroPause);
    // Tested before subtracting, because the unsigned difference would wrap to a huge value during
    // the pause.
    const uint32_t scrolled = elapsedMs < pause ? 0u : elapsedMs - pause;
    const uint32_t time = static_cast<uint32_t>(mTime);
    // 64 bits: a long file scrolled over a long pass overflows 32.
    const uint64_t product = static_cast<uint64_t>(std::max(mScrollDistance, 0)) * (scrolled % time);
    // With distance 1200, time 60000 and pause 2000, 17000 ms gives 1200 * 15000 / 60000 = 300
    // pixels. At 62000 ms the remainder is 0 and the next pass starts, without a second pause.
    return static_cast<double>(product) / static_cast<double>(time);
}

void TCredits::Draw()
{
    const uint32_t now = GetApplicationTime();
    // Zero stands for "not drawn yet", so the pause and the scrolling count from the first draw
    // and not from Init.
    if (mStartTime == 0)
        mStartTime = now;
    // The font size divides the scroll below, so this test must stay ahead of it.
    if (mFontSize <= 0)
        return;
    const double scroll = GetScrollAt(now - mStartTime);
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr || !renderer->Begin2d())
        return;
    const int32_t half = GetWidth() / 2;
    const int32_t gapHalf = mColumnGap / 2;
    // Drawing starts one line above the window and, with two extra lines of height, ends one line
    // below it, so lines can slide in and out at both edges.
    const float top = static_cast<float>(-mFontSize);
    const int32_t visible = GetHeight() + 2 * mFontSize;
    // The graphic scrolls in lines, not pixels: 300 pixels at size 16 are 18.75 lines.
    const float lines = static_cast<float>(scroll / mFontSize);
    // In a window 800 wide with columns of 300 and a gap of 40, the left column starts at 400 -
    // 300 - 20 = 80 and the right at 420. The centre column was laid out over the full width, so
    // it starts at 0.
    const struct {
        TTextGraphic* graphic;
        int32_t x;
    } columns[] = {{mLeft.get(), half - mColumnWidth - gapHalf}, {mRight.get(), half + gapHalf}, {mCentre.get(), 0}};
    for (const auto& column : columns) {
        if (column.graphic == nullptr)
            continue;
        column.graphic->SetScroll(lines);
        column.graphic->Draw(TVec2(static_cast<float>(column.x), top), visible, 1.0f, 1.0f);
    }
    renderer->End2d();
}

bool TCredits::Animate()
{
    // Nothing moves here: Draw works out the position from the clock, so late ticks make the
    // scrolling coarser but not slower.
    TWindowManager::RequestRedraw();
    return true;
}

const TTextGraphic* TCredits::GetColumn(TColumn column) const
{
    switch (column) {
    case kLeftColumn:
        return mLeft.get();
    case kRightColumn:
        return mRight.get();
    case kCentreColumn:
        return mCentre.get();
    }
    return nullptr;
}
