// The view and the renderer on the headless software device, as the frame benchmarks start them.
#pragma once

#include <cstdlib>

#include "core/foundation/trect.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "platform/d3d9/d3d9_testhooks.h"

namespace WispBench {

// Sizes and starts the view, keeps the draw cache on, and sets viewport and clip to the whole
// width x height. WISP_BENCH_DRAW_THREADS, when set, gives the device that many draw threads, so
// that one run can be set beside another with a different count. These benchmarks measure the
// drawing itself: the device draws every call at once instead of recording the frame for Present.
inline void StartHeadlessRenderer(int width, int height)
{
    LF50::TDx9View* view = LF50::TDx9View::Instance();
    view->SetSize(width, height);
    view->Init();
    WispD3D9RedrawChangedRowsOnly(LF50::TDx9View::CurrentDevice(), false);
    if (const char* threads = std::getenv("WISP_BENCH_DRAW_THREADS"))
        WispD3D9SetDeviceDrawThreads(LF50::TDx9View::CurrentDevice(), static_cast<unsigned>(std::atoi(threads)));
    LF50::TRenderer* renderer = LF50::TRenderer::Instance();
    renderer->SetOption("initcache", "1");
    renderer->SetViewport(LF50::TRect(0, 0, width, height));
    renderer->SetClipRect(LF50::TRect(0, 0, width, height));
}

} // namespace WispBench
