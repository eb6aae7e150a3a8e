// The view and the renderer on the headless software device, as the frame benchmarks start them.
#pragma once

#include "core/foundation/trect.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"

namespace WispBench {

// Sizes and starts the view, keeps the draw cache on, and sets viewport and clip to the whole
// width x height.
inline void StartHeadlessRenderer(int width, int height)
{
    LF50::TDx9View* view = LF50::TDx9View::Instance();
    view->SetSize(width, height);
    view->Init();
    LF50::TRenderer* renderer = LF50::TRenderer::Instance();
    renderer->SetOption("initcache", "1");
    renderer->SetViewport(LF50::TRect(0, 0, width, height));
    renderer->SetClipRect(LF50::TRect(0, 0, width, height));
}

} // namespace WispBench
