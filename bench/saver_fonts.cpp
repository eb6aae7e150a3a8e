// Saver fonts: 2,000 glyphs laid out in a 16-pixel sans face opened afresh each iteration, the
// face read through the saver's stream of its own (SaverFaceStream) against the game's shared,
// counted file record (GameSharedRecord), in the same run. The face is a disk file of a temporary
// assets folder, as the programs read it; each iteration starts with a new font registry and
// empty glyph pages, so that it opens the face and renders every glyph it lays out.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/headlessrenderer.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tflavour.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/ttextgraphic.h"

using namespace LF50;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFontSize = 16;
constexpr size_t kGlyphs = 2000;

// kGlyphs characters of plain text, no markup.
TString GlyphText()
{
    const std::string words = "The lanterns of Wispvale sway over the square at night; moths circle the glass, "
                              "ZEPHYR QUIVERS 0123456789, and the fountain murmurs. ";
    std::string text;
    while (text.size() < kGlyphs)
        text += words;
    text.resize(kGlyphs);
    return text.c_str();
}

// A temporary assets folder with the sample face as "fonts/default.ttf", made the current folder.
class TFontFolder {
public:
    TFontFolder()
    {
        mRoot = std::filesystem::temp_directory_path() / ("wisp_bench_saver_fonts_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mRoot / "assets" / "fonts");
        std::error_code failed;
        std::filesystem::copy_file(WISP_SAMPLE_FONTS_DIR "/default.ttf",
                                   mRoot / "assets" / "fonts" / "default.ttf",
                                   std::filesystem::copy_options::overwrite_existing, failed);
        mReady = !failed;
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(mRoot);
        BuildFileIndex();
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
    }
    ~TFontFolder()
    {
        mRegistry.reset();
        ReleaseGlyphPages();
        TRenderer::Destroy();
        TDx9View::Destroy();
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    bool Ready() const { return mReady; }
    // No font, no glyph, no page.
    void Cold()
    {
        mRegistry.reset();
        ReleaseGlyphPages();
        mRegistry = std::make_unique<TFontRegistry>();
        mRegistry->ScanFontFolder();
    }

private:
    std::filesystem::path mRoot;
    std::filesystem::path mPrevious;
    std::unique_ptr<TFontRegistry> mRegistry;
    bool mReady = false;
};

void LayOutFreshFace(benchmark::State& state, const TFlavour& flavour)
{
    SetFlavourForTesting(&flavour);
    {
        TFontFolder folder;
        if (!folder.Ready()) {
            state.SkipWithError("no sample face");
        } else {
            const TString text = GlyphText();
            for (auto _ : state) {
                state.PauseTiming();
                folder.Cold();
                state.ResumeTiming();
                std::unique_ptr<TTextGraphic> block =
                    TTextGraphic::Create(text, kWidth, kHeight, 0, "fonts/default", kFontSize, TColor(1, 1, 1, 1));
                benchmark::DoNotOptimize(block->GetLineCount());
            }
            state.counters["glyphs"] = static_cast<double>(kGlyphs);
        }
    }
    SetFlavourForTesting(nullptr);
}

void GameSharedRecord(benchmark::State& state)
{
    LayOutFreshFace(state, TFlavour::Game());
}
BENCHMARK(GameSharedRecord)->Unit(benchmark::kMillisecond);

void SaverFaceStream(benchmark::State& state)
{
    LayOutFreshFace(state, TFlavour::ScreenSaver());
}
BENCHMARK(SaverFaceStream)->Unit(benchmark::kMillisecond);

} // namespace
