// Text windows made from descriptions on a fixed-advance bitmap font (20 pixels high, every
// glyph 6 wide): label translation, the font table's defaults, the size error, auto height and
// the links.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/gui/tbutton.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/script/tstringtable.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A spreadsheet with a single row: the first cell is the label to look up, the second the text
// shown for it. Every other label counts as unknown.
const char* const kStrings =
    "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<Worksheet ss:Name=\"Texts\"><Table>\n"
    "<Row><Cell><Data ss:Type=\"String\">menu_title</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Main Menu</Data></Cell></Row>\n"
    "</Table></Worksheet></Workbook>\n";

// Fixture whose font makes layout a matter of arithmetic: a line is 20 high and a character 6
// wide, so the tests can state heights and link positions as sums. Labels go through mTable, which
// holds menu_title alone; a leading '#' keeps a label out of it.
class TextWindowTest : public TGuiTest {
protected:
    void SetUp() override
    {
        mFonts.Write("fonts/fixed~20.fnt", FixedFontText(20, 6, AsciiCodePoints()));
        mFonts.Write("strings.xml", kStrings);
        mFonts.Index();
        // Stops SetUp when the table cannot be read, before any window exists.
        ASSERT_TRUE(mTable.LoadFile("strings.xml"));
        TGuiTest::SetUp();
        // Linked after the base class's set-up and before any text is made, since labels are
        // looked up while a window is created.
        LinkStringTable(&mTable);
    }

    // Hides the base class's Make, which makes probe windows; a test that needs a probe has to
    // write TGuiTest::Make.
    TText* Make(const std::string& description)
    {
        auto* text = new TText();
        CreateWindowFrom(text, mScreen, mLua.Table(description).get());
        return text;
    }

    TFontTree mFonts;
    TStringTable mTable;
    TDescriptionState mLua;
};

// The '#' is dropped and the rest shown as it stands, even where it names an entry of the table.
// Numbers and the empty label pass unchanged, and an unknown label becomes the missing text
// instead of showing itself.
TEST_F(TextWindowTest, LabelsAreLookedUpUnlessMarkedOrNumeric)
{
    struct TCase {
        const char* mLabel;
        const char* mShown;
    };
    const TCase cases[] = {
        {"#Hello", "Hello"},
        {"#menu_title", "menu_title"},
        {"12.5", "12.5"},
        {"menu_title", "Main Menu"},
        {"no_such_label", TStringTable::kMissingText},
        {"", ""},
    };
    for (const TCase& c : cases) {
        TText* text =
            Make(std::string("{ w = 100, h = 20, font = { 'fonts/fixed', 20 }, label = '") + c.mLabel + "' }");
        EXPECT_STREQ(text->GetText().CStr(), c.mShown) << c.mLabel;
    }

    // Text entry windows turn the translation off while they are made.
    auto* script = new TWindowScript();
    mManager->SetScript(script); // the task list owns it
    // With translation off the label is not touched at all, so even the '#' stays.
    script->SetLabelTranslation(false);
    EXPECT_STREQ(Make("{ w = 100, h = 20, font = { 'fonts/fixed', 20 }, label = '#menu_title' }")->GetText().CStr(),
                 "#menu_title");
}

// The two size defaults differ: no font table gives 16, a table with size 0 gives 12. A table
// without a colour gets the same colour as no table.
TEST_F(TextWindowTest, FontTableFillsItsDefaults)
{
    struct TCase {
        const char* mFont;
        const char* mFace;
        int32_t mSize;
        TColor mColor;
    };
    const TCase cases[] = {
        {"", TTextGraphic::kDefaultFontName, 16, TColor(0, 1, 0, 1)},
        {"font = { 'fonts/body', 0 },", "fonts/body", 12, TColor(0, 1, 0, 1)},
        {"font = { 'fonts/fixed', 20, { 1, 0, 0, 0.5 } },", "fonts/fixed", 20, TColor(1, 0, 0, 0.5f)},
    };
    for (const TCase& c : cases) {
        TText* text = Make(std::string("{ w = 100, h = 20, ") + c.mFont + " label = '#x' }");
        // The graphic exists and keeps the name it was given, although the fixture writes no
        // 'fonts/body'.
        ASSERT_NE(text->GetTextGraphic(), nullptr) << c.mFont;
        EXPECT_STREQ(text->GetTextGraphic()->GetFontName().CStr(), c.mFace) << c.mFont;
        EXPECT_EQ(text->GetTextGraphic()->GetFontSize(), c.mSize) << c.mFont;
        EXPECT_EQ(text->GetTextGraphic()->GetColor(), c.mColor) << c.mFont;
    }
}

TEST_F(TextWindowTest, AWindowOfNoSizeKeepsNoText)
{
    // Must be in place before the window is made, because the error is logged during creation.
    TLogCapture log;
    TText* text = Make("{ name = 'empty', w = 0, h = 20, label = '#Hi' }");
    // One missing side is enough: the message reports 0,0 although the height was 20. The label
    // appears without its '#'.
    EXPECT_TRUE(log.Contains("ERROR: Attempting to create text window of size(0,0): named 'empty', label 'Hi'"));
    EXPECT_EQ(text->GetTextGraphic(), nullptr);
    // With no graphic to work on, new text, scrolling and presses must all pass without effect.
    text->SetText("later");
    text->SetScrollPosition(1.0f, 0.0f);
    EXPECT_FALSE(text->OnMouseDown({0, 0}));
    EXPECT_STREQ(text->GetText().CStr(), "");
}

// Height is lines x 20 plus the padding between them, not around them: 3 x 20 + 2 x 4 = 68.
// Without autoHeight the description's 300 stays.
TEST_F(TextWindowTest, AutoHeightFollowsTheLinesAndTheirSpacing)
{
    struct TCase {
        const char* mExtra;
        int32_t mHeight;
    };
    const TCase cases[] = {
        {"autoHeight = true, padding = 4", 68},
        {"autoHeight = true", 60},
        {"padding = 4", 300},
    };
    for (const TCase& c : cases) {
        // The doubled backslash leaves \n for Lua to turn into a line break.
        TText* text = Make(std::string("{ w = 200, h = 300, font = { 'fonts/fixed', 20 }, label = '#a\\nb\\nc', ") +
                           c.mExtra + " }");
        EXPECT_EQ(text->GetHeight(), c.mHeight) << c.mExtra;
    }
    TText* text = Make("{ w = 200, h = 300, font = { 'fonts/fixed', 20 }, label = '#a\\nb\\nc', autoHeight = true }");
    // A new text fits the window again, downwards too: from 60 to 20.
    text->SetText("one line");
    EXPECT_EQ(text->GetHeight(), 20);
    // Takes the same place as the padding: two lines and one gap make 2 x 20 + 10 = 50.
    text->SetLineSpacing(10);
    text->SetText("a\nb");
    EXPECT_EQ(text->GetHeight(), 50);
}

// In the game the window follows each change of text or spacing: five lines with four gaps of 4
// make 116, and without gaps 100. In the screen saver the height found at creation stays at 68.
TEST_F(TextWindowTest, AutoHeightFitsOnceInTheSaverAndAlwaysInTheGame)
{
    struct TCase {
        const TFlavour* mFlavour;
        int32_t mAfterLongerLabel;
        int32_t mAfterSpacing;
    };
    // Three lines of 20 with 4 between them at the start.
    const TCase cases[] = {
        {&TFlavour::Game(), 5 * 20 + 4 * 4, 5 * 20},
        {&TFlavour::ScreenSaver(), 68, 68},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mFlavour->GetName());
        // Set before the window is made and ended with each pass of the loop, so the cases do not
        // mix.
        TFlavourScope flavour(c.mFlavour);
        TText* text = Make("{ w = 200, h = 300, font = { 'fonts/fixed', 20 }, label = '#a\\nb\\nc', padding = 4, "
                           "autoHeight = true }");
        EXPECT_EQ(text->GetHeight(), 68);
        EXPECT_EQ(text->GetTextGraphic()->GetHeight(), 68);
        text->SetText("a\nb\nc\nd\ne");
        EXPECT_EQ(text->GetHeight(), c.mAfterLongerLabel);
        // In the game the spacing alone changes the height; no new text is needed.
        text->SetLineSpacing(0);
        EXPECT_EQ(text->GetHeight(), c.mAfterSpacing);
        // The lines still lay out: only the window's height stays.
        EXPECT_EQ(text->GetTextGraphic()->GetLineCount(), 5);
    }
}

TEST_F(TextWindowTest, LinksLightUnderThePointerAndFireTheNamedWindow)
{
    // "OK" covers x 0..11 of the first line.
    TText* text = Make("{ w = 200, h = 40, font = { 'fonts/fixed', 20 }, "
                       "label = \"#<a id='okButton' color='ff0000'>OK</a> more\" }");
    TModalWindow* modal = mScreen;
    // True means the lit link changed. The next move stays on the same link and so answers false.
    EXPECT_TRUE(text->OnMouseMove({3, 5}));
    EXPECT_STREQ(text->GetTextGraphic()->GetHoverLink().CStr(), "okButton");
    // Still lit and still tracked while the pointer stays on the link, so a leave reaches it.
    EXPECT_FALSE(text->OnMouseMove({8, 5}));
    EXPECT_TRUE(modal->IsTracked(text));
    // Leaving puts the link out and ends the tracking.
    EXPECT_TRUE(text->OnMouseLeave());
    EXPECT_STREQ(text->GetTextGraphic()->GetHoverLink().CStr(), "");
    EXPECT_FALSE(modal->IsTracked(text));
    EXPECT_TRUE(text->OnMouseMove({3, 5}));
    // Still inside the window but past the link's 12 pixels, which puts it out just as leaving
    // does.
    EXPECT_TRUE(text->OnMouseMove({100, 5}));
    EXPECT_STREQ(text->GetTextGraphic()->GetHoverLink().CStr(), "");

    struct TCase {
        const char* mWhat;
        TPoint mDown;
        TPoint mUp;
        bool mDownTaken;
        bool mUpTaken;
        const char* mLogged; // null: nothing
    };
    // A link fires only when pressed and released on it, though not at the same point. Once a link
    // is pressed the release is taken wherever it happens; a press beside the link is not taken,
    // nor is its release. No window has the name yet, so firing shows as the "not found" error.
    const TCase cases[] = {
        {"released on the link", {3, 5}, {9, 10}, true, true, "ERROR: Command window okButton not found"},
        {"released elsewhere", {3, 5}, {100, 5}, true, true, nullptr},
        {"pressed elsewhere", {100, 5}, {3, 5}, false, false, nullptr},
    };
    for (const TCase& c : cases) {
        // A new capture for each case, so an earlier error cannot count for a later one.
        TLogCapture log;
        EXPECT_EQ(text->OnMouseDown(c.mDown), c.mDownTaken) << c.mWhat;
        EXPECT_EQ(text->OnMouseUp(c.mUp), c.mUpTaken) << c.mWhat;
        EXPECT_EQ(log.Matching("Command window").size(), c.mLogged != nullptr ? 1u : 0u) << c.mWhat;
        if (c.mLogged != nullptr) {
            EXPECT_TRUE(log.Contains(c.mLogged)) << c.mWhat;
        }
    }

    // A window of the right name but the wrong kind: the lookup now succeeds and the error
    // changes.
    TProbeWindow* other = TGuiTest::Make("okButton", {300, 300, 310, 310});
    ASSERT_NE(other, nullptr);
    TLogCapture log;
    EXPECT_TRUE(text->OnMouseDown({3, 5}));
    EXPECT_TRUE(text->OnMouseUp({3, 5}));
    EXPECT_TRUE(log.Contains("ERROR: Command window okButton not a derived class of TButton"));
    // A second release without a press does nothing.
    EXPECT_FALSE(text->OnMouseUp({3, 5}));
}

// Counts the presses it is told of.
class TCountingAction : public TButton::Action {
public:
    // Keeps a reference, so the counter must live as long as presses can come.
    explicit TCountingAction(int& count) : mCount(count) { }
    void Execute(TButton* /*button*/) override { ++mCount; }

private:
    int& mCount;
};

TEST_F(TextWindowTest, ALinkFiresTheButtonItNames)
{
    TText* text = Make("{ w = 200, h = 40, font = { 'fonts/fixed', 20 }, label = \"#<a id='okButton'>OK</a>\" }");
    auto* button = new TButton();
    // The link's id is matched against this name.
    button->SetName("okButton");
    mScreen->AddChild(button, true);
    int presses = 0;
    button->SetCommand(new TCountingAction(presses));

    TLogCapture log;
    // Press and release together fire the button once; its own mouse handling is not involved.
    EXPECT_TRUE(text->OnMouseDown({3, 5}));
    EXPECT_TRUE(text->OnMouseUp({3, 5}));
    EXPECT_EQ(presses, 1);
    // Neither of the two lookup errors was logged.
    EXPECT_TRUE(log.Matching("Command window").empty());
}

} // namespace
