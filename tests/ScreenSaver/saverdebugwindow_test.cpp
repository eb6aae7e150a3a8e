// The saver's debug window made by a script: set up after its children (the description's
// name, place and size overridden), the black texture kept for its life, DebugInGameOut bound
// to it and harmless once it is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenSaver/saverdebugwindow.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/gui/twindowmanager.h"
#include "core/render/ttexture.h"
#include "game/base/toolservices.h"
#include "game/app/gamemain.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The name of its parent each probe saw when its own set-up ran.
std::vector<std::string> gParentNamesSeen;

class TParentNameProbe : public TWindow {
public:
    static TWindow* Create() { return new TParentNameProbe(); }
    void PostChildrenInit(TWindowStyle& style) override
    {
        TWindow::PostChildrenInit(style);
        gParentNamesSeen.push_back(GetParent() != nullptr ? GetParent()->GetName().CStr() : "");
    }
};

class SaverDebugWindowTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        gParentNamesSeen.clear();
        WriteAsset("images/common/black.jpg", EncodeJpeg(4, 4, std::vector<uint8_t>(48, 0), false));
        Saver::RegisterSaverWindowTypes(*mManager);
        mManager->RegisterWindowType("Probe", &TParentNameProbe::Create);
    }
    void TearDown() override
    {
        ResetDebugToolFlags();
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    Saver::TDebugWindow* Make()
    {
        EXPECT_EQ(Eval("MakeDialog { DebugWindow { name = 'overlay', x = 10, y = 20, w = 30, h = 40, "
                       "Probe { name = 'child', x = 1, y = 2, w = 3, h = 4 } } }"),
                  "");
        return dynamic_cast<Saver::TDebugWindow*>(TDebugWindow::GetInstance());
    }
};

TEST_F(SaverDebugWindowTest, SetsItselfUpAfterItsChildrenOverTheDescription)
{
    Saver::TDebugWindow* debug = Make();
    ASSERT_NE(debug, nullptr);
    // The child's set-up ran while the window still had its description's name.
    EXPECT_EQ(gParentNamesSeen, std::vector<std::string>{"overlay"});
    EXPECT_EQ(mScreen->FindByName("DebugWindow"), debug);
    EXPECT_EQ(mScreen->FindByName("overlay"), nullptr);
    EXPECT_EQ(debug->GetRect(), TRect(0, 0, 1024, 768));
    ASSERT_NE(debug->GetKeptTexture(), nullptr);
    EXPECT_NE(debug->GetKeptTexture()->GetName().Find("images/common/black"), -1)
        << debug->GetKeptTexture()->GetName().CStr();

    ASSERT_EQ(Eval("DebugInGameOut('one') DebugInGameOut('two')"), "");
    EXPECT_STREQ(debug->GetTraceLines()[3].CStr(), "one");
    EXPECT_STREQ(debug->GetTraceLines()[4].CStr(), "two");
}

TEST_F(SaverDebugWindowTest, OnceGoneItsTextureIsReleasedAndItsFunctionDoesNothing)
{
    Saver::TDebugWindow* debug = Make();
    ASSERT_NE(debug, nullptr);
    const std::weak_ptr<TTexture> kept = debug->GetKeptTexture();
    mManager->SafeDestroyWindow(debug);
    mManager->DestroyPendingWindows();
    EXPECT_EQ(TDebugWindow::GetInstance(), nullptr);
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(Eval("DebugInGameOut('late') return 1"), "1");

    // A new window takes the function over.
    Saver::TDebugWindow* second = Make();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Eval("DebugInGameOut('second')"), "");
    EXPECT_STREQ(second->GetTraceLines()[4].CStr(), "second");
}

} // namespace
