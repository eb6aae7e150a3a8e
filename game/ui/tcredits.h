// TCredits ("CreditsWindow"): the credits, scrolling upward without end. A credits file is read
// once; each line becomes a centred line or a role and a name in two columns, with the words in
// square brackets in the header colour. The three columns are laid out once, each holding two
// copies of the credits, and scroll together at a constant speed after an intro pause, one copy
// per pass, so the loop shows no jump. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"

namespace LF50 {
class TFile;
class TTextGraphic;
} // namespace LF50

// The texts of the three columns, a row per credits line in each.
struct TCreditsColumns {
    LF50::TString mLeft;
    LF50::TString mRight;
    LF50::TString mCentre;
};

class TCredits : public LF50::TWindow {
public:
    static constexpr int32_t kAnimationPeriodMs = 20;
    enum TColumn : int32_t { kLeftColumn = 0, kRightColumn = 1, kCentreColumn = 2 };

    TCredits();
    ~TCredits() override;

    // The creator of the window type "CreditsWindow"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TCredits"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads the keys and the file and lays the columns out; starts the redraw task.
    void Init(LF50::TWindowStyle& style) override;
    // The columns at the scroll position of the platform clock.
    void Draw() override;
    // Asks for a redraw; always true.
    bool Animate() override;

    // The part of a line as a row of a column: white space (and U+FEFF) cut from its end, spaces
    // and tabs from its start, "[" and "]" made into font markup of the header colour (eight
    // lower-case hexadecimal digits), and a line end appended.
    static LF50::TString FormatLine(const LF50::TString& line, const LF50::TString& headerColour);
    // Adds one credits line (without its line end) to the columns.
    static void AddLine(const LF50::TString& line, const LF50::TString& headerColour, TCreditsColumns& columns);
    // Adds every line of the open file.
    static void ReadLines(LF50::TFile* file, const LF50::TString& headerColour, TCreditsColumns& columns);

    // The laid-out column, or null (no font size).
    const LF50::TTextGraphic* GetColumn(TColumn column) const;
    int32_t GetScrollDistance() const { return mScrollDistance; }
    const LF50::TString& GetHeaderColour() const { return mHeaderColour; }
    // Pixels scrolled at that many milliseconds after the first draw.
    double GetScrollAt(uint32_t elapsedMs) const;

private:
    std::unique_ptr<LF50::TTextGraphic> mLeft;
    std::unique_ptr<LF50::TTextGraphic> mRight;
    std::unique_ptr<LF50::TTextGraphic> mCentre;
    uint32_t mStartTime = 0;
    int32_t mScrollDistance = 0;
    LF50::TString mFont;
    int32_t mFontSize = 0;
    int32_t mColumnGap = 0;
    int32_t mTime = 0;
    int32_t mIntroPause = 0;
    int32_t mColumnWidth = 0;
    LF50::TColor mFontColour;
    LF50::TString mHeaderColour;
    LF50::TString mFile;
};
