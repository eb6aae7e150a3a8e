// The frame-rate overlay's text.
#include "core/gui/tfpsoverlaytext.h"

#include <memory>

#include "core/gui/ttextgraphic.h"
#include "core/render/trenderer.h"

namespace LF50 {

// Gives the renderer a callback that keeps one text block between calls and refreshes its text
// before drawing; removal swaps the callback for null.
void InstallFpsOverlayText(int32_t fontSize)
{
    // The lambda is mutable so that a call can store the block in its own capture for later calls.
    TRenderer::SetOverlayTextDrawer([fontSize, block = std::shared_ptr<TTextGraphic>()](const TString& text) mutable {
        constexpr int32_t kBox = 512;
        if (block == nullptr)
            block = TTextGraphic::Create(TString(), kBox, kBox, 0, TTextGraphic::kDefaultFontName, fontSize,
                                         TColor(1.0f, 0.0f, 0.0f, 1.0f));
        block->SetText(text);
        block->Draw(TVec2(0.0f, 0.0f), kBox, 1.0f, 1.0f);
    });
}

void RemoveFpsOverlayText()
{
    TRenderer::SetOverlayTextDrawer(nullptr);
}

} // namespace LF50
