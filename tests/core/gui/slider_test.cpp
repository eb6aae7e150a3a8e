// Sliders made from descriptions: orientation, size across, thumb placement, and the messages
// of a rail click and drag.
#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/gui/timage.h"
#include "core/gui/tslider.h"
#include "core/render/tdx9view.h"
#include "core/script/tmessage.h"
#include "tests/support/animationsupport.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The messages of a journal, without the probe's own input lines.
std::vector<std::string> SliderMessages(const std::vector<std::string>& journal)
{
    std::vector<std::string> messages;
    for (const std::string& line : journal) {
        // The marker sits between the receiving window's name and the message number, as in
        // "panel:msg 9 s". The journal's order is kept, so front() is the earliest message.
        if (line.find(":msg ") != std::string::npos)
            messages.push_back(line);
    }
    return messages;
}

// Makes a picture of one colour. Tests that look only at sizes take the default opaque grey; the
// rail test passes colours it can tell apart.
std::string SliderPicture(int width, int height, uint32_t argb = 0xFF808080)
{
    return EncodeArgbPng(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), argb));
}

// Fixture that writes its pictures into a temporary folder and makes sliders from Lua tables. The
// pictures lie under assets/pics as PNG files, while the descriptions name them without folder
// prefix or ending, as in 'pics/thumb'. The expected numbers in the tests follow from the picture
// sizes written in SetUp, so a changed size means working them out again.
class SliderTest : public TGuiTest {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        mAssets.GetLoader();
        TGuiTest::SetUp();
        // 20 wide and 30 high: a horizontal slider loses 20 of its length to the thumb, a vertical
        // one 30.
        mTree.Write("assets/pics/thumb.png", SliderPicture(20, 30));
        // At scale 2 this becomes 20 x 30 and the rail below it 24 across, the numbers behind the
        // scaled cases.
        mTree.Write("assets/pics/small.png", SliderPicture(10, 15));
        mTree.Write("assets/pics/rail.png", SliderPicture(12, 4));
        // Rail pieces 4 across and 6 along the slider.
        mTree.Write("assets/pics/top.png", SliderPicture(4, 6, kRed));
        mTree.Write("assets/pics/mid.png", SliderPicture(4, 6, kGreen));
        mTree.Write("assets/pics/bot.png", SliderPicture(4, 6, kBlue));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the windows go first, and the file layer is reset after them.
        TGuiTest::TearDown();
        ResetFileLayer();
    }

    // Makes a slider under the given parent, or directly under the screen when there is none. The
    // parent matters to tests that read messages, because a named probe panel writes them to the
    // journal.
    TSlider* Slider(const std::string& description, TWindow* parent = nullptr)
    {
        auto table = mLua.Table(description);
        auto* slider = new TSlider();
        CreateWindowFrom(slider, parent != nullptr ? parent : mScreen, table.get());
        return slider;
    }

    TRenderHarness mHarness{64, 64};
    TTempTree mTree;
    // Built from mTree.Root(), so it must stay declared after mTree.
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mAssets;
    TDescriptionState mLua;
};

} // namespace

// Without hslider the shape decides: 100 x 20 lies flat, 20 x 100 stands. A given true, false or 1
// wins over the shape. Pictures change only the size across: the flat slider keeps its 200 and
// grows from 10 to 34, the standing one keeps its 200 and grows from 10 to 24.
TEST_F(SliderTest, DescriptionsChooseOrientationAndSize)
{
    struct TCase {
        const char* description;
        bool horizontal;
        int32_t width, height;
    };
    const TCase cases[] = {
        // Without pictures the description's size stays.
        {"{ w = 100, h = 20 }", true, 100, 20},
        {"{ w = 20, h = 100 }", false, 20, 100},
        {"{ w = 100, h = 20, hslider = false }", false, 100, 20},
        {"{ w = 20, h = 100, hslider = true }", true, 20, 100},
        {"{ w = 20, h = 100, hslider = 1 }", true, 20, 100},
        {"{ w = 100, h = 20, hslider = -1 }", true, 100, 20},
        // max(12 x 2, |-4| + 30)
        {"{ w = 200, h = 10, scale = 2, yoffset = -4, sliderimage = 'pics/small', railtop = 'pics/rail', "
         "railmid = 'pics/rail', railbot = 'pics/rail' }",
         true, 200, 34},
        {"{ w = 10, h = 200, scale = 2, railmid = 'pics/rail' }", false, 24, 200},
    };
    for (const TCase& c : cases) {
        TSlider* slider = Slider(c.description);
        EXPECT_EQ(slider->IsHorizontal(), c.horizontal) << c.description;
        EXPECT_EQ(slider->GetWidth(), c.width) << c.description;
        EXPECT_EQ(slider->GetHeight(), c.height) << c.description;
    }
}

TEST_F(SliderTest, ValueIsClampedAndPlacesTheThumb)
{
    TProbeWindow* panel = Make("panel", {0, 0, 400, 300});
    TSlider* slider = Slider("{ name = 's', w = 200, h = 10, sliderimage = 'pics/thumb', value = 1.5 }", panel);
    // The 1.5 of the description is cut to 1, and setting this first value sends the panel
    // nothing.
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_TRUE(mJournal.empty());
    // The thumb's left edge is value x (length - thumb), here 1 x (200 - 20).
    EXPECT_EQ(slider->GetThumb()->GetRect().left, 180);
    // With false as second argument the panel is told of the new value by message 9. With true the
    // change is silent, which the rail click test relies on.
    slider->SetValue(0.5f, false);
    EXPECT_EQ(slider->GetThumb()->GetRect().left, 90);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"panel:msg 9 s"}));
    slider->SetValue(-3.0f, true);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    // Standing, the thumb's height counts: 0.25 x (130 - 30) = 25 from the top. The yoffset shifts
    // it across the slider, so here it shows up in left.
    TSlider* vertical = Slider("{ w = 10, h = 130, sliderimage = 'pics/thumb', yoffset = 3, value = 0.25 }");
    EXPECT_EQ(vertical->GetThumb()->GetRect().left, 3);
    EXPECT_EQ(vertical->GetThumb()->GetRect().top, 25);
}

TEST_F(SliderTest, RailClickPagesCentresAndDrags)
{
    TProbeWindow* panel = Make("panel", {0, 0, 400, 300});
    TSlider* slider =
        Slider("{ name = 's', x = 100, y = 100, w = 220, h = 10, sliderimage = 'pics/thumb', value = 1 }", panel);
    // The thumb lies at 200..220; a click at 40 centres it there: (40 - 10) / 200.
    Event(kEventMouseMove, 140, 110);
    // The slider starts at x 100, so 140 is 40 inside it. Its height follows the thumb's 30 rather
    // than the given 10, which puts y 110 within it.
    Event(kEventButtonDown, 140, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.15f);
    EXPECT_EQ(slider->GetThumb()->GetRect().left, 30);
    // The press on the rail has also taken hold of the thumb: (140 - 10) / 200 = 0.65 without a
    // second press.
    Event(kEventMouseMove, 240, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.65f);
    // Dragging on past the end stays at the end.
    Event(kEventMouseMove, 900, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    Event(kEventLeftButtonUp, 900, 110);
    // After the release the pointer moves nothing, so the value stays and no further message joins
    // the list below.
    Event(kEventMouseMove, 150, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    // The press sends 11 for the click left of the thumb and then 9 for its new value. The two
    // moves send a 9 each, and the release sends 10.
    EXPECT_EQ(SliderMessages(mJournal),
              (std::vector<std::string>{"panel:msg 11 s", "panel:msg 9 s", "panel:msg 9 s", "panel:msg 9 s",
                                        "panel:msg 10 s"}));
    // A click right of the thumb pages down.
    mJournal.clear();
    // Silent, so the cleared journal stays empty and the click's message comes first. The thumb
    // now lies at 0..20 and the click at 200.
    slider->SetValue(0.0f, true);
    Event(kEventButtonDown, 300, 110);
    Event(kEventLeftButtonUp, 300, 110);
    EXPECT_EQ(SliderMessages(mJournal).front(), "panel:msg 12 s");
}

// The program loses the focus in the middle of a drag: the release will go to another window, so
// the drag ends there. Back in the program, the thumb stays where the drag left it and no longer
// follows the pointer; a new press drags again.
TEST_F(SliderTest, ADragEndsWhenTheProgramLosesTheFocus)
{
    TProbeWindow* panel = Make("panel", {0, 0, 400, 300});
    TSlider* slider =
        Slider("{ name = 's', x = 100, y = 100, w = 220, h = 10, sliderimage = 'pics/thumb', value = 0 }", panel);
    Event(kEventMouseMove, 110, 110);
    // The thumb lies at 0..20, so this press takes it by its middle and (110 - 10) / 200 gives 0.5
    // after the move.
    Event(kEventButtonDown, 110, 110);
    Event(kEventMouseMove, 210, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    mJournal.clear();
    // The last argument tells the direction: 0 is the focus lost, 1 the focus regained.
    Event(kEventActiveChanged, 0, 0, 0);
    Event(kEventActiveChanged, 0, 0, 1);
    // A drag still alive would bring the value to (190 - 10) / 200 = 0.9.
    Event(kEventMouseMove, 290, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f) << "the thumb follows the pointer after the focus came back";
    EXPECT_TRUE(SliderMessages(mJournal).empty()) << "the release was never made here";
    // At 0.5 the thumb lies at 100..120, so this takes its middle again, and 20 pixels further
    // makes 0.6.
    Event(kEventButtonDown, 210, 110);
    Event(kEventMouseMove, 230, 110);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.6f);
    Event(kEventLeftButtonUp, 230, 110);
}

TEST_F(SliderTest, TrackNoLongerThanTheThumbGivesZero)
{
    // Slider and thumb are both 20 long, so the thumb has no way to go. A value worked out by
    // dividing by that length would not be a number to use; setting, clicking and dragging must
    // all end at 0.
    TSlider* slider = Slider("{ x = 10, y = 10, w = 20, h = 5, hslider = true, sliderimage = 'pics/thumb' }");
    slider->SetValue(1.0f, true);
    Event(kEventButtonDown, 25, 20);
    Event(kEventMouseMove, 80, 20);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    Event(kEventLeftButtonUp, 80, 20);
}

TEST_F(SliderTest, RailPiecesRunAlongTheSliderInBothOrientations)
{
    // The screen takes the size of the 64 x 64 render target whose pixels are read.
    mScreen->SetSize(64, 64);
    const char* rails = "railtop = 'pics/top', railmid = 'pics/mid', railbot = 'pics/bot'";
    // Given 1 across, it becomes 4 like its pieces. Along x the red cap covers 8..13, the green
    // middle 14..41 and the blue cap 42..47. The second slider has the same parts along y, from 16
    // to 55.
    Slider(std::string("{ x = 8, y = 2, w = 40, h = 1, ") + rails + " }");
    Slider(std::string("{ x = 2, y = 16, w = 1, h = 40, ") + rails + " }");
    TDx9View::Instance()->BeginFrame();
    mManager->Draw();
    struct TCase {
        int x, y;
        uint32_t colour;
    };
    // Horizontal: the caps' 6 pixels and the stretched middle run along x, 4 pixels across.
    // Vertical: the same along y.
    for (const TCase& c : {TCase{10, 3, kRed}, TCase{30, 3, kGreen}, TCase{45, 3, kBlue}, TCase{3, 18, kRed},
                           TCase{3, 40, kGreen}, TCase{3, 53, kBlue}})
        EXPECT_EQ(mHarness.Pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}
