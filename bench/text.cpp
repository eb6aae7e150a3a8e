// Text: a 2,000-character page of mixed markup in a 16-pixel sans face, side by side:
//   FreeType_RenderEveryCharacter  FreeType alone rendering each character once, no cache (a);
//   Text_FirstFrameCold            registry, layout, glyph rendering and packing, drawing and
//                                  rasterisation with every cache empty (b);
//   CachedGlyphs_BlitPage          the least a steady frame can do: the page's glyphs rendered
//                                  once beforehand, each frame laid out by advance and blended
//                                  into a 1024 x 768 buffer on one thread (d);
//   Text_SteadyFrame               one character changed, layout, Draw into the renderer's batch
//                                  and the frame's rasterisation, on 1 and 8 draw threads (the
//                                  argument), against (d); "raster_ms" (wall) and "raster_cpu_ms"
//                                  are the rasterisation alone, "process_cpu_ms" the whole frame,
//                                  both counting the CPU of every thread;
//   Pages_PlaceEveryGlyph          every Latin, Greek and Cyrillic glyph of the face at six sizes
//                                  from 12 to 48 pixels through PlaceGlyph, with the time to render
//                                  them and the occupancy of each page when the next is made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "bench/headlessrenderer.h"
#include "bench/processcpu.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tutf8.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/ttextgraphic.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "platform/d3d9/d3d9_testhooks.h"

using namespace LF50;

namespace {

// Measures what it costs to turn a page of marked-up text into pixels, from bare FreeType through
// a small hand-written glyph cache to the engine's own text path. Each benchmark builds a
// TTextScene, which owns the face bytes and font registry and starts the headless renderer, and
// gives up early if the face did not load. The first four work from the same generated page; the
// last sends glyph bitmaps straight to the page packer. Glyph pages and the registered font file
// are global, so the scene clears both when it ends, and text blocks are declared after it so that
// they die first.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFontSize = 16;
constexpr size_t kPageCharacters = 2000;

// Binary mode keeps the font bytes untranslated. If the file cannot be opened, nothing is inserted
// and the result is an empty string, which is the condition Ready() tests.
std::string FaceBytes()
{
    std::ifstream file(WISP_SAMPLE_FONTS_DIR "/default.ttf", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Characters shown by a marked-up text: tags and escapes left out.
std::u32string Visible(const std::string& text)
{
    // A two-state scan: an opening angle bracket starts skipping, a closing one ends it, and
    // neither is kept. It steps by whole UTF-8 sequences, so a two-byte soft hyphen outside a tag
    // counts as one character.
    std::u32string visible;
    bool inTag = false;
    for (const char* c = text.c_str(); *c != 0; c += Utf8StepLength(c)) {
        const char32_t code = Utf8Decode(c);
        if (code == U'<')
            inTag = true;
        else if (code == U'>')
            inTag = false;
        else if (!inTag)
            visible.push_back(code);
    }
    return visible;
}

// A page of about kPageCharacters visible characters: an outlined centred heading, then
// paragraphs with bold, italic, coloured words, links and soft hyphens.
std::string PageText()
{
    // The literal is cut after each soft hyphen because a hex escape swallows the hex digits that
    // follow it: without the cut, the "d" of "di" would become part of the escape.
    const char* const paragraph =
        "The lantern <b>flickered</b> as the wind rose over the <i>marsh</i>; somewhere beyond the reeds a "
        "<font color='ffcc33'>golden</font> light answered. <a id='clue' color='3366ff'>Follow the light</a> "
        "or stay by the ex\xC2\xAD"
        "tra\xC2\xAD"
        "or\xC2\xAD"
        "di\xC2\xAD"
        "na\xC2\xAD"
        "ry fire and wait for morning. ";
    // The heading shows 16 characters and a paragraph 185, soft hyphens included. Ten paragraphs
    // reach 1,866 and the eleventh ends the loop, so the page holds 2,051 characters, a little
    // over kPageCharacters.
    std::string text = "<center><outline size='2' color='000000'>The Marsh Lights</outline></center>";
    while (Visible(text).size() < kPageCharacters)
        text += paragraph;
    return text;
}

// The view, the renderer and a font registry with the face as "fonts/default.ttf".
class TTextScene {
public:
    // mFace is filled before the body runs, because the registration below is handed its buffer.
    // The string must therefore stay unchanged while the name is registered.
    TTextScene() : mFace(FaceBytes())
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
        RegisterMemoryFile("fonts/default.ttf", mFace.data(), mFace.size());
        mRegistry = std::make_unique<TFontRegistry>();
    }
    ~TTextScene()
    {
        // Teardown runs from user to provider: the registry and the glyph pages go while the
        // renderer and device still exist, and the memory file is unregistered before mFace is
        // destroyed with the members.
        mRegistry.reset();
        ReleaseGlyphPages();
        RegisterMemoryFile("fonts/default.ttf", nullptr, 0);
        TRenderer::Destroy();
        TDx9View::Destroy();
    }
    // False when the face file was missing or empty. Benchmarks check this before handing the
    // bytes to FreeType or creating text.
    bool Ready() const { return !mFace.empty(); }
    const std::string& Face() const { return mFace; }
    // A fresh registry: no font, no glyph, no page.
    void Cold()
    {
        // The old registry goes before the pages are released and the new one is made last, so the
        // new registry starts with no pages from an earlier round.
        mRegistry.reset();
        ReleaseGlyphPages();
        mRegistry = std::make_unique<TFontRegistry>();
    }
    // Opens the frame, then drawing, then the 2D pass; a failure stops the chain. Call End() only
    // after this answered true.
    static bool Begin()
    {
        TDx9View::Instance()->BeginFrame();
        return TRenderer::Instance()->BeginDraw() && TRenderer::Instance()->Begin2d();
    }
    static void End()
    {
        // Closes in the reverse order of Begin(). Text_SteadyFrame times this call as the
        // rasterisation.
        TRenderer::Instance()->End2d();
        TRenderer::Instance()->EndDraw();
    }

private:
    std::string mFace;
    std::unique_ptr<TFontRegistry> mRegistry;
};

void FreeType_RenderEveryCharacter(benchmark::State& state)
{
    TTextScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no sample face");
        return;
    }
    const std::u32string characters = Visible(PageText());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    // FreeType reads the face from the caller's buffer without copying it, so the scene's bytes
    // must outlive the face.
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(scene.Face().data()),
                       static_cast<FT_Long>(scene.Face().size()), 0, &face);
    // A width of 0 means the same as the height, giving 16 by 16 pixels per em.
    FT_Set_Pixel_Sizes(face, 0, kFontSize);
    for (auto _ : state) {
        // Repeated characters are rendered again at each occurrence, so the time covers the full
        // 2,051 renderings and not just the distinct glyphs.
        for (char32_t c : characters) {
            FT_Load_Char(face, c, FT_LOAD_DEFAULT);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            // Makes the compiler treat the bitmap as used, so the rendering cannot be dropped as
            // dead work.
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.counters["characters"] = static_cast<double>(characters.size());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(FreeType_RenderEveryCharacter)->Unit(benchmark::kMillisecond);

void Text_FirstFrameCold(benchmark::State& state)
{
    TTextScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no sample face");
        return;
    }
    const TString text = PageText().c_str();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the caches happens with the clock stopped. The block of the previous round is
        // already gone by now, since it is local to the loop body.
        scene.Cold();
        state.ResumeTiming();
        std::unique_ptr<TTextGraphic> block =
            TTextGraphic::Create(text, kWidth, kHeight, 0, "fonts/default", kFontSize, TColor(1, 1, 1, 1));
        if (TTextScene::Begin()) {
            block->Draw(TVec2(0, 0), kHeight, 1.0f, 1.0f);
            TTextScene::End();
        }
    }
}
BENCHMARK(Text_FirstFrameCold)->Unit(benchmark::kMillisecond);

void CachedGlyphs_BlitPage(benchmark::State& state)
{
    TTextScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no sample face");
        return;
    }
    // Placement in whole pixels: left is counted from the pen, top upwards from the baseline to
    // the first row. Coverage holds rows of exactly width bytes with no padding.
    struct TGlyph {
        int left, top, advance, width, rows;
        std::vector<uint8_t> coverage;
    };
    const std::u32string characters = Visible(PageText());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(scene.Face().data()),
                       static_cast<FT_Long>(scene.Face().size()), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, kFontSize);
    std::map<char32_t, TGlyph> cache;
    for (char32_t c : characters) {
        // The cache lookup comes first, so a repeated character is not rendered twice. A character
        // that fails to load gets no entry, and the frame loop passes over it.
        if (cache.count(c) != 0 || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        // The slot is overwritten by the next load, so the metrics and pixels are copied out. The
        // advance is in 1/64 pixel: 640 >> 6 gives 10 pixels.
        TGlyph glyph{slot->bitmap_left,
                     slot->bitmap_top,
                     static_cast<int>(slot->advance.x >> 6),
                     static_cast<int>(slot->bitmap.width),
                     static_cast<int>(slot->bitmap.rows),
                     {}};
        // Rows in the slot are pitch bytes apart, which can exceed the width; copying pixel by
        // pixel removes that padding.
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x)
                glyph.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        cache.emplace(c, std::move(glyph));
    }
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    // The cache owns its copies, so FreeType can be closed before timing starts.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    std::vector<uint32_t> target(size_t(kWidth) * kHeight, 0xFF000000u);
    for (auto _ : state) {
        // Starting one ascender down leaves room for the first line: with an ascender of 15 and a
        // glyph top of 12, its first row lands on row 3.
        int penX = 0, baseline = ascender;
        for (char32_t c : characters) {
            const auto found = cache.find(c);
            if (found == cache.end())
                continue;
            const TGlyph& glyph = found->second;
            // Breaks at the character that would cross the right edge, not at words: pen 1020 plus
            // advance 9 is 1029, over 1024, so that glyph starts the next line.
            if (penX + glyph.advance > kWidth) {
                penX = 0;
                baseline += lineHeight;
            }
            for (int y = 0; y < glyph.rows; ++y) {
                const int row = baseline - glyph.top + y;
                // Clipping by row here and by column below keeps the index inside target, since a
                // negative left or a long page can put pixels outside the buffer.
                if (row < 0 || row >= kHeight)
                    continue;
                for (int x = 0; x < glyph.width; ++x) {
                    const int column = penX + glyph.left + x;
                    const uint32_t a = glyph.coverage[size_t(y) * glyph.width + x];
                    if (column < 0 || column >= kWidth || a == 0)
                        continue;
                    // white over the target with the glyph's coverage
                    uint32_t& pixel = target[size_t(row) * kWidth + column];
                    uint32_t out = 0xFF000000u;
                    // Blends blue, green and red in turn. Adding 127 rounds to nearest: coverage
                    // 128 over 100 gives 45467 / 255 = 178. The largest sum, 65152, still gives
                    // 255, so no channel spills into its neighbour.
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t d = (pixel >> shift) & 0xFF;
                        out |= ((255 * a + d * (255 - a) + 127) / 255) << shift;
                    }
                    pixel = out;
                }
            }
            penX += glyph.advance;
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["characters"] = static_cast<double>(characters.size());
}
BENCHMARK(CachedGlyphs_BlitPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void Text_SteadyFrame(benchmark::State& state)
{
    TTextScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no sample face");
        return;
    }
    // The setting belongs to the device, so it has to follow the scene, whose constructor starts
    // the renderer.
    WispD3D9SetDeviceDrawThreads(TDx9View::CurrentDevice(), static_cast<unsigned>(state.range(0)));
    std::string other = PageText();
    // Braced initialisers are evaluated left to right, so the first text is built before replace()
    // alters the string. The two texts differ in one letter, the last "morning" becoming
    // "Morning".
    const TString texts[2] = {other.c_str(), (other.replace(other.rfind("morning"), 1, "M"), other.c_str())};
    std::unique_ptr<TTextGraphic> block =
        TTextGraphic::Create(texts[0], kWidth, kHeight, 0, "fonts/default", kFontSize, TColor(1, 1, 1, 1));
    // One untimed frame first, so that the initial layout and glyph rendering stay out of the
    // measured loop.
    if (TTextScene::Begin()) {
        block->Draw(TVec2(0, 0), kHeight, 1.0f, 1.0f);
        TTextScene::End();
    }
    using TClock = std::chrono::steady_clock;
    double rasterSeconds = 0.0, rasterCpuSeconds = 0.0;
    int frame = 0;
    const double cpuBefore = WispBench::ProcessCpuSeconds();
    for (auto _ : state) {
        const bool began = TTextScene::Begin();
        // The pre-increment picks texts[1] first. As the block was created with texts[0], the text
        // really changes on every frame, the first included.
        block->SetText(texts[++frame % 2]);
        if (began)
            block->Draw(TVec2(0, 0), kHeight, 1.0f, 1.0f);
        const TClock::time_point start = TClock::now();
        const double cpuStart = WispBench::ProcessCpuSeconds();
        if (began)
            TTextScene::End();
        // Wall time and process CPU time are taken around the same End() call. With several draw
        // threads the CPU sum can exceed the wall time.
        rasterSeconds += std::chrono::duration<double>(TClock::now() - start).count();
        rasterCpuSeconds += WispBench::ProcessCpuSeconds() - cpuStart;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = (WispBench::ProcessCpuSeconds() - cpuBefore) * 1000.0 / frames;
    state.counters["raster_ms"] = rasterSeconds * 1000.0 / frames;
    state.counters["raster_cpu_ms"] = rasterCpuSeconds * 1000.0 / frames;
}
BENCHMARK(Text_SteadyFrame)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void Pages_PlaceEveryGlyph(benchmark::State& state)
{
    TTextScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("no sample face");
        return;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(scene.Face().data()),
                       static_cast<FT_Long>(scene.Face().size()), 0, &face);
    struct TBitmap {
        int32_t mWidth;
        int32_t mHeight;
        std::vector<uint32_t> mPixels;
    };
    std::vector<TBitmap> bitmaps;
    using TClock = std::chrono::steady_clock;
    const TClock::time_point renderStart = TClock::now();
    // Rendering is done once, before the loop, and timed by hand. That time includes the character
    // lookups and the copies into 32-bit pixels.
    for (int size : {12, 18, 24, 30, 36, 48}) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        for (const auto& [first, last] :
             {std::pair{0x20u, 0x24Fu}, std::pair{0x370u, 0x3FFu}, std::pair{0x400u, 0x4FFu}})
            for (uint32_t c = first; c <= last; ++c) {
                // Characters the face lacks are skipped, otherwise the packer would receive many
                // copies of the missing-glyph shape.
                if (FT_Get_Char_Index(face, c) == 0 || FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0 ||
                    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                    continue;
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                // Blank glyphs such as the space have no pixels to place.
                if (bitmap.width == 0 || bitmap.rows == 0)
                    continue;
                TBitmap copy{static_cast<int32_t>(bitmap.width), static_cast<int32_t>(bitmap.rows), {}};
                // Coverage goes into the alpha byte over white, so a coverage of 0x80 becomes
                // 0x80FFFFFF.
                for (uint32_t y = 0; y < bitmap.rows; ++y)
                    for (uint32_t x = 0; x < bitmap.width; ++x)
                        copy.mPixels.push_back(uint32_t(bitmap.buffer[y * bitmap.pitch + x]) << 24 | 0xFFFFFF);
                bitmaps.push_back(std::move(copy));
            }
    }
    const double renderSeconds = std::chrono::duration<double>(TClock::now() - renderStart).count();
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    double occupancy = 0.0;
    int fullPages = 0;
    // Placements on a page that exists, and those that made a page (blank texture included).
    double existingSeconds = 0.0;
    // These four sums run over all rounds, while occupancy and fullPages restart in each round and
    // so report the last one.
    double newPageSeconds = 0.0;
    double existingCount = 0.0;
    double newPageCount = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseGlyphPages();
        occupancy = 0.0;
        fullPages = 0;
        state.ResumeTiming();
        for (const TBitmap& bitmap : bitmaps) {
            const size_t pagesBefore = GetGlyphPages().size();
            const TClock::time_point start = TClock::now();
            PlaceGlyph(bitmap.mWidth, bitmap.mHeight, bitmap.mPixels.data());
            const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
            // An unchanged page count means the glyph fitted on an existing page; otherwise the
            // time includes making a new one.
            if (GetGlyphPages().size() == pagesBefore) {
                existingSeconds += seconds;
                existingCount += 1.0;
                continue;
            }
            newPageSeconds += seconds;
            newPageCount += 1.0;
            // A new page means the one before it was given up, so its fill is sampled now. The
            // first page has no predecessor, and the last is left out because nothing followed it:
            // three pages give two samples.
            if (pagesBefore > 0) {
                const TGlyphAtlasPage& full = *GetGlyphPages()[pagesBefore - 1];
                occupancy += static_cast<double>(full.GetUsedArea()) / (double(full.GetWidth()) * full.GetHeight());
                ++fullPages;
            }
        }
    }
    const double glyphs = static_cast<double>(bitmaps.size());
    state.counters["glyphs"] = glyphs;
    state.counters["render_us"] = renderSeconds * 1e6 / glyphs;
    state.counters["place_us"] = (existingSeconds + newPageSeconds) * 1e6 / (existingCount + newPageCount);
    state.counters["place_on_page_us"] = existingCount > 0 ? existingSeconds * 1e6 / existingCount : 0.0;
    state.counters["new_page_ms"] = newPageCount > 0 ? newPageSeconds * 1e3 / newPageCount : 0.0;
    state.counters["pages"] = static_cast<double>(GetGlyphPages().size());
    state.counters["occupancy_at_next_page"] = fullPages > 0 ? occupancy / fullPages : 0.0;
}
BENCHMARK(Pages_PlaceEveryGlyph)->Unit(benchmark::kMillisecond);

} // namespace
