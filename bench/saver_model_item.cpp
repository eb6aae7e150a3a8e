// The saver's model item drawn: one frame of the well's swinging lantern (DrawModel with its
// flush, depth clear, 3D block, camera, colour and mirrored transform) at 1024 x 768, beside the
// same model instance drawn in a bare 3D block with the same projection, view and transform. The
// lantern's clock stands at a swung pose, so both sides pose and skin the same mesh. The two
// sides run interleaved in one program; the time column is the CPU of every thread of the
// process per frame (the device's draw workers take part).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include <lua.hpp>

#include "ScreenSaver/savergameitem.h"
#include "bench/processcpu.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tflavour.h"
#include "core/gui/twindowstyle.h"
#include "core/model/tmodelinstance.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/script/tluatable.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/modelsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The show's lantern, built from its description outside a window tree.
class TLanternItem {
public:
    TLanternItem() : mHarness(1024, 768), L(luaL_newstate())
    {
        mFiles.Write("models/lantern.dae", ReadSampleModel("lantern.dae"));
        mFiles.Write("models/lantern_upright.dae", ReadSampleModel("lantern_upright.dae"));
        mFiles.Write("models/textures/lantern.png", ReadSampleModel("textures/lantern.png"));
        luaL_dostring(L, "return { name = 'welllantern', model = 'lantern_upright.dae<lantern>', "
                         "modelAnim = { anim = 'lantern', flags = 6 }, modelPos = { -1.66, 0, 1.63 }, scale = 0.5 }");
        TLuaTable description(L);
        TWindowStyle style(&description);
        mItem = std::make_unique<Saver::TGameItem>();
        mItem->Init(style);
        mItem->PostChildrenInit(style);
        // A swung pose, held.
        mItem->GetModelClock()->SetTime(700);
    }
    ~TLanternItem()
    {
        mItem.reset();
        lua_close(L);
    }

    Saver::TGameItem& Item() { return *mItem; }
    TRenderer& Renderer() { return mHarness.Renderer(); }
    bool Ready() const { return mItem->HasModel() && !mItem->GetModelInstance()->GetMeshDataList().empty(); }

private:
    TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    TModelFiles mFiles;
    TRenderHarness mHarness;
    lua_State* L;
    std::unique_ptr<Saver::TGameItem> mItem;
};

TLanternItem& Lantern()
{
    static TLanternItem lantern;
    return lantern;
}

void FrameAround(TRenderer& renderer, const std::function<void()>& draw)
{
    TDx9View::Instance()->BeginFrame();
    if (!renderer.BeginDraw())
        return;
    draw();
    renderer.EndDraw();
}

// The process's CPU per frame since before, as a counter.
void ReportProcessCpu(benchmark::State& state, double before)
{
    state.counters["process_cpu_ms"] =
        (WispBench::ProcessCpuSeconds() - before) * 1000.0 / static_cast<double>(state.iterations());
}

void BM_SaverModelItem_DrawModel(benchmark::State& state)
{
    TLanternItem& lantern = Lantern();
    if (!lantern.Ready()) {
        state.SkipWithError("the lantern did not load");
        return;
    }
    const double before = WispBench::ProcessCpuSeconds();
    for (auto _ : state)
        FrameAround(lantern.Renderer(), [&] { lantern.Item().DrawModel(); });
    ReportProcessCpu(state, before);
}

void BM_SaverModelItem_Bare3dBlock(benchmark::State& state)
{
    TLanternItem& lantern = Lantern();
    if (!lantern.Ready()) {
        state.SkipWithError("the lantern did not load");
        return;
    }
    TModelInstance& model = *lantern.Item().GetModelInstance();
    TVec3 position;
    lantern.Item().GetModelPos(position);
    const float s = 0.852f * lantern.Item().GetScale();
    const double before = WispBench::ProcessCpuSeconds();
    for (auto _ : state) {
        FrameAround(lantern.Renderer(), [&] {
            TRenderer& renderer = lantern.Renderer();
            if (!renderer.Begin3d())
                return;
            renderer.SetPerspective(0.1f, 100.0f, 3.1415927f / 2.0f, 0.0f);
            renderer.LookAt(TVec3(0.0f, -3.0f, 0.0f), TVec3(0.0f, 0.0f, 0.0f), TVec3(0.0f, 0.0f, 1.0f));
            renderer.SetWorldMatrix(TMat4());
            TMat4& transform = model.GetTransform();
            transform.SetIdentity();
            transform.Scale(-s, s, s);
            transform.Translate(position.x, position.y, position.z);
            model.Draw();
            renderer.End3d();
        });
    }
    ReportProcessCpu(state, before);
}

} // namespace

BENCHMARK(BM_SaverModelItem_DrawModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaverModelItem_Bare3dBlock)->Unit(benchmark::kMicrosecond);
