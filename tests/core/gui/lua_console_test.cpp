// The developer console over a window script: the cheat-mode gate, the F4 toggle, swallowed
// events, "=expr" printing and errors that leave it usable.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/tkeycodes.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tluaconsole.h"
#include "core/gui/twindowscript.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "tests/support/guisupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Fills its whole rectangle with opaque red.
class TRedWindow : public TWindow {
public:
    void Draw() override
    {
        TRenderer::Existing()->FillRect(TRect(0, 0, GetWidth(), GetHeight()), TColor(1.0f, 0.0f, 0.0f, 1.0f));
    }
};

// The console is a single shared instance, and cheat mode is a global setting. Both outlive a
// test, so TearDown closes the one and clears the other before the base fixture removes the
// windows. Without that, the next test would start with an open console.
class LuaConsoleTest : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        mManager->SetScript(new TWindowScript());
    }
    void TearDown() override
    {
        TLuaConsole::Instance().Close();
        SetConfigValue(SettingKeys::kCheatMode, "0");
        TGuiTest::TearDown();
    }
    // Sends one event straight to the console and returns whether the console consumed it. The
    // position is fixed at (5, 5), and pointer events carry a code that plays no part in the
    // expectations.
    static bool Key(int32_t kind, int32_t code, int32_t modifiers = 0)
    {
        return TLuaConsole::Instance().HandleKey(TInputEvent(kind, code, 5, 5, modifiers));
    }
    // The output added since the last call.
    std::string NewOutput()
    {
        // The console hands out its whole text, so the part already seen is cut off by length.
        // This relies on the text only growing: if it became shorter than mSeen, substr would
        // throw.
        const std::string all = TLuaConsole::Instance().GetOutputText().CStr();
        const std::string added = all.substr(mSeen);
        mSeen = all.size();
        return added;
    }
    size_t mSeen = 0;
};

TEST_F(LuaConsoleTest, OutsideCheatModeThereIsNoConsole)
{
    SetConfigValue(SettingKeys::kCheatMode, "0");
    // With cheat mode off, Open makes no window, and afterwards neither F4 nor a click is
    // consumed.
    TLuaConsole::Instance().Open();
    EXPECT_EQ(TLuaConsole::Instance().GetWindow(), nullptr);
    EXPECT_FALSE(Key(kEventKeyDown, kKeyF4));
    EXPECT_FALSE(Key(kEventButtonDown, 0));
}

TEST_F(LuaConsoleTest, F4TogglesTheConsoleAndItSwallowsClicksButNotTyping)
{
    SetConfigValue(SettingKeys::kCheatMode, "1");
    TProbeWindow* before = Make("before", {0, 0, 10, 10});
    mManager->SetFocus(before);
    // Open only creates the window and leaves it hidden. It takes F4 to show it, so the click
    // before that is not consumed.
    TLuaConsole::Instance().Open();
    TLuaConsoleWindow* window = TLuaConsole::Instance().GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(window->GetRect(), (TRect{0, 0, 768, 576}));

    EXPECT_FALSE(Key(kEventKeyDown, kKeyF4, kModifierAlt)); // left to the close request
    EXPECT_FALSE(Key(kEventButtonDown, 0));
    EXPECT_TRUE(Key(kEventKeyDown, kKeyF4));
    EXPECT_TRUE(TLuaConsole::Instance().IsActive());
    EXPECT_TRUE(window->HasFlags(TWindow::kFlagVisible));

    struct TCase {
        int32_t kind;
        bool consumed;
    };
    // While the console is shown it consumes presses, releases and moves, so they do not reach the
    // windows beneath. Characters and ordinary keys come back as false and are left to the usual
    // routing.
    const TCase cases[] = {{kEventButtonDown, true}, {kEventLeftButtonUp, true}, {kEventMouseMove, true},
                           {kEventCharacter, false}, {kEventKeyDown, false},     {kEventMouseOther, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(Key(c.kind, 'a'), c.consumed) << c.kind;

    EXPECT_TRUE(Key(kEventKeyDown, kKeyF4));
    EXPECT_FALSE(TLuaConsole::Instance().IsActive());
    EXPECT_FALSE(window->HasFlags(TWindow::kFlagVisible));
    // Closing gives the focus back to the window that had it before the console was shown.
    EXPECT_EQ(mManager->GetFocus(), before);
    EXPECT_FALSE(Key(kEventButtonDown, 0));
}

TEST_F(LuaConsoleTest, AFocusGivenFromTheConsoleStaysWhenItCloses)
{
    SetConfigValue(SettingKeys::kCheatMode, "1");
    TProbeWindow* before = Make("before", {0, 0, 10, 10});
    TProbeWindow* chosen = Make("chosen", {0, 0, 10, 10});
    mManager->SetFocus(before);
    TLuaConsole::Instance().Open();
    ASSERT_TRUE(Key(kEventKeyDown, kKeyF4));
    // The focus moves while the console is still open. Closing must then leave it with "chosen"
    // and not put back the remembered "before".
    mManager->SetFocus(chosen);
    ASSERT_TRUE(Key(kEventKeyDown, kKeyF4));
    EXPECT_EQ(mManager->GetFocus(), chosen);
}

TEST_F(LuaConsoleTest, LinesRunInTheScriptAndTheirOutputAndErrorsShow)
{
    SetConfigValue(SettingKeys::kCheatMode, "1");
    TLuaConsole::Instance().Open();
    TLuaConsole& console = TLuaConsole::Instance();
    // A new console already holds the text "test". Reading it here moves mSeen past it, so each
    // later comparison sees only the output of its own line.
    EXPECT_EQ(NewOutput(), "test");

    console.RunLine("=1+1");
    EXPECT_EQ(NewOutput(), "\n2");
    // The nil and the true add no text of their own, so the line ends after "1 a ".
    console.RunLine("print(1, 'a', nil, true)");
    EXPECT_EQ(NewOutput(), "\n1 a ");
    // Only a part of the text is looked for, as the error message carries more than the word given
    // to error.
    console.RunLine("error('boom')");
    EXPECT_NE(NewOutput().find("boom"), std::string::npos);
    // Still usable after the error.
    console.RunLine("x = 20 print(x + 1)");
    EXPECT_EQ(NewOutput(), "\n21");
    console.RunLine("DebugOut('traced')");
    EXPECT_NE(NewOutput().find("traced"), std::string::npos);
}

TEST_F(LuaConsoleTest, ThePanelShadesTheFrameInsteadOfHidingIt)
{
    // The target is much smaller than the 768 x 576 panel, so the panel covers all of it. The
    // screen and the red window are set to the same 128 x 96, which puts red under every pixel
    // that is read.
    TRenderHarness harness{128, 96};
    mScreen->SetSize(128, 96);
    auto* red = new TRedWindow();
    mScreen->AddChild(red, true);
    red->SetSize(128, 96);
    SetConfigValue(SettingKeys::kCheatMode, "1");
    TLuaConsole::Instance().Open();
    ASSERT_TRUE(Key(kEventKeyDown, kKeyF4));

    TDx9View::Instance()->BeginFrame();
    mManager->Draw();
    // Half-transparent black over red, away from the output text (right-aligned, beyond x 128)
    // and from the edit line along the bottom of the 576-pixel panel.
    const uint32_t pixel = harness.Pixel(20, 40);
    // Half of 0xFF is about 0x80, and the tolerance of 2 allows for rounding in the blend. An
    // opaque panel would give 0 and a missing one 0xFF. Green and blue, the low 16 bits, stay at
    // zero because neither layer has any.
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0x80, 2) << std::hex << pixel;
    EXPECT_EQ(pixel & 0xFFFF, 0u) << std::hex << pixel;
}

} // namespace
