// The spline editor's Draw of a 20-point spline with every panel shown (points with their speed
// and time labels, the selected point's box, the curve, the menu, the info box, the parameter
// panel, the mouse marks) against the same curve segments drawn straight through DrawLine2D plus
// the same texts through DrawText2D, in the same run. The editor formats its labels and lays its
// menu out every frame; the ratio shows what that and its shapes cost over the bare drawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/headlessrenderer.h"
#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "game/base/draw2d.h"
#include "game/scene/splinepath.h"
#include "game/tools/tsplineeditor.h"

using namespace LF50;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kPoints = 20;

std::string SplineBenchFace()
{
    std::ifstream file(WISP_SAMPLE_FONTS_DIR "/default.ttf", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The renderer, a font, and an editor with a 20-point zigzag, the tenth point selected.
class TSplineEditorScene {
public:
    TSplineEditorScene() : mFace(SplineBenchFace())
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
        // The editor's pictures are made by name, as the engine's start-up lets them be.
        InstallEngineAssetMakers();
        RegisterMemoryFile("fonts/default.ttf", mFace.data(), mFace.size());
        mFonts = std::make_unique<TFontRegistry>();
        InitDraw2D();
        mEditor = std::make_unique<TSplineEditor>();
        mEditor->SetSize(kWidth, kHeight);
        SplinePath& path = mEditor->GetPathForEditing();
        for (int i = 0; i < kPoints; ++i) {
            SplineBasePoint point;
            point.mX = 60 + i * 45;
            point.mY = i % 2 == 0 ? 300 : 600;
            point.mVx1 = point.mX - 15;
            point.mVy1 = point.mY + (i % 2 == 0 ? 40 : -40);
            point.mVx2 = point.mX + 15;
            point.mVy2 = point.mY - (i % 2 == 0 ? 40 : -40);
            point.mAcceleration = 20.0f;
            path.mBasePoints.push_back(point);
        }
        RecomputeSplineTiming(path, mEditor->GetMeasureStep());
        mEditor->SetPanels(true, true, true, true);
        mEditor->SelectPoint(9, TSplineEditor::kElementPoint);
        mEditor->OnMouseMove(TPoint(500, 450));
        for (int i = 0; i < 15; ++i)
            mTexts.push_back(TString::Format("help line %d of the info box", i));
    }
    ~TSplineEditorScene()
    {
        mEditor.reset();
        ShutdownDraw2D();
        mFonts.reset();
        ReleaseGlyphPages();
        RegisterMemoryFile("fonts/default.ttf", nullptr, 0);
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    void EditorFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        mEditor->Draw();
        renderer->EndDraw();
    }

    // The curve's lines at the same step and the same number of texts, nothing else.
    void BareFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        const std::vector<SplineBasePoint>& points = mEditor->GetPath().mBasePoints;
        TVec2 controls[4];
        TVec2 previous(static_cast<float>(points[0].mX), static_cast<float>(points[0].mY));
        const TColor32 white(0xFFFFFFFF);
        for (int32_t s = 0; SplineSegmentControls(points, s, controls); ++s) {
            float u = 0.0f;
            do {
                u = std::fmin(u + mEditor->GetDrawStep(), 1.0f);
                const TVec2 sample = EvaluateSplineSegment(controls, u);
                DrawLine2D(white, previous.x, previous.y, sample.x, sample.y);
                previous = sample;
            } while (u < 1.0f);
        }
        const TColor32 black(0xFF000000);
        // The labels of the 19 unselected points, the selected point's three lines, the info box's
        // fifteen lines and the panel's six.
        for (size_t i = 0; i < points.size(); ++i) {
            if (i == 9)
                continue;
            DrawText2D(points[i].mX - 58, points[i].mY - 35, TString::Format("V: %.2f", points[i].mSpeed), 12, black);
            DrawText2D(points[i].mX - 58, points[i].mY - 23, TString::Format("t: %.3f", points[i].mTime), 12, black);
        }
        for (int i = 0; i < 3; ++i)
            DrawText2D(400, 300 + 12 * i, TString::Format("V: %.2f", points[9].mSpeed), 14, black);
        for (size_t i = 0; i < mTexts.size(); ++i)
            DrawText2D(10, 10 + 13 * static_cast<int32_t>(i), mTexts[i], 13, black);
        for (int i = 0; i < 6; ++i)
            DrawText2D(824, 13 + 20 * i, TString("Acceleration"), 14, black);
        renderer->End2d();
        renderer->EndDraw();
    }

private:
    std::string mFace;
    TAssetManager mAssets;
    std::unique_ptr<TFontRegistry> mFonts;
    std::unique_ptr<TSplineEditor> mEditor;
    std::vector<TString> mTexts;
};

TSplineEditorScene& SplineEditorScene()
{
    static TSplineEditorScene scene;
    return scene;
}

void BM_SplineEditorDraw(benchmark::State& state)
{
    TSplineEditorScene& scene = SplineEditorScene();
    for (auto _ : state)
        scene.EditorFrame();
}
BENCHMARK(BM_SplineEditorDraw)->Unit(benchmark::kMicrosecond);

void BM_SplineSegmentsAndTextsDrawnDirectly(benchmark::State& state)
{
    TSplineEditorScene& scene = SplineEditorScene();
    for (auto _ : state)
        scene.BareFrame();
}
BENCHMARK(BM_SplineSegmentsAndTextsDrawnDirectly)->Unit(benchmark::kMicrosecond);

} // namespace
