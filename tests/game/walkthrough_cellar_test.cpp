// The walkthrough in the cellar: the way down and back up, the search with its rings, glitter
// and hints.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "core/app/tapplication.h"
#include "core/app/tgamehooks.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/tpath.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsoundinstance.h"
#include "core/render/timagecodecs.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/ui/tsettings.h"
#include "game/core/tgame.h"
#include "game/core/thintanimation.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/minigames/tphysicsfield.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"
#include "game/ui/tachievements.h"
#include "game/ui/texwidgets.h"
#include "platform/win32/win32_shell.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttasklistwindow.h"
#include "game/base/twindowrgba.h"
#include "core/gui/ttextgraphic.h"
#include "core/render/ttexture.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

// Down the cellar door the square stays on screen for as long as the cellar's pictures load (a
// key pressed meanwhile does nothing); the cellar's first frame shows every listed item's picture
// in, and Escape works there as ever. (A quick loader ends the hold within the switch's own frame.)
TEST_F(WalkthroughTest, TheCellarDoorKeepsTheSquareOnScreenUntilTheCellarShowsWhole)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(LightTheLantern());
    auto* lit = dynamic_cast<TGameItem*>(Find("lantern_lit"));
    ASSERT_NE(lit, nullptr);
    ASSERT_TRUE(
        FramesUntil([&] { return lit->GetParent() == TGameInventory::GetInstance() && !lit->GetMove().mActive; }));
    mWaitOutHolds = false;
    TWindowManager* manager = TWindowManager::Instance();
    Drag(CentreOf("lantern_lit"), CentreOf("cellardoor"));
    const auto shown = [&] {
        auto* cellar = dynamic_cast<TISpyWindow*>(Find("Cellar"));
        return cellar != nullptr && cellar->HasFlags(TWindow::kFlagVisible) && cellar->IsPrepared() &&
               !manager->IsHoldingInput();
    };
    bool escaped = false;
    int held = 0;
    for (int i = 0; i < 200 && !shown(); ++i) {
        const bool holding = manager->IsHoldingFrame();
        const D3DCOLOR before = BackBufferPixel(512, 300);
        if (manager->IsHoldingInput() && !escaped) {
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            escaped = true;
        }
        Frame();
        if (holding && manager->IsHoldingFrame()) {
            EXPECT_EQ(BackBufferPixel(512, 300), before) << "held frame " << held;
            ++held;
        }
    }
    ASSERT_TRUE(shown()) << "the cellar did not show";
    auto* cellar = dynamic_cast<TISpyWindow*>(Find("Cellar"));
    for (int32_t i = 0; i < cellar->GetListCount(); ++i) {
        const TGameItem* item = cellar->GetListed(i);
        EXPECT_TRUE(item->GetImageTexture() != nullptr && item->GetImageTexture()->GetLoadState() == kAssetLoaded)
            << item->GetName().CStr() << " shows without its picture";
    }
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Find("pause_resume"), nullptr) << "the key pressed during the hold opened the pause";
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 20)) << "Escape no longer pauses";
}

// The cellar's search: the way down shows it in the square's place with eight items listed (one of
// them hidden in the crate), every find turns its entry to the found colour and lifts the dark
// cover of its area, a hint points at the crate, and the eighth find within a minute ends the
// search and completes "Quick eyes".
TEST_F(WalkthroughTest, TheCellarSearchFindsEightItemsAndMakesQuickEyes)
{
    TGameScript display;
    const TAchievement* quickEyes = nullptr;
    ASSERT_TRUE(StartWithAchievement(display, "QuickEyes", quickEyes));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_TRUE(cellar->IsPrepared());
    EXPECT_TRUE(cellar->HasFlags(TWindow::kFlagVisible));
    ASSERT_EQ(cellar->GetListCount(), 8);
    ASSERT_EQ(cellar->GetAreaCount(), 3);
    const double startTime = LuaNumber("GameTotalTime");

    const auto colourOf = [&](int32_t position) {
        TText* text = cellar->GetHudText(position);
        return text != nullptr && text->GetTextGraphic() != nullptr ? text->GetTextGraphic()->GetColor()
                                                                       : TColor(0, 0, 0, 0);
    };
    int32_t hiddenPosition = -1;
    for (int32_t i = 0; i < 8; ++i) {
        const bool hidden = cellar->GetListed(i)->HasState(itHidden);
        if (hidden)
            hiddenPosition = i;
        EXPECT_EQ(colourOf(i), hidden ? TISpyWindow::kHiddenColor : TISpyWindow::kNormalColor) << i;
    }
    ASSERT_NE(hiddenPosition, -1) << "the crate hides one listed item";
    TGameItem* hiddenItem = cellar->GetListed(hiddenPosition);
    // The HUD names the items from the string tables; the entries past the list stay empty.
    const std::map<std::string, std::string> itemTexts = {
        {"bottle", "Green bottle"}, {"candle", "Candle stub"}, {"horseshoe", "Horseshoe"},
        {"spoon", "Silver spoon"},  {"book", "Old book"},      {"cup", "Tin cup"},
        {"bell", "Small bell"},     {"coin", "Copper coin"},   {"ring", "Brass ring"}};
    for (int32_t i = 0; i < TISpyWindow::kMaxListed; ++i) {
        TText* text = cellar->GetHudText(i);
        ASSERT_NE(text, nullptr) << i;
        if (i >= 8) {
            EXPECT_EQ(std::string(text->GetText().CStr()), "") << i;
            continue;
        }
        const auto entry = itemTexts.find(cellar->GetListed(i)->GetName().CStr());
        ASSERT_NE(entry, itemTexts.end()) << cellar->GetListed(i)->GetName().CStr();
        EXPECT_EQ(std::string(text->GetText().CStr()), entry->second) << i;
    }

    int32_t found = 0;
    for (int32_t i = 0; i < 8; ++i) {
        if (i == hiddenPosition)
            continue;
        SCOPED_TRACE(cellar->GetListed(i)->GetName().CStr());
        Click(cellar->GetListed(i));
        ++found;
        ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == found; }, 300));
        EXPECT_EQ(colourOf(i), TISpyWindow::kFoundColor);
    }
    // Every area held a found item: the three covers have lifted.
    for (int i = 0; i < 100; ++i)
        Frame();
    for (int32_t area = 0; area < 3; ++area) {
        EXPECT_TRUE(cellar->IsRevealed(area)) << area;
        auto* cover = AsGameItem(cellar->FindByName(("it_back_" + std::to_string(area + 1)).c_str()));
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->GetAlpha(), 0.0f) << area;
    }

    // The crate opens: the hidden item comes out, its entry takes the normal colour, and its find
    // ends the search.
    TWindow* crate = cellar->FindByName("crate");
    ASSERT_NE(crate, nullptr);
    // Pressed at its lower left, beside the two items it hides.
    const TRect crateRect = crate->GetGlobalRect();
    PushButton(SDL_BUTTON_LEFT, true, crateRect.left + 15, crateRect.bottom - 15);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, crateRect.left + 15, crateRect.bottom - 15);
    Frame();
    ASSERT_TRUE(FramesUntil([&] { return !hiddenItem->HasState(itHidden) && hiddenItem->GetAlpha() >= 1.0f; }, 100));
    EXPECT_EQ(colourOf(hiddenPosition), TISpyWindow::kNormalColor);
    Click(hiddenItem);
    ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == TISpyWindow::kFinishedCount; }, 300));
    EXPECT_TRUE(FramesUntil([&] { return Shown("ChestLock"); }, 50)) << "the search did not open the chest";
    EXPECT_LT(LuaNumber("GameTotalTime") - startTime, 60.0);
    EXPECT_TRUE(quickEyes->IsCompleted());
}

// In the cellar the hint button asks the search for its first listed item still to find and the
// hint effect flies to it (or to the crate that hides it); a found item glitters over its visible
// pixels, and the next hint points at the next item.
TEST_F(WalkthroughTest, TheCellarsHintPointsAtTheNextItemAndAFoundItemGlitters)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_TRUE(cellar->IsPrepared());
    ASSERT_EQ(LuaString("ActiveGameScene"), "Cellar");
    ASSERT_NE(gGame, nullptr);
    const THintAnimation& hint = *gGame->GetHintFx().front();

    // The name the hint should give for the first listed item still to find.
    const auto expectedTarget = [&]() -> std::string {
        for (int32_t i = 0; i < cellar->GetListCount(); ++i) {
            TGameItem* item = cellar->GetListed(i);
            if (item == nullptr || !item->HasState(itAvailable) || item->HasState(itGoEliminate | itIspyEliminate))
                continue;
            return item->HasState(itHidden) ? item->GetLinkedTrigger().CStr() : item->GetName().CStr();
        }
        return "";
    };
    TWindow* button = Find("hint_button");
    ASSERT_NE(button, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string target = expectedTarget();
        ASSERT_FALSE(target.empty());
        EXPECT_FLOAT_EQ(HintMeter(), 1.0f) << "the button is not ready";
        Click(button);
        EXPECT_LT(HintMeter(), 0.01f) << "the hint did not empty the meter";
        EXPECT_EQ(LuaString("HintTarget"), target);
        const TPoint point = cellar->GetHintPoint();
        EXPECT_EQ(RunLua("return HintISpy.targetPos.x"), std::to_string(point.x));
        EXPECT_EQ(RunLua("return HintISpy.targetPos.y"), std::to_string(point.y));
        EXPECT_NE(hint.GetState(), THintAnimation::kIdle);
        EXPECT_FLOAT_EQ(hint.GetTarget().x, static_cast<float>(point.x));
        EXPECT_FLOAT_EQ(hint.GetTarget().y, static_cast<float>(point.y));
        ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kCircling; }, 60)) << "no circling";
        EXPECT_LE(std::hypot(hint.GetPosition().x - point.x, hint.GetPosition().y - point.y), 80.5f);
        ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kIdle; }, 200)) << "the hint stays";
        if (round == 1)
            break;

        // The hinted item found: it takes the opaque sparkle, drawn over its own rectangle.
        TGameItem* found = AsGameItem(cellar->FindByName(target.c_str()));
        ASSERT_NE(found, nullptr);
        ASSERT_FALSE(found->HasState(itHidden));
        Click(found);
        ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == 1; }, 300));
        EXPECT_EQ(gGame->GetOpaqueFxItem(), found);
        ASSERT_NE(gGame->GetOpaqueFx(), nullptr);
        // Within the glitter's 1.5 s the sparkle lands on one of the item's pixels.
        const TFxSprite& glitter = *gGame->GetOpaqueFx();
        const auto onTheItem = [&] {
            const TRect rect = found->GetGlobalRect();
            const float x = glitter.GetTransform().mMatrix.m[6];
            const float y = glitter.GetTransform().mMatrix.m[7];
            return x >= static_cast<float>(rect.left) && x < static_cast<float>(rect.right) &&
                   y >= static_cast<float>(rect.top) && y < static_cast<float>(rect.bottom);
        };
        EXPECT_TRUE(FramesUntil(onTheItem, 60)) << "the glitter never landed on the item";
        EXPECT_NE(expectedTarget(), target) << "the found item is hinted again";
        ASSERT_TRUE(UntilTheHintRecharges());
    }
}

// The way down and back up: the lit lantern opens the cellar door, and the cellar's search shows
// alone with its list and the HUD; the square goes wholly, with its water, its lamp's flame and
// its moth, so the cellar's own picture shows where they were. An item found, the way back leads
// up to the square with the door standing open, and the door leads down again to the search as it
// was left.
TEST_F(WalkthroughTest, TheOpenedCellarDoorLeadsDownToTheCellarAloneAndItsWayBackUp)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    EXPECT_EQ(LuaString("SoundScene"), "cellar");
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{}));
    ASSERT_EQ(cellar->GetListCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        ASSERT_NE(cellar->GetHudText(i), nullptr) << i;
        EXPECT_STRNE(cellar->GetHudText(i)->GetText().CStr(), "") << i;
    }
    for (const char* hud : {"GameInventory", "hint_button", "menu_button", "sceneBackArea"})
        EXPECT_TRUE(Shown(hud)) << hud;
    EXPECT_EQ(LabelOf("sceneBackArea"), "Up to the square");

    // The cellar's picture (through the dark cover of its middle area where the flame burned).
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FALSE(Shown("village"));
    const struct {
        const char* mWhat;
        TProbe mProbe;
    } probes[] = {{"the well's water", {512, 530, 0xFF503E2A}}, {"the lamp's flame", {512, 425, 0xFF322A21}}};
    for (const auto& probe : probes)
        EXPECT_TRUE(ShowsColour(probe.mProbe.mX, probe.mProbe.mY, probe.mProbe.mColour)) << probe.mWhat;
    EXPECT_FALSE(ShowsPicture("images/chapter/signboard.png", TPoint(280, 260))) << "the square's signboard";

    TGameItem* first = cellar->GetListed(0);
    ASSERT_NE(first, nullptr);
    if (first->HasState(itHidden))
        first = cellar->GetListed(1);
    const std::string found = first->GetName().CStr();
    Click(first);
    ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == 1 && Shown("sceneBackArea"); }, 300));

    // Up: the square is back and the cellar gone; the door stands open.
    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && !Shown("Cellar"); }, 50)) << "no way up";
    EXPECT_EQ(LuaString("ActiveGameScene"), "village");
    EXPECT_EQ(LuaString("SoundScene"), "square");
    for (int i = 0; i < 20; ++i)
        Frame();
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    EXPECT_TRUE(FramesUntil([&] { return ShowsPicture("images/chapter/signboard.png", TPoint(280, 260)); }, 100))
        << "the signboard is not down over the square";
    TGameItem* door = AsGameItem(Find("cellardoor"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetImagePath(), TString("images/chapter/items/cellardoor_open"));
    EXPECT_FALSE(Shown("cellardoor_rattle"));
    TGameItemEx* moth = AsGameItemEx(Find("moth"));
    ASSERT_NE(moth, nullptr);
    EXPECT_TRUE(moth->IsSplineMoving()) << "the moth came back standing still";

    // Down again through the open door: the search goes on where it was left.
    Click(door);
    ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar") && cellar->IsPrepared(); }, 50)) << "the door leads nowhere";
    EXPECT_EQ(LuaString("ActiveGameScene"), "Cellar");
    EXPECT_EQ(cellar->GetFoundCount(), 1);
    TWindow* again = cellar->FindByName(found.c_str());
    EXPECT_TRUE(again == nullptr || !again->HasFlags(TWindow::kFlagVisible)) << found << " is back in the cellar";
}

// Every find in the cellar lights a ring over the item's list entry, also when the list's five
// effects come round again at the sixth find, and each ring goes out on its own. The found item's
// glitter goes out with the cellar when the player goes up at once: nothing of it shows over the
// square.
TEST_F(WalkthroughTest, EveryFindLightsARingThatGoesOutAndTheGlitterStaysBelow)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    const auto particles = [](TFxSprite* effect) {
        uint32_t count = effect->GetParticleSystem().GetParticleCount();
        const auto& children = effect->GetChildren();
        for (auto it = children.Begin(), end = children.End(); !it->Equals(*end); it->Next()) {
            if (auto* child = dynamic_cast<TFxSprite*>(it->Get()->get()))
                count += child->GetParticleSystem().GetParticleCount();
        }
        return count;
    };
    const auto ring = [&](int32_t index) -> TFxEmitter* {
        return AsFxEmitter(cellar->FindByName(("ISpyHUDFx_" + std::to_string(index + 1)).c_str()));
    };

    int32_t found = 0;
    for (int32_t i = 0; i < cellar->GetListCount() && found < 6; ++i) {
        TGameItem* item = cellar->GetListed(i);
        if (item->HasState(itHidden))
            continue;
        SCOPED_TRACE(item->GetName().CStr());
        TFxEmitter* effect = ring(found % 5);
        ASSERT_NE(effect, nullptr);
        Click(item);
        ++found;
        ASSERT_TRUE(FramesUntil([&] { return effect->GetEffect() != nullptr && particles(effect->GetEffect().get()) > 0; },
                                300))
            << "no ring at find " << found;
        ASSERT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == found && Shown("sceneBackArea"); }, 300));
        if (found == 6)
            break;
        for (int frame = 0; frame < 100; ++frame)
            Frame();
        EXPECT_FALSE(effect->IsActive()) << "the ring is kept lit";
        EXPECT_EQ(particles(effect->GetEffect().get()), 0u);
    }
    ASSERT_EQ(found, 6);

    // Up while the sixth item glitters: the glitter, drawn over every scene, goes out.
    ASSERT_NE(gGame->GetOpaqueFxItem(), nullptr);
    TFxSprite* glitter = gGame->GetOpaqueFx();
    ASSERT_NE(glitter, nullptr);
    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && !Shown("Cellar"); }, 50)) << "no way up";
    EXPECT_TRUE(FramesUntil([&] { return gGame->GetOpaqueFxItem() == nullptr && particles(glitter) == 0; }, 50))
        << "the glitter shows over the square";
}

// Back on the square with its door open, the square reads the cellar's pictures ahead while the
// player looks at it: the press on the door finds them in and holds no frame for them.
TEST_F(WalkthroughTest, TheCellarIsReadAheadWhileTheSquareShowsItsOpenDoor)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    ASSERT_TRUE(LightTheLantern());
    ASSERT_TRUE(DownTheOpenedCellarDoor());
    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && !Shown("Cellar"); }, 50)) << "no way up";
    const auto cellarIn = [] {
        for (const char* name :
             {"images/chapter/cellar", "images/chapter/cellar/crate", "images/chapter/cellar/back_1"}) {
            const std::shared_ptr<TTexture> picture = TTexture::Find(name);
            if (picture == nullptr || picture->GetLoadState() != kAssetLoaded)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(FramesUntil(cellarIn, 2000)) << "the cellar was not read ahead";

    bool held = false;
    mAfterEachFrame = [&] { held = held || TWindowManager::Instance()->IsHoldingFrame(); };
    Click(Find("cellardoor"));
    mAfterEachFrame = nullptr;
    EXPECT_FALSE(held) << "the press held the frame for the cellar";
    ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar") && LuaString("ActiveGameScene") == "Cellar"; }, 50));
}
