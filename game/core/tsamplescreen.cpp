// The sample start screen: its jingle, preload and drawing.
#include "game/core/tsamplescreen.h"

#include <cmath>

#include "core/app/tplatform.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tlog.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/timage.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/ttextscroller.h"
#include "core/gui/tvideowindow.h"
#include "core/luaparticlesystem.h"
#include "core/media/tsound.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/trenderer.h"
#include "core/render/tsprite.h"
#include "core/render/ttexture.h"
#include "core/script/tstringtable.h"
#include "game/core/sampleoptions.h"

using namespace LF50;

namespace {

// A slow deep blue, a pale sky panel, a moss strip and an amber lantern that slides along it.
constexpr TColor kBackground(0.08f, 0.10f, 0.22f, 1.0f);
constexpr TColor kSky(0.55f, 0.70f, 0.85f, 1.0f);
constexpr TColor kMoss(0.20f, 0.42f, 0.22f, 1.0f);
constexpr TColor kLantern(0.95f, 0.70f, 0.20f, 1.0f);
constexpr int32_t kLanternSize = 64;
constexpr int32_t kLanternPeriodMs = 6000;
// The signpost stands on the right end of the moss strip; the moth circles its board.
constexpr TVec2 kSignpostAt{900.0f, 472.0f};
constexpr TVec2 kBoardAt{0.0f, -26.0f};
constexpr float kMothRadius = 40.0f;
constexpr int32_t kMothPeriodMs = 4000;
constexpr const char* kSpec = "scripts/loaders/startscreen.lua";
constexpr int kFireflies = 4;

// The pictures of scripts/make_menu_images.py; a missing one is left out.
TImage* AddPicture(TWindow& parent, const std::shared_ptr<TTexture>& texture, float scale, int32_t x, int32_t y)
{
    if (texture == nullptr || texture->GetWidth() == 0)
        return nullptr;
    auto* image = new TImage();
    image->SetPosition(x, y);
    parent.AddChild(image, true);
    image->SetImage(scale, texture);
    return image;
}

// The title's texts come from the string table; without one they show as missing.
TString StartText(const char* label);

// The credits, dragged up and down in a text scroller over the left of the sky panel.
void AddCredits(TWindow& screen)
{
    auto* credits = new TTextScroller();
    credits->SetPosition(80, 320);
    screen.AddChild(credits, true);
    credits->CreateTextGraphic(StartText("start_credits_roll"), "fonts/body", 16, 256, 112,
                               TColor(0.13f, 0.19f, 0.31f, 1.0f), TTextGraphic::kHAlignLeft);
    credits->StartStepTimer();
}

void MakeMenu(TWindow& screen)
{
    if (std::shared_ptr<TTexture> background = TTexture::Get("images/menu/background"))
        AddPicture(screen, background,
                   TImage::AutoScale(background->GetWidth(), background->GetHeight(), kDesignWidth, kDesignHeight), 0,
                   0);
    constexpr int32_t kPanelX = (kDesignWidth - 320) / 2;
    AddPicture(screen, TTexture::GetMasked("images/menu/panel", "images/menu/panel_mask"), 1.0f, kPanelX, 140);
    const std::shared_ptr<TTexture> ornament = TTexture::Get("images/menu/ornament");
    AddPicture(screen, ornament, 1.0f, kPanelX + 320, 150);
    if (TImage* mirrored = AddPicture(screen, ornament, 1.0f, kPanelX - 64, 150))
        mirrored->SetDrawFlags(TImage::kFlipHorizontally);
    AddSampleOptionsButton(screen);
    AddCredits(screen);
}

// The movie of scripts/make_sample_movie.c, looping with its sound track under the sky's left
// end; the window stays empty while the movie is missing.
void AddMovie(TWindow& screen)
{
    auto* movie = new TVideoWindow();
    movie->SetName("movie");
    movie->SetPosition(96, 300);
    screen.AddChild(movie, true);
    movie->SetSize(160, 120);
    movie->SetSoundTrack("movies/fireflies");
    movie->SetLoop(true);
    movie->OpenMovie("movies/fireflies.mkv", false);
}

// Where the firefly's registration point (its centre) sits, over the sky panel.
constexpr float kFireflyX = 800.0f;
constexpr float kFireflyY = 160.0f;

constexpr TColor kTitleColor(1.0f, 0.93f, 0.75f, 1.0f);
constexpr int32_t kTitleTop = 96;

// The title's texts come from the string table; without one they show as missing.
TString StartText(const char* label)
{
    TPlatform* platform = TPlatform::Instance();
    TStringTable* table = platform != nullptr ? platform->GetStringTables() : nullptr;
    return table != nullptr ? table->GetText(label) : TString(TStringTable::kMissingText);
}

TString TitleText()
{
    return "<font face='fonts/title' size='40'><outline size='3' color='1a2040'>" + StartText("start_title") +
        "</outline></font>\n<font face='fonts/body' size='20' color='203050'>" + StartText("start_tagline") +
        " <a id='credits' color='7a3010'>" + StartText("start_credits") +
        "</a></font>\n<font face='fonts/pixel' size='10' color='304060'>" + StartText("start_press_key") + "</font>";
}

} // namespace

TSampleScreen::TSampleScreen()
{
    // Played through the sound asset: the GUI has no call yet that plays a sound by name.
    if (std::shared_ptr<TSound> jingle = TSound::Get("sounds/jingle", true))
        jingle->Play(false, 0.0f);
}

TSampleScreen::~TSampleScreen() = default;

bool TSampleScreen::Preloaded()
{
    if (mPreloaded)
        return true;
    if (!mPreloadStarted) {
        mPreloadStarted = true;
        mLoaders.Load(kSpec, "StartScreen");
    }
    const float progress = mLoaders.GetProgress();
    const int percent = static_cast<int>(progress * 100.0f);
    if (percent != mShownPercent) {
        mShownPercent = percent;
        LogLine(TString::Printf("[TSampleScreen] Start screen assets: %d%%", percent));
    }
    if (progress < 1.0f)
        return false;
    mPreloaded = true;
    mLantern = TTexture::Get("images/lantern");
    for (int i = 1; i <= kFireflies; ++i)
        mFireflies.push_back(TTexture::Get(TString::Printf("images/fireflies/firefly%d", i)));
    BuildSprites();
    MakeFirefly();
    mSparks = std::make_unique<TLuaParticleSystem>();
    mSparksTime = GetElapsedTime();
    if (!mSparks->Load("fx/sparks.lua"))
        mSparks.reset();
    return true;
}

void TSampleScreen::DrawTitle()
{
    if (mTitle == nullptr) {
        if (TFontRegistry::Instance() == nullptr)
            return;
        mTitle = TTextGraphic::Create(TitleText(), kDesignWidth - 128, 200, TTextGraphic::kHAlignCenter, "fonts/body",
                                      20, kTitleColor);
    }
    mTitle->Draw(TVec2(64.0f, static_cast<float>(kTitleTop)), kDesignHeight, 1.0f, 1.0f);
}

void TSampleScreen::Draw()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    renderer->SetViewport(TRect(0, 0, kDesignWidth, kDesignHeight));
    renderer->FillRect(TRect(0, 0, kDesignWidth, kDesignHeight), kBackground);
    renderer->FillRect(TRect(64, 64, kDesignWidth - 64, 448), kSky);
    renderer->FillRect(TRect(64, 480, kDesignWidth - 64, 560), kMoss);
    // The preload goes on while the menu's pictures draw; what needs it draws after them.
    Preloaded();
    // Made on the first frame, when the renderer can load pictures; drawn after this.
    if (!mMenuMade) {
        mMenuMade = true;
        MakeMenu(*this);
        AddMovie(*this);
    }
}

// The title, the animated firefly, the lantern, the fireflies and the sprite group show over the
// menu's pictures.
void TSampleScreen::DrawAfterChildren()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    const int32_t travel = kDesignWidth - 128 - kLanternSize;
    const int32_t now = GetElapsedTime();
    const int32_t phase = now % (2 * kLanternPeriodMs);
    const int32_t step = phase < kLanternPeriodMs ? phase : 2 * kLanternPeriodMs - phase;
    const int32_t x = 64 + static_cast<int32_t>(static_cast<int64_t>(travel) * step / kLanternPeriodMs);
    if (renderer->Begin2d()) {
        DrawTitle();
        renderer->End2d();
    }
    if (!Preloaded() || !mLantern) {
        renderer->FillRect(TRect(x, 488, x + kLanternSize, 552), kLantern);
        return;
    }
    if (!renderer->Begin2d())
        return;
    // The fireflies, the lantern and the sprites come from one atlas page: one batch.
    for (size_t i = 0; i < mFireflies.size(); ++i) {
        if (!mFireflies[i])
            continue;
        const float drift = static_cast<float>(now % 8000) / 8000.0f * 6.2831853f + static_cast<float>(i);
        const float fx = 200.0f + 180.0f * static_cast<float>(i) + 30.0f * std::sin(drift);
        const float fy = 180.0f + 60.0f * std::cos(drift * 1.3f + static_cast<float>(i));
        mFireflies[i]->DrawAt(fx, fy, 1.0f, 1.0f, 0.0f, 0);
    }
    mLantern->DrawAt(static_cast<float>(x + kLanternSize / 2), 520.0f, 1.0f, 1.0f, 0.0f, 0);
    if (mFirefly)
        mFirefly->Draw(TWindowTransform());
    if (mSignpost) {
        const float turn = static_cast<float>(now % kMothPeriodMs) / kMothPeriodMs * 6.2831853f;
        mMoth->SetPosition(
            {kBoardAt.x + kMothRadius * std::cos(turn), kBoardAt.y + kMothRadius * 0.5f * std::sin(turn)});
        mSignpost->Draw(TWindowTransform());
    }
    if (mSparks) {
        mSparks->Update(now - mSparksTime);
        mSparksTime = now;
        mSparks->Draw(TVec3(static_cast<float>(x + kLanternSize / 2), 496.0f, 0.0f));
    }
    renderer->End2d();
}

void TSampleScreen::BuildSprites()
{
    std::shared_ptr<TTexture> post = TTexture::Get("images/signpost");
    std::shared_ptr<TTexture> moth = TTexture::Get("images/moth");
    if (!post || !moth)
        return;
    mSignpost = TSprite::Create(post);
    mSignpost->SetPosition(kSignpostAt);
    // The lantern's glow, faint and behind the board.
    if (mLantern) {
        std::shared_ptr<TSprite> glow = TSprite::Create(mLantern);
        glow->SetLayer(-1);
        glow->GetTransform() = TWindowTransform(kBoardAt, 0.6f, 1.5f);
        mSignpost->AddChild(glow);
    }
    mMoth = TSprite::Create(moth);
    mMoth->SetLayer(1);
    mSignpost->AddChild(mMoth);
}

void TSampleScreen::MakeFirefly()
{
    // Asked for by the name the preload packed, so that its frames are the atlas entries.
    std::shared_ptr<TAnimatedTexture> firefly = TAnimatedTexture::Get("images/firefly.xml", false);
    if (firefly == nullptr)
        return;
    mFirefly = TAnimatedSprite::Create();
    mFirefly->SetTexture(firefly);
    mFirefly->SetPosition({kFireflyX, kFireflyY});
    mFirefly->PlayAnimation("main");
}
