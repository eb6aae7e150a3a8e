// The join-the-pieces puzzle: the snap of a released piece, its glow or picture
// swap, the board's check of its pieces, the skip that sends every piece home
// and the re-stack after a load.
#include "game/minigames/tgamejoinpieces.h"

#include <cmath>
#include <new>
#include <set>
#include <vector>

#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/script/luaquote.h"
#include "game/base/gamecontext.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace {

constexpr const char* kPieceSound = "audio/common/apply_item%d";
constexpr const char* kGlowSuffix = "_glow";
constexpr float kSwapSeconds = 0.5f;
constexpr float kTintSeconds = 1.5f;
constexpr float kGlowSeconds = 0.3f;
constexpr float kPieceFadeSeconds = 0.5f;
constexpr float kPieceGlowSeconds = 0.5f;

TString QuotedText(const TString& text)
{
    return TString::FromView(QuoteForLua(text));
}

// Counts the direct child items and those in place (state 0). In skip mode each
// item not in place is first sent home: state 0, fading in from nothing, next
// to restackNextTo, with its glow (and its picture swap). The children's own
// children are walked with the same mode, their counts dropped.
class TCheckPiecesSpider : public TWindowSpider {
public:
    TCheckPiecesSpider(bool skipMode, bool swapImages, TWindow* restackNextTo)
        : mSkipMode(skipMode), mSwapImages(swapImages), mRestackNextTo(restackNextTo)
    {
    }
    bool Visit(TWindow* child) override
    {
        // A re-stacked child moves behind the walk and would come round again.
        if (!mVisited.insert(child).second)
            return true;
        TCheckPiecesSpider nested(mSkipMode, false, nullptr);
        child->WalkChildren(nested);
        TGameItem* item = AsGameItem(child);
        if (item == nullptr)
            return true;
        ++mCount;
        if (mSkipMode && item->GetState() != 0) {
            item->SetState(0, 1);
            item->SetAlpha(0.0f);
            const TPoint home = item->GetBasePosition();
            item->SetPosition(home.x, home.y);
            item->UpdateCenter();
            item->FadeTo(1.0f, kPieceFadeSeconds);
            if (mRestackNextTo != nullptr)
                item->SetDepth(TWindow::kDepthAbove, mRestackNextTo);
            if (TGameContext* context = GetGameContext())
                context->AppearItem(item->GetName() + kGlowSuffix, kPieceGlowSeconds);
            if (mSwapImages)
                item->SetState(itSwapImages, 1);
        }
        if (item->GetState() == 0)
            ++mPlacedCount;
        return true;
    }
    int32_t GetCount() const { return mCount; }
    int32_t GetPlacedCount() const { return mPlacedCount; }

private:
    int32_t mCount = 0;
    int32_t mPlacedCount = 0;
    bool mSkipMode;
    bool mSwapImages;
    TWindow* mRestackNextTo;
    std::set<TWindow*> mVisited;
};

// Walked back to front: the last item seen is the front-most.
class TFrontPieceSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        if (TGameItem* item = AsGameItem(child))
            mFront = item;
        return true;
    }
    TGameItem* GetFront() const { return mFront; }

private:
    TGameItem* mFront = nullptr;
};

// The active movable pieces, front to back.
class TMovablePiecesSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        if (TGameItem* item = AsGameItem(child); item != nullptr && item->HasState(itOnlyDrag) && item->IsActive())
            mPieces.push_back(item);
        return true;
    }
    const std::vector<TGameItem*>& GetPieces() const { return mPieces; }

private:
    std::vector<TGameItem*> mPieces;
};

} // namespace

TGameJoinPieces::TGameJoinPieces() = default;

TGameJoinPieces::~TGameJoinPieces() = default;

TWindow* TGameJoinPieces::Create()
{
    return new (std::nothrow) TGameJoinPieces();
}

LF50_DEFINE_WINDOW_CLASS(TGameJoinPieces, TBaseDialog)

void TGameJoinPieces::PostChildrenInit(TWindowStyle& style)
{
    TBaseDialog::PostChildrenInit(style);
    mOnUpdateGame = style.GetString("OnUpdateGame", "");
    mOnUp = style.GetString("OnUp", "");
    mOnDown = style.GetString("OnDown", "");
    mAutoSwapImage = style.GetBool("AutoSwapImage", false);
}

bool TGameJoinPieces::OnMouseDown(const TPoint& /*point*/)
{
    TGameContext* context = GetGameContext();
    if (context == nullptr)
        return false;
    if (TWindow* captured = context->GetCapturedItem()) {
        if (context->UseCapturedItemOn(GetName())) {
            context->ReturnCapturedItem();
            return true;
        }
        RunText(TString("GoInventory(") + QuotedText(captured->GetName()) + ")");
    }
    RunText(TString("Common_WindowClick(") + QuotedText(GetName()) + ")");
    return true;
}

bool TGameJoinPieces::OnMouseUp(const TPoint& /*point*/)
{
    TGameContext* context = GetGameContext();
    TGameItem* piece = context != nullptr ? AsGameItem(context->GetCapturedItem()) : nullptr;
    if (piece == nullptr || !piece->HasState(itOnlyDrag))
        return true;
    ApplyPiece(piece);
    piece->KeepInsideParent();
    piece->RunOnEndDrag();
    piece->SetMouseTracking(false);
    context->SetCapturedItem(nullptr);
    RunText(mOnDown);
    return true;
}

void TGameJoinPieces::ApplyPiece(TGameItem* piece)
{
    if (piece == nullptr)
        return;
    const TPoint home = piece->GetBasePosition();
    const float dx = static_cast<float>(piece->GetRect().left - home.x);
    const float dy = static_cast<float>(piece->GetRect().top - home.y);
    if (!(std::sqrt(dx * dx + dy * dy) < kSnapDistance))
        return;
    TGameContext* context = GetGameContext();
    if (mOnUpdateGame.IsEmpty() && context != nullptr)
        PlayRandomSound(context->GetRandom(), kPieceSound, 1);
    piece->SetPosition(home.x, home.y);
    piece->UpdateCenter();
    piece->SetState(0, 1);
    if (mAutoSwapImage) {
        piece->SetState(itSwapImages, 1);
        piece->SetSwapTime(kSwapSeconds);
    } else {
        piece->BeginTintMorph(kTintSeconds);
        const TString glow = piece->GetName() + kGlowSuffix;
        if (context != nullptr) {
            context->AppearItem(glow, kGlowSeconds);
            context->DelayedCommand(kGlowSeconds, TString("DisappearItem(") + QuotedText(glow) + ", 0.3);");
        }
    }
    piece->SetDepth(kDepthAbove, this);
    RunText(mOnUpdateGame);
    TCheckPiecesSpider check(false, false, nullptr);
    WalkChildren(check);
    if (check.GetCount() == check.GetPlacedCount())
        SetDone();
}

void TGameJoinPieces::SetDone()
{
    if (mDone)
        return;
    mDone = true;
    // The skip timer stands still from here, or its full period would bring the skip back.
    SetSkipHeldByScript(true);
    HideSkipButtons();
    if (TGameContext* context = GetGameContext())
        context->OnMiniGameDone(GetName());
    RunText(GetDoneText());
}

void TGameJoinPieces::Skip()
{
    if (mDone)
        return;
    TCheckPiecesSpider check(true, mAutoSwapImage, this);
    WalkChildren(check);
    RunText(GetSkipText());
    SetDone();
}

bool TGameJoinPieces::Deserialize(TBuffer& buffer)
{
    if (!TBaseDialog::Deserialize(buffer))
        return false;
    TFrontPieceSpider front;
    WalkChildren(front, true);
    if (front.GetFront() == nullptr)
        return true;
    TMovablePiecesSpider movable;
    WalkChildren(movable);
    for (TGameItem* piece : movable.GetPieces()) {
        // The front-most item itself stays where it is.
        if (piece != front.GetFront())
            piece->SetDepth(kDepthAbove, front.GetFront());
    }
    return true;
}

TGameJoinPieces* AsGameJoinPieces(TWindow* window)
{
    return WindowAs<TGameJoinPieces>(window);
}
