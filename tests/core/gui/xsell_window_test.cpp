// The cross-sell page built from a Lua description on a window script over a headless window
// manager: what SetupXSell makes of a table of XML files, the centring of the buttons and logos,
// links opened from Lua and from the entries' text links, and calls after the page is gone.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/gui/tbutton.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowscript.h"
#include "core/gui/txsellwindow.h"
#include "core/gui/tzoomcontroller.h"
#include "tests/support/fontsupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// One entry has a colour of six hexadecimal digits, the other a colour name. The second
// description carries its markup as entities, which the XML parser turns back into real tags.
const char* const kTwoEntries = "<?xml version='1.0'?>\n<xsell>\n"
                                "<gameinfo description='First game.' linktext='Play' color='ff0000' "
                                "link='https://one.example/'/>\n"
                                "<gameinfo description='&lt;b&gt;Second&lt;/b&gt;' linktext='More' color='red' "
                                "link='http://two.example/'/>\n"
                                "<sitelink link='https://site.example/'/>\n"
                                "<centertext text1='Top' text2='Bottom'/>\n</xsell>\n";

// Nine entries, the third without a link text; no site link.
std::string NineEntries()
{
    // Nine is one more than the page has text windows and buttons, so the last entry must be
    // dropped without harm.
    std::string xml = "<xsell>";
    for (int i = 1; i <= 9; ++i) {
        xml += "<gameinfo description='Game " + std::to_string(i) + "'" + (i == 3 ? "" : " linktext='Go'") +
            " link='https://g" + std::to_string(i) + ".example/'/>";
    }
    return xml + "</xsell>";
}

// Links that must never reach the shell, beside two that may.
const char* const kLinks = "<xsell><sitelink link='https://site.example/'/>"
                           "<gameinfo link='file:///bin/sh'/><gameinfo link='https://two.example/'/>"
                           "<gameinfo link=''/><gameinfo link='javascript:alert(1)'/>"
                           "<gameinfo link='HTTPS://FIVE.EXAMPLE/'/></xsell>";

class XSellWindowTest : public TGuiTest {
protected:
    void SetUp() override
    {
        // Each glyph is 6 pixels wide, so a test can work out where a word lies in a text.
        mFonts.Write("fonts/fixed~20.fnt", FixedFontText(20, 6, AsciiCodePoints()));
        mFonts.Write("xsell/two.xml", kTwoEntries);
        mFonts.Write("xsell/nine.xml", NineEntries());
        mFonts.Write("xsell/links.xml", kLinks);
        mFonts.Write("xsell/other.xml", "<other><gameinfo link='https://x.example/'/></other>");
        mFonts.Write("xsell/broken.xml", "<xsell><gameinfo");
        // Indexing comes after the last file is written, so that the index covers them, and before
        // the base set-up.
        mFonts.Index();
        TGuiTest::SetUp();
        mScript = new TWindowScript();
        mManager->SetScript(mScript); // the task list owns it
    }

    void Exec(const std::string& text)
    {
        lua_State* L = mScript->GetOwnLuaState();
        // A fatal assertion leaves this function alone; the calling test goes on after a Lua
        // error, with the failure recorded.
        ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
    }

    // A page at (x, y) with eight entry text windows, eight buttons (the first 100 x 40 at
    // (300, 200)) whose commands open their links, the centre texts, the logos and "gamesite".
    TXSellWindow* MakePage(const std::string& config, int x = 0, int y = 0, bool autoexpand = false)
    {
        std::string page = "MakeDialog{ XSellWindow{ name='xsell'; x=" + std::to_string(x) +
            "; y=" + std::to_string(y) + "; w=800; h=600; config='" + config +
            "'; autoexpand=" + (autoexpand ? "true" : "false") + ";";
        // The button's number is written into its command as a literal, so button 3 calls
        // LaunchGameLink(3). The first button stands apart at (300, 200) to give the centring
        // tests a position of its own.
        for (int i = 1; i <= 8; ++i) {
            const std::string n = std::to_string(i);
            page += "Text{ name='descrip" + n + "'; x=0; y=" + std::to_string(i * 40) +
                "; w=400; h=40; font={ 'fonts/fixed', 20 } },";
            page += "Button{ name='xsellbutton" + n + "'; x=" + (i == 1 ? "300" : "500") +
                "; y=" + (i == 1 ? "200" : std::to_string(i * 40)) +
                "; w=100; h=40; command=function() LaunchGameLink(" + n + ") end },";
        }
        page += "Text{ name='centertext1'; x=0; y=500; w=200; h=20; font={ 'fonts/fixed', 20 } },"
                "Text{ name='centertext2'; x=0; y=520; w=200; h=20; font={ 'fonts/fixed', 20 } },"
                "Window{ name='gamesite'; x=600; y=500; w=60; h=20 }, Window{ name='sitelogo'; x=10; y=10; w=21; "
                "h=11 }, Window{ name='makerlogo'; x=700; y=10; w=40; h=40 },"
                "Window{ name='xsell_failed'; x=0; y=560; w=400; h=20 } } }";
        Exec(page);
        // Pages share the name "xsell". Among windows of equal depth the search answers the last
        // registered, so this is the page just made even if an older one is still there. The cast
        // gives null if no such window was created, which callers check before they rely on it.
        return dynamic_cast<TXSellWindow*>(mScreen->FindByName("xsell"));
    }

    void DestroyPage()
    {
        // Both steps are needed before the next page is made; otherwise the old windows would
        // still be there under the same names.
        mManager->SafeDestroyWindow(mScreen->FindByName("xsell"));
        mManager->DestroyPendingWindows();
    }
    // The cast result is used unchecked, so the name must belong to an existing text window.
    std::string TextOf(const char* name) { return dynamic_cast<TText*>(mScreen->FindByName(name))->GetText().CStr(); }
    // Reads the window's own flag; a hidden parent does not make this false.
    bool Visible(const std::string& name) { return mScreen->FindByName(name.c_str())->HasFlags(TWindow::kFlagVisible); }
    // Runs the button commands the script queued while it was not waiting.
    void RunQueuedCommands() { Exec("for _, command in ipairs(gCommandQueue) do command() end gCommandQueue = {}"); }

    TFontTree mFonts;
    // Not deleted by the fixture, because the manager's task list owns it.
    TWindowScript* mScript = nullptr;
};

TEST(XSellEntryTextTest, LinksAreUnderlinedInTheirColourAndTheirTextCannotAddMarkup)
{
    struct TCase {
        const char* mLinkText;
        const char* mColor;
        const char* mText;
    };
    // Six hexadecimal digits are taken as written, upper case included. A name, a wrong digit, a
    // trailing quote or nothing falls back to 003cff, so the colour cannot close the attribute. In
    // the link text a backslash goes before each < and each backslash, so the tags in it are shown
    // as text. Without a link text the description stands alone, with no trailing blank.
    const TCase cases[] = {
        {"Play", "ff0000", "Hi <u><font color=\"ff0000\"><a id='xsellbutton2'>Play</a></font></u>"},
        {"Play", "red", "Hi <u><font color=\"003cff\"><a id='xsellbutton2'>Play</a></font></u>"},
        {"Play", "ff00zz", "Hi <u><font color=\"003cff\"><a id='xsellbutton2'>Play</a></font></u>"},
        {"Play", "ff0000\"", "Hi <u><font color=\"003cff\"><a id='xsellbutton2'>Play</a></font></u>"},
        {"Play", "", "Hi <u><font color=\"003cff\"><a id='xsellbutton2'>Play</a></font></u>"},
        {"</a><a id='quit'>x\\", "00FF00",
         "Hi <u><font color=\"00FF00\"><a id='xsellbutton2'>\\</a>\\<a id='quit'>x\\\\</a></font></u>"},
        {"", "ff0000", "Hi"},
    };
    for (const TCase& c : cases) {
        EXPECT_STREQ(TXSellWindow::EntryText("Hi", c.mLinkText, c.mColor, "xsellbutton2").CStr(), c.mText)
            << c.mLinkText << " " << c.mColor;
    }
}

TEST_F(XSellWindowTest, SetupFillsTheEntriesAndHidesWhatTheFileDoesNotDescribe)
{
    struct TCase {
        const char* mConfig;
        int mShownEntries;
        bool mGameSiteShown;
        // Index 0 is the site link and the others are the entries. Rows may list fewer than nine;
        // the rest are null and are compared as empty text.
        std::array<const char*, 9> mLinks; // 0 to 8
    };
    // A file that is missing, broken or has another root hides the entries but leaves "gamesite"
    // shown. A valid file without a site link hides it, as the nine entries do. In that row the
    // eighth entry is shown while link 8 is expected to be empty.
    const TCase cases[] = {
        {"xsell/two.xml", 2, true, {"https://site.example/", "https://one.example/", "http://two.example/"}},
        {"xsell/nine.xml",
         8,
         false,
         {"", "https://g1.example/", "https://g2.example/", "https://g3.example/", "https://g4.example/",
          "https://g5.example/", "https://g6.example/", "https://g7.example/", ""}},
        {"xsell/missing.xml", 0, true, {}},
        {"xsell/broken.xml", 0, true, {}},
        {"xsell/other.xml", 0, true, {}},
    };
    for (const TCase& c : cases) {
        TXSellWindow* page = MakePage(c.mConfig);
        ASSERT_NE(page, nullptr) << c.mConfig;
        EXPECT_STREQ(page->GetConfigFile().CStr(), c.mConfig);
        Exec("SetupXSell()");
        // Text and button of an entry must appear and vanish together, so both are checked against
        // the same number.
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(Visible("descrip" + std::to_string(i)), i <= c.mShownEntries) << c.mConfig << " " << i;
            EXPECT_EQ(Visible("xsellbutton" + std::to_string(i)), i <= c.mShownEntries) << c.mConfig << " " << i;
        }
        EXPECT_EQ(Visible("gamesite"), c.mGameSiteShown) << c.mConfig;
        for (int n = 0; n <= 8; ++n)
            EXPECT_STREQ(page->GetLink(n).CStr(), c.mLinks[n] ? c.mLinks[n] : "") << c.mConfig << " link " << n;
        DestroyPage();
    }
}

TEST_F(XSellWindowTest, EntryTextsKeepTheirMarkupAndTheirLinksFireTheButtons)
{
    MakePage("xsell/two.xml");
    Exec("SetupXSell()");
    EXPECT_EQ(TextOf("descrip1"), "First game. <u><font color=\"ff0000\"><a id='xsellbutton1'>Play</a></font></u>");
    EXPECT_EQ(TextOf("descrip2"), "<b>Second</b> <u><font color=\"003cff\"><a id='xsellbutton2'>More</a></font></u>");
    EXPECT_EQ(TextOf("centertext1"), "Top");
    EXPECT_EQ(TextOf("centertext2"), "Bottom");

    // "First game. " is 12 glyphs of 6 pixels; "Play" follows it. Its button opens link 1.
    auto* text = dynamic_cast<TText*>(mScreen->FindByName("descrip1"));
    // The word spans 72 to 96, as 12 * 6 = 72 and its four glyphs add 24, so x = 75 falls on its
    // first letter. It takes press and release together to fire the link.
    EXPECT_TRUE(text->OnMouseDown({75, 5}));
    EXPECT_TRUE(text->OnMouseUp({75, 5}));
    // The click has only queued the button's command, so nothing reaches the shell until the queue
    // is run.
    RunQueuedCommands();
    EXPECT_EQ(mShellOpens, std::vector<std::string>{"https://one.example/"});

    // An entry without a link text shows its description alone.
    DestroyPage();
    MakePage("xsell/nine.xml");
    Exec("SetupXSell()");
    EXPECT_EQ(TextOf("descrip3"), "Game 3");
}

TEST_F(XSellWindowTest, ButtonsAndLogosAreCentredOnTheirDescribedPositions)
{
    struct TCase {
        const char* mWhat;
        TPoint mPage;
        bool mAutoExpand;
        TPoint mButton;   // xsellbutton1, 100 x 40 at (300, 200)
        TPoint mSiteLogo; // 21 x 11 at (10, 10): odd sizes halve toward zero
    };
    // The described point becomes the centre: 300 - 100 / 2 = 250 and 200 - 40 / 2 = 180. For the
    // logo 21 / 2 is 10 and 11 / 2 is 5, giving (0, 5). Without autoexpand the page's own position
    // is added, so a page at (100, 50) yields (350, 230); with it the result is the same wherever
    // the page lies.
    const TCase cases[] = {
        {"page at the origin", {0, 0}, false, {250, 180}, {0, 5}},
        {"page at the origin, autoexpand", {0, 0}, true, {250, 180}, {0, 5}},
        {"shifted page", {100, 50}, false, {350, 230}, {100, 55}},
        {"shifted page, autoexpand", {100, 50}, true, {250, 180}, {0, 5}},
    };
    for (const TCase& c : cases) {
        ASSERT_NE(MakePage("xsell/two.xml", c.mPage.x, c.mPage.y, c.mAutoExpand), nullptr) << c.mWhat;
        Exec("SetupXSell()");
        const TRect button = mScreen->FindByName("xsellbutton1")->GetRect();
        EXPECT_EQ(button, (TRect{c.mButton.x, c.mButton.y, c.mButton.x + 100, c.mButton.y + 40})) << c.mWhat;
        const TRect logo = mScreen->FindByName("sitelogo")->GetRect();
        EXPECT_EQ(logo, (TRect{c.mSiteLogo.x, c.mSiteLogo.y, c.mSiteLogo.x + 21, c.mSiteLogo.y + 11})) << c.mWhat;
        // Text windows stay where they were described.
        EXPECT_EQ(mScreen->FindByName("descrip1")->GetRect().left, 0) << c.mWhat;
        DestroyPage();
    }
}

TEST_F(XSellWindowTest, WithAutoexpandAZoomedPageTakesThePositionThroughTheZoomController)
{
    TZoomController* zoom = TZoomController::GetDefault();
    zoom->SetZoom(2.0f);
    TXSellWindow* page = MakePage("xsell/two.xml", 0, 0, true);
    ASSERT_NE(page, nullptr);
    // The page must be zoomable before the set-up runs, because the positions are converted during
    // that call.
    EXPECT_TRUE(page->SetZoomable(true, false));
    Exec("SetupXSell()");
    // (300, 200, 400, 240) taken as screen points is (406, 292, 456, 312) in the zoomed page.
    EXPECT_EQ(mScreen->FindByName("xsellbutton1")->GetRect(), (TRect{381, 282, 481, 322}));
    // The controller is the shared default one, so a zoom of 2 left in place would carry over into
    // later tests.
    zoom->Reset();
}

TEST_F(XSellWindowTest, OnlyWebLinksOpenAndAnyOtherArgumentMeansTheSiteLink)
{
    MakePage("xsell/links.xml");
    Exec("SetupXSell()");
    struct TCase {
        const char* mCall;
        const char* mOpened; // null: nothing, with a log line
    };
    // A numeric string counts as its number and 2.9 is cut to 2, while true, a word or no argument
    // means link 0. Entries 1, 3 and 4 have a file, an empty and a script address; 6 and 8 are
    // beyond the five entries. The scheme is matched without regard to case and the address is
    // passed on unchanged. 1e300 does not fit an integer, so it has to be ruled out by range.
    const TCase cases[] = {
        {"LaunchGameLink('2')", "https://two.example/"},
        {"LaunchGameLink(2.9)", "https://two.example/"},
        {"LaunchGameLink(true)", "https://site.example/"},
        {"LaunchGameLink('two')", "https://site.example/"},
        {"LaunchGameLink()", "https://site.example/"},
        {"LaunchGameLink(5)", "HTTPS://FIVE.EXAMPLE/"},
        {"LaunchGameLink(1)", nullptr},
        {"LaunchGameLink(3)", nullptr},
        {"LaunchGameLink(4)", nullptr},
        {"LaunchGameLink(6)", nullptr},
        {"LaunchGameLink(8)", nullptr},
        {"LaunchGameLink(-1)", nullptr},
        {"LaunchGameLink(1e300)", nullptr},
    };
    for (const TCase& c : cases) {
        mShellOpens.clear();
        TLogCapture log;
        Exec(c.mCall);
        EXPECT_EQ(mShellOpens, c.mOpened ? std::vector<std::string>{c.mOpened} : std::vector<std::string>{}) << c.mCall;
        // A refusal is logged once and an opened link not at all, so a call never passes
        // unnoticed.
        EXPECT_EQ(log.Matching("[TXSellWindow::LaunchGameLink]").size(), c.mOpened ? 0u : 1u) << c.mCall;
    }
}

// A link the desktop could not open shows the page's line that says so; a link that opens later
// takes it away, and a refused address shows it without asking the desktop.
TEST_F(XSellWindowTest, ALinkThatDoesNotOpenShowsTheLineThatSaysSo)
{
    TXSellWindow* page = MakePage("xsell/links.xml");
    ASSERT_NE(page, nullptr);
    Exec("SetupXSell()");
    page->FindByName("xsell_failed")->ModifyFlags(TWindow::kFlagVisible, false); // as the page script hides it
    struct TCase {
        const char* mCall;
        bool mShellOpens;
        bool mLineShown;
    };
    // The rows run in order on one page, each starting from the line as the row before left it:
    // shown by a failure, hidden by a success, shown again by the refused file address, hidden by
    // the site link. In the third row the shell would have succeeded, so the line can come from
    // the refusal alone.
    const TCase cases[] = {
        {"LaunchGameLink(2)", false, true},
        {"LaunchGameLink(2)", true, false},
        {"LaunchGameLink(1)", true, true},
        {"LaunchGameLink(0)", true, false},
    };
    for (const TCase& c : cases) {
        mShellOpenSucceeds = c.mShellOpens;
        Exec(c.mCall);
        EXPECT_EQ(Visible("xsell_failed"), c.mLineShown) << c.mCall << (c.mShellOpens ? " opening" : " failing");
    }
    mShellOpenSucceeds = false;
    // Called directly, the method reports the same outcome as its result, so C++ callers need not
    // look at the line.
    EXPECT_FALSE(page->LaunchGameLink(2));
    mShellOpenSucceeds = true;
    EXPECT_TRUE(page->LaunchGameLink(2));
}

TEST_F(XSellWindowTest, TheLuaFunctionsGoToTheLatestPageAndAnswerNothingOnceItIsGone)
{
    TXSellWindow* first = MakePage("xsell/two.xml");
    // Both pages are alive here, and the Lua functions now belong to the second.
    TXSellWindow* second = MakePage("xsell/links.xml");
    Exec("SetupXSell()");
    // The first page's file has a site link, so an empty link 0 proves that the set-up did not
    // touch that page.
    EXPECT_TRUE(first->GetLink(0).IsEmpty());
    EXPECT_STREQ(second->GetLink(2).CStr(), "https://two.example/");

    mManager->SafeDestroyWindow(second);
    mManager->DestroyPendingWindows();
    TLogCapture log;
    // The first page still exists, yet the calls must not fall back to it. They log one message
    // each and return without a Lua error, which Exec would report.
    Exec("SetupXSell() LaunchGameLink(2)");
    EXPECT_TRUE(log.Contains("[TXSellWindow] SetupXSell: the cross-sell window is gone."));
    EXPECT_TRUE(log.Contains("[TXSellWindow] LaunchGameLink: the cross-sell window is gone."));
    EXPECT_TRUE(mShellOpens.empty());
    // Still empty after the second SetupXSell call, so the older page was not filled in place of
    // the one destroyed.
    EXPECT_TRUE(first->GetLink(0).IsEmpty());
}

} // namespace
