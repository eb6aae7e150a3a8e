// The gear-train puzzle: the slots found at set-up, the chain walk that meshes and turns the
// gears, the drop of a loose gear onto its slot, and the skip that sends every gear home.
#include "game/minigames/tgamewheels.h"

#include <cmath>
#include <new>

#include "core/foundation/tlog.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/script/luaquote.h"
#include "core/script/tscript.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace {

constexpr const char* kWheelPrefix = "it_wheel";
constexpr const char* kApplySound = "audio/common/apply_item%d";
constexpr float kSkipFadeSeconds = 0.5f;

// The centre of a rectangle, halves truncated toward zero.
TPoint WheelRectCentre(const TRect& rect)
{
    // Left 10 and right 21 give 10 + 5 = 15. Check compares this centre with a target for exact
    // equality, so both must halve odd sizes alike.
    return TPoint(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
}

bool WheelRectContains(const TRect& rect, const TPoint& point)
{
    // Left and top edges belong to the rectangle, right and bottom do not.
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

// Every scene item among the direct children whose name holds "wheel" goes home and takes the
// slot it covers there; one that was away fades in from nothing.
class TSetWheelsDoneSpider : public TWindowSpider {
public:
    explicit TSetWheelsDoneSpider(TGameWheels* wheels) : mWheels(wheels) { }
    bool Visit(TWindow* child) override
    {
        TGameItem* item = AsGameItem(child);
        if (item == nullptr || item->GetName().Find("wheel") < 0)
            return true;
        const TPoint home = item->GetBasePosition();
        const TRect& rect = item->GetRect();
        if (rect.left != home.x || rect.top != home.y) {
            item->SetAlpha(0.0f);
            item->SetPosition(home.x, home.y);
            item->UpdateCenter();
            item->FadeTo(1.0f, kSkipFadeSeconds);
        }
        // Called for gears that were already home too, because Skip has emptied the inner slots
        // beforehand.
        mWheels->Place(item);
        return true;
    }

private:
    TGameWheels* mWheels;
};

} // namespace

TGameWheels::TGameWheels() = default;

TGameWheels::~TGameWheels() = default;

TWindow* TGameWheels::Create()
{
    return new (std::nothrow) TGameWheels();
}

LF50_DEFINE_WINDOW_CLASS(TGameWheels, TBaseDialog)

void TGameWheels::PostChildrenInit(TWindowStyle& style)
{
    TBaseDialog::PostChildrenInit(style);
    // The chain follows the gears the scripts move: it is walked on every pass, not every 20 ms.
    if (TWindowAnim* animation = GetAnimation())
        animation->SetPeriod(0);
    mProcess = style.GetString("mProcess", "");
    mOnDone = style.GetString("OnDone", "");

    // Targets and slots start empty, so a second set-up keeps nothing of the first.
    mTargets.fill(TPoint());
    for (TItemLink& slot : mSlots)
        slot.Reset();
    mWheelCount = 0;
    // Gears are named it_wheel1, it_wheel2 and so on, and the first missing number ends the
    // search: with 1, 2 and 4 present, two gears are found.
    while (mWheelCount < kMaxWheels) {
        const TString name = TString::Format("%s%d", kWheelPrefix, mWheelCount + 1);
        TGameItem* wheel = AsGameItem(FindByName(name));
        if (wheel == nullptr)
            break;
        const TPoint home = wheel->GetBasePosition();
        const TRect& rect = wheel->GetRect();
        // Only a gear that starts at home fills its slot; for a loose one just the target is
        // recorded.
        if (rect.left == home.x && rect.top == home.y)
            mSlots[static_cast<size_t>(mWheelCount)] = TItemLink(wheel);
        const uint32_t halfWidth = static_cast<uint32_t>(wheel->GetWidth()) / 2u;
        const uint32_t halfHeight = static_cast<uint32_t>(wheel->GetHeight()) / 2u;
        // The target is the centre of the gear at home: home (100, 40) with size 61 x 60 gives
        // (130, 70). The sum is made unsigned, where overflow wraps instead of being undefined.
        mTargets[static_cast<size_t>(mWheelCount)] =
            TPoint(static_cast<int32_t>(static_cast<uint32_t>(home.x) + halfWidth),
                   static_cast<int32_t>(static_cast<uint32_t>(home.y) + halfHeight));
        // A size of 0 would divide the ratio by zero and turn the gear to an infinite angle.
        if (mWheelCount > 0 && wheel->GetUserData() == 0)
            LogLine(TString::Format("[TGameWheels::PostChildrenInit] %s of %s has no gear size: its link does not "
                                    "turn it.",
                                    name, GetName()));
        ++mWheelCount;
    }
    // Entry k - 1 holds the distance between the targets at k - 1 and k: centres 30 apart across
    // and 40 down are 50 apart.
    for (int32_t k = 1; k < mWheelCount; ++k) {
        const TPoint& a = mTargets[static_cast<size_t>(k - 1)];
        const TPoint& b = mTargets[static_cast<size_t>(k)];
        const float dx = static_cast<float>(b.x - a.x);
        const float dy = static_cast<float>(b.y - a.y);
        mDistances[static_cast<size_t>(k - 1)] = std::sqrt(dx * dx + dy * dy);
    }
}

TGameItem* TGameWheels::GetSlot(int32_t k) const
{
    // Gear numbers count from 1, array places from 0. Out of range reads as an empty slot, so
    // callers need only the null test.
    if (k < 1 || k > mWheelCount)
        return nullptr;
    return AsGameItem(mSlots[static_cast<size_t>(k - 1)].Get());
}

bool TGameWheels::Animate()
{
    TBaseDialog::Animate();
    // The script runs before the chain walk, so an angle it gives the first gear reaches the
    // others in the same pass.
    if (!mProcess.IsEmpty()) {
        if (TScript* script = WindowScript())
            script->DoLuaString(mProcess, mProcessChunk);
    }
    Check();
    return true;
}

void TGameWheels::Check()
{
    // Slots, angles and the done state stay untouched while the game is serializing.
    if (const TGameContext* context = GetGameContext(); context != nullptr && context->IsSerializing())
        return;
    // Frees the slot of every gear that has left its target, also those behind a gap, which the
    // walk below does not reach. The first slot is not tested.
    for (int32_t k = 2; k <= mWheelCount; ++k) {
        if (const TGameItem* wheel = GetSlot(k); wheel != nullptr && WheelRectCentre(wheel->GetRect()) != GetTarget(k))
            EmptySlot(k);
    }
    // The first gear drives the chain: without it nothing turns and the puzzle can't finish.
    TGameItem* prev = GetSlot(1);
    if (prev == nullptr)
        return;
    int32_t linked = 0;
    for (int32_t k = 2; k <= mWheelCount; ++k) {
        TGameItem* cur = GetSlot(k);
        if (cur == nullptr)
            break;
        if (WheelRectCentre(cur->GetRect()) != GetTarget(k)) {
            EmptySlot(k);
            break;
        }
        // Half widths less the distance: widths 60 and 40 at a distance of 45 overlap by 5. Below
        // 0 the gears don't touch, above the limit they jam; either way the chain ends here and
        // the gears behind keep their angle. This is what rejects a gear of the wrong size, since
        // Place accepts any.
        const float overlap = static_cast<float>(prev->GetWidth()) * 0.5f + static_cast<float>(cur->GetWidth()) * 0.5f -
            GetDistance(k - 1);
        if (overlap > kMaxOverlap || overlap < 0.0f)
            break;
        if (cur->GetUserData() != 0) {
            // Meshed gears turn opposite ways, at the inverse ratio of their sizes: a gear of size
            // 20 at angle 0.5 turns one of size 10 to -1.
            const float ratio = static_cast<float>(prev->GetUserData()) / static_cast<float>(cur->GetUserData());
            cur->SetAngle(-ratio * prev->GetAngle());
            TWindowManager::RequestRedraw();
        }
        // A gear without a size still counts as linked, though it is not turned.
        ++linked;
        prev = cur;
    }
    // Links are counted, not gears: four gears need three. A single gear in its slot needs none
    // and is done on the first pass. The flag matters because the walk goes on after completion.
    if (linked == mWheelCount - 1 && !mDone)
        SetDone();
}

void TGameWheels::SetDone()
{
    if (mDone)
        return;
    HideSkipButtons();
    // Set before the script text runs, so a call back into SetDone or Skip does nothing.
    mDone = true;
    for (int32_t k = 1; k <= mWheelCount; ++k) {
        // Without this state OnMouseUp no longer treats the gear as a loose one.
        if (TGameItem* wheel = GetSlot(k))
            wheel->SetState(itOnlyDrag, 0);
    }
    RunText(mOnDone);
}

void TGameWheels::Place(TGameItem* item)
{
    if (item == nullptr)
        return;
    const TRect rect = item->GetGlobalRect();
    // The first and last slots are never filled here, so with fewer than three gears nothing can
    // be placed.
    for (int32_t k = 2; k <= mWheelCount - 1; ++k) {
        const TPoint target = GetTarget(k);
        if (!WheelRectContains(rect, target))
            continue;
        // The first slot covered decides: if it is occupied, the gear stays where it was dropped
        // and later slots are not tried.
        if (GetSlot(k) != nullptr)
            return;
        mSlots[static_cast<size_t>(k - 1)] = TItemLink(item);
        // Centres the gear on the target with the same halving as WheelRectCentre; an offset of
        // one pixel would make Check empty the slot again. Width 61 at target 130 gives left 100,
        // whose centre is 130.
        item->SetPosition(target.x - item->GetWidth() / 2, target.y - item->GetHeight() / 2);
        item->UpdateCenter();
        return;
    }
}

void TGameWheels::Skip()
{
    if (mDone)
        return;
    // Place refuses an occupied slot, so a gear sitting in another's slot would otherwise keep the
    // right one out.
    for (int32_t k = 2; k <= mWheelCount - 1; ++k)
        EmptySlot(k);
    TSetWheelsDoneSpider spider(this);
    WalkChildren(spider);
    // Comes after the walk, because it locks only the gears it finds in slots. It does not depend
    // on the chain being linked.
    SetDone();
}

bool TGameWheels::OnMouseDown(const TPoint& /*point*/)
{
    TGameContext* context = GetGameContext();
    if (context == nullptr)
        return false;
    // Whether the item was used makes no difference here: the click below is reported in both
    // cases.
    if (context->GetCapturedItem() != nullptr)
        context->UseCapturedItemOn(GetName());
    // Quoting keeps the name a single Lua string whatever characters it holds.
    RunText(TString("Common_WindowClick(") + QuoteForLua(GetName()).c_str() + ")");
    return true;
}

bool TGameWheels::OnMouseUp(const TPoint& /*point*/)
{
    TGameContext* context = GetGameContext();
    TGameItem* item = context != nullptr ? AsGameItem(context->GetCapturedItem()) : nullptr;
    // A release without a loose gear in hand is still taken as handled. Past this test the context
    // can't be null, since the item came from it.
    if (item == nullptr || !item->HasState(itOnlyDrag))
        return true;
    // The gear is placed first, so the end-of-drag script finds it in its slot.
    Place(item);
    item->KeepInsideParent();
    item->RunOnEndDrag();
    item->SetMouseTracking(false);
    context->SetCapturedItem(nullptr);
    // Plays for every loose gear released, whether or not a slot took it.
    PlayRandomSound(context->GetRandom(), kApplySound, 1);
    return true;
}

TGameWheels* AsGameWheels(TWindow* window)
{
    return WindowAs<TGameWheels>(window);
}
