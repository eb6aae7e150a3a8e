// The sample content's movie plays headless in the start screen: frames of the generated movie
// reach the screen through the window manager, its sound track starts with the first one, and
// the movie loops.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/ttasklist.h"
#include "core/gui/tvideowindow.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tsoundinstance.h"
#include "core/render/tdx9view.h"
#include "game/core/tsamplescreen.h"
#include "tests/support/rendersupport.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

std::string SampleFile(const std::string& name)
{
    std::ifstream file(std::string(WISP_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(SampleMovieTest, TheStartScreenPlaysTheSampleMovieOnALoop)
{
    TRenderHarness harness(1024, 768);
    TSoundWorld world(true);
    for (const char* name : {"movies/fireflies.mkv", "movies/fireflies.ogg"}) {
        const std::string bytes = SampleFile(name);
        ASSERT_FALSE(bytes.empty()) << name;
        world.Write(name, bytes);
    }
    constexpr float kFrameSeconds = 1.0f / 15.0f;
    TTaskList tasks;
    TWindowManager manager;
    manager.SetLinks(TWindowManagerLinks{&tasks, nullptr, nullptr, nullptr, [&] { return kFrameSeconds; }});
    auto* screen = new TSampleScreen();
    manager.SetScreen(screen);
    const auto frame = [&] {
        world.Advance(67);
        manager.Update();
        TDx9View::Instance()->BeginFrame();
        manager.Draw();
    };
    frame(); // makes the menu and the movie window
    auto* movie = dynamic_cast<TVideoWindow*>(screen->FindByName("movie"));
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->IsPlaying());
    EXPECT_TRUE(movie->IsLooping());
    const TRect rect = movie->GetGlobalRect();
    EXPECT_EQ(rect.GetWidth(), 160);
    EXPECT_EQ(rect.GetHeight(), 120);

    frame();
    const std::shared_ptr<TSoundInstance> track = movie->GetSoundTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->IsLooping());
    // The moon (upper right of the picture) is pale; the sky below it is deep blue.
    const uint32_t moon = harness.Pixel(rect.left + 124, rect.top + 28);
    const uint32_t sky = harness.Pixel(rect.left + 60, rect.top + 10);
    EXPECT_GT(moon >> 8 & 0xFF, 0xC0u) << std::hex << moon;
    EXPECT_LT(sky >> 8 & 0xFF, 0x40u) << std::hex << sky;
    EXPECT_GT(sky & 0xFF, sky >> 16 & 0xFF) << std::hex << sky;

    // Five seconds on, past the movie's four: it has looped and still plays.
    for (int i = 0; i < 75; ++i)
        frame();
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_EQ(movie->GetSoundTrack(), track);
}
