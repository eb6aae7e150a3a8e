// The walkthrough's look at what the chapter prepares: every script, face and picture the chapter
// needs is ready before the click that needs it, so a file renamed or added to the chapter
// without its preparation fails here instead of costing a frame unnoticed.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/foundation/tfile.h"
#include "core/foundation/tloader.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/luacompiledahead.h"
#include "game/base/gamecontext.h"
#include "tests/support/logsupport.h"
#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Every file the program reads, with whether the main thread read it, whether that read took the
// bytes the loader read ahead and, for a script read there, whether its compiled function waited
// for it. Never deleted: the loader thread may still be in a call when the watch ends.
class TReads {
public:
    struct TRead {
        std::string mName;
        bool mOnMain = false;
        bool mReadAhead = false;
        bool mCompiledAhead = false;
    };

    static TReads& Watch()
    {
        static auto* reads = new TReads;
        reads->mMain = std::this_thread::get_id();
        {
            std::lock_guard<std::mutex> guard(reads->mLock);
            reads->mReads.clear();
        }
        SetFileReadWatch(&TReads::OnRead, reads);
        return *reads;
    }
    static void Stop() { SetFileReadWatch(nullptr, nullptr); }

    std::vector<TRead> Take()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return std::exchange(mReads, {});
    }

private:
    static void OnRead(const TString& name, bool readAhead, void* context)
    {
        auto& reads = *static_cast<TReads*>(context);
        TRead read{name.CStr(), std::this_thread::get_id() == reads.mMain, readAhead, false};
        if (read.mOnMain) {
            const TWindowManager* manager = TWindowManager::Instance();
            TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
            read.mCompiledAhead = script != nullptr && LuaIsCompiledAhead(script->GetOwnLuaState(), name.CStr());
        }
        std::lock_guard<std::mutex> guard(reads.mLock);
        reads.mReads.push_back(read);
    }

    std::mutex mLock;
    std::vector<TRead> mReads;
    std::thread::id mMain;
};

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A file of the game's own content (a script, a loader's spec, an effect, a path, a face, a
// picture): no player's file, which has a root prefix.
bool IsContentFile(const std::string& name)
{
    return name.find(':') == std::string::npos;
}

// The chapter walked from the menu down to the cellar through its open door and back: the menu's
// New game, the well's close-up and the door's press. From the start the main thread reads no
// font file, and once the menu shows no content file at all (a script, a loader's spec, an
// effect, a path, a picture's header): the loader has read them ahead, and the main thread takes
// its bytes or what it learnt of them.
// Once the menu shows no face waits for its file; the chapter's scripts load compiled as it
// starts (the loader lists run in states of their own); New game and the well hold no frame for
// pictures, and the door's press reads none. The first way down is left out: its half second of
// the door seen open is the loader's time for a player, not in these frames of the hand-moved
// clock.
TEST_F(WalkthroughTest, WhatTheChapterNeedsIsPreparedBeforeTheClickThatNeedsIt)
{
    TReads& reads = TReads::Watch();
    struct TStop {
        ~TStop() { TReads::Stop(); }
    } stop;
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    std::vector<TReads::TRead> read = reads.Take();
    TLogCapture menuShown;
    ASSERT_TRUE(UntilTheMenuIsPrepared());
    std::vector<TReads::TRead> afterTheMenu = reads.Take();

    std::vector<std::string> held;
    const char* step = "";
    const auto noteHolds = [&] {
        if (TWindowManager::Instance()->IsHoldingFrame() && (held.empty() || held.back() != step))
            held.push_back(step);
    };
    mAfterEachFrame = noteHolds;
    // A player's look at a scene before the next click: as long as the chapter's opening (three
    // seconds, at whose end the square's close-ups are read ahead) and half a second more, and
    // the loader done.
    const auto look = [&] {
        for (int i = 0; i < 175; ++i)
            Frame();
        return FramesUntil([] { return TLoader::Instance() != nullptr && !TLoader::Instance()->HasWork(); }, 2000);
    };

    step = "New game";
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; })) << "the square's opening holds the mouse";
    std::vector<TReads::TRead> chapter = reads.Take();
    ASSERT_TRUE(look());

    step = "the well";
    Click(Find("it_well"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("wellcloseup") && Shown("wellcloseup_back"); }, 50));
    Click(Find("wellcloseup_back"));
    ASSERT_TRUE(FramesUntil([&] { return !Shown("wellcloseup"); }, 50));

    step = "the lantern";
    ASSERT_TRUE(LightTheLantern());
    mAfterEachFrame = nullptr;
    ASSERT_TRUE(DownTheOpenedCellarDoor());
    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && !Shown("Cellar"); }, 50)) << "no way up";
    ASSERT_TRUE(look());

    // The door's press: the cellar's music may still open on the way down, so here the pictures
    // read from the press on tell what was not ready.
    const std::vector<TReads::TRead> square = reads.Take();
    Click(Find("cellardoor"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar"); }, 50));
    const std::vector<TReads::TRead> later = reads.Take();
    for (const TReads::TRead& file : later)
        EXPECT_FALSE(StartsWith(file.mName, "images/")) << file.mName << " was read after the door's press";
    afterTheMenu.insert(afterTheMenu.end(), chapter.begin(), chapter.end());
    afterTheMenu.insert(afterTheMenu.end(), square.begin(), square.end());
    afterTheMenu.insert(afterTheMenu.end(), later.begin(), later.end());
    for (const TReads::TRead& file : afterTheMenu) {
        EXPECT_FALSE(file.mOnMain && !file.mReadAhead && IsContentFile(file.mName))
            << file.mName << " was read on the main thread after the menu showed";
    }
    read.insert(read.end(), afterTheMenu.begin(), afterTheMenu.end());

    for (const TReads::TRead& file : read) {
        EXPECT_FALSE(file.mOnMain && !file.mReadAhead && StartsWith(file.mName, "fonts/"))
            << file.mName << " was read on the main thread";
    }
    for (const TReads::TRead& file : chapter) {
        if (file.mOnMain && StartsWith(file.mName, "scripts/") && !StartsWith(file.mName, "scripts/loaders/")) {
            EXPECT_TRUE(file.mCompiledAhead) << file.mName << " was not compiled ahead";
        }
    }
    EXPECT_EQ(menuShown.Matching("was not read ahead"), std::vector<std::string>{});
    EXPECT_EQ(held, std::vector<std::string>{}) << "frames held for pictures at these clicks";
}

} // namespace
