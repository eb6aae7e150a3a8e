// Frame hand-over to windows. Where SDL's renderer runs on a GPU, the frame streams into an
// ARGB8888 texture that the renderer stretches over the client area. Where that renderer would
// rasterise in software (SDL's own, or a software GL), the frame goes straight into the window's
// surface: a row copy at the window's size, a linear stretch otherwise. A software renderer would
// only copy the frame twice more and, for GL, keep a whole rasterizer busy and resident.
#include "platform/win32/win32_present.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/win32_present_internal.h"
#include "platform/win32/win32_testing.h"
#include "platform/win32/win32_windowtable.h"

using namespace Win32Internal;

namespace {

std::atomic<EPresentPath> gForcedPath{EPresentPath::kUndecided};

constexpr unsigned kGlRenderer = 0x1F01;
using TGlGetString = const unsigned char* (*)(unsigned);

// Mesa's software rasterizers and the generic names drivers give a CPU fallback.
bool NamesSoftwareRasterizer(const char* name)
{
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* marker : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"}) {
        if (lower.find(marker) != std::string::npos)
            return true;
    }
    return false;
}

bool RendererRasterisesInSoftware(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0)
        return true;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0)
        return true;
    // The GL renderers leave their context current after creation.
    if (std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr)
        return false;
    const auto getString = reinterpret_cast<TGlGetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name && NamesSoftwareRasterizer(reinterpret_cast<const char*>(name));
}

// Whether the kernel offers any GPU device. Without one, every renderer SDL could make rasterises
// in software, and probing one would load a software GL (tens of MB resident) for nothing.
bool MachineHasGpu()
{
    std::error_code error;
    if (std::filesystem::exists("/dev/nvidia0", error))
        return true;
    for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0)
            return true;
    }
    return false;
}

EPresentPath ChoosePath(TWindowRecord& record)
{
    const EPresentPath forced = gForcedPath.load();
    // A renderer asked for by name is still made and judged.
    const bool worthProbing = MachineHasGpu() || SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (forced == EPresentPath::kTexture || (forced == EPresentPath::kUndecided && worthProbing)) {
        record.mRenderer = SDL_CreateRenderer(record.mSdl, -1, 0);
        if (record.mRenderer && (forced == EPresentPath::kTexture || !RendererRasterisesInSoftware(record.mRenderer)))
            return EPresentPath::kTexture;
        if (record.mRenderer)
            SDL_DestroyRenderer(record.mRenderer);
        record.mRenderer = nullptr;
    }
    // Without this, SDL may back the window surface with a texture of a GL renderer, the very
    // cost this path avoids. A value in the environment still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return EPresentPath::kSurface;
}

// Rows of a frame to hand over: all of them, or the listed ranges.
struct TChangedRows {
    const int* ranges = nullptr; // pairs: first row, row past the last
    int count = 0;
    bool all = true;
};

bool PresentThroughTexture(TWindowRecord& record, const void* pixels, int width, int height, int pitchBytes,
                           TChangedRows rows)
{
    if (!record.mTexture || record.mTextureWidth != width || record.mTextureHeight != height) {
        rows.all = true;
        if (record.mTexture)
            SDL_DestroyTexture(record.mTexture);
        record.mTexture = SDL_CreateTexture(record.mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            width, height);
        record.mTextureWidth = record.mTexture ? width : 0;
        record.mTextureHeight = record.mTexture ? height : 0;
        if (!record.mTexture)
            return false;
        // The frame is opaque: its alpha channel is not blended with anything.
        SDL_SetTextureBlendMode(record.mTexture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(record.mTexture, SDL_ScaleModeLinear);
    }
    if (rows.all) {
        if (SDL_UpdateTexture(record.mTexture, nullptr, pixels, pitchBytes) != 0)
            return false;
    } else {
        for (int i = 0; i < rows.count; ++i) {
            const int top = rows.ranges[2 * i], bottom = rows.ranges[2 * i + 1];
            const SDL_Rect band{0, top, width, bottom - top};
            if (SDL_UpdateTexture(record.mTexture, &band, static_cast<const Uint8*>(pixels) + static_cast<size_t>(top) * pitchBytes,
                                  pitchBytes) != 0)
                return false;
        }
    }
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(record.mRenderer, &outputWidth, &outputHeight) != 0)
        return false;
    SDL_SetRenderDrawColor(record.mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(record.mRenderer);
    const SDL_Rect target{0, 0, outputWidth, outputHeight};
    if (SDL_RenderCopy(record.mRenderer, record.mTexture, nullptr, &target) != 0)
        return false;
    SDL_RenderPresent(record.mRenderer);
    return true;
}

// Whether the surface takes the frame's rows as they are.
bool TakesRowsAsTheyAre(const SDL_Surface* surface, int width, int height)
{
    const Uint32 format = surface->format->format;
    // Both keep blue, green, red in the low three bytes, as the frame does.
    const bool frameLayout = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    return frameLayout && surface->w == width && surface->h == height;
}

void CopyRows(SDL_Surface* surface, const void* pixels, int width, int pitchBytes, int top, int bottom)
{
    const Uint32 alpha = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0u;
    for (int y = top; y < bottom; ++y) {
        const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitchBytes);
        auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        if (alpha == 0) {
            std::memcpy(to, from, static_cast<size_t>(width) * 4);
        } else {
            for (int x = 0; x < width; ++x)
                to[x] = from[x] | alpha;
        }
    }
}

// Copies or stretches the frame into the surface; false when SDL refuses the formats.
bool FillSurface(SDL_Surface* surface, const void* pixels, int width, int height, int pitchBytes)
{
    const Uint32 format = surface->format->format;
    const bool frameLayout = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    if (TakesRowsAsTheyAre(surface, width, height)) {
        CopyRows(surface, pixels, width, pitchBytes, 0, height);
        return true;
    }
    // Read in the surface's own layout where it matches, so the stretch needs no conversion.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitchBytes,
                                                            frameLayout ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
    if (!frame)
        return false;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_Rect whole{0, 0, surface->w, surface->h};
    const int result = frameLayout ? SDL_SoftStretchLinear(frame, nullptr, surface, &whole)
                                   : SDL_BlitScaled(frame, nullptr, surface, &whole);
    SDL_FreeSurface(frame);
    return result == 0;
}

bool PresentThroughSurface(TWindowRecord& record, const void* pixels, int width, int height, int pitchBytes,
                           TChangedRows rows)
{
    // SDL remakes the surface after a size change; asking each frame picks that up.
    SDL_Surface* surface = SDL_GetWindowSurface(record.mSdl);
    if (!surface || surface->w <= 0 || surface->h <= 0)
        return false;
    // Rows alone only where they land as they are on the picture the window already shows.
    if (surface != record.mShownSurface || width != record.mShownWidth || height != record.mShownHeight ||
        !TakesRowsAsTheyAre(surface, width, height))
        rows.all = true;
    if (!rows.all && rows.count == 0)
        return true;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    bool filled = true;
    if (rows.all) {
        filled = FillSurface(surface, pixels, width, height, pitchBytes);
    } else {
        for (int i = 0; i < rows.count; ++i)
            CopyRows(surface, pixels, width, pitchBytes, rows.ranges[2 * i], rows.ranges[2 * i + 1]);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (!filled)
        return false;
    bool updated = false;
    if (rows.all) {
        updated = SDL_UpdateWindowSurface(record.mSdl) == 0;
    } else {
        record.mChangedRects.clear();
        for (int i = 0; i < rows.count; ++i)
            record.mChangedRects.push_back(SDL_Rect{0, rows.ranges[2 * i], width, rows.ranges[2 * i + 1] - rows.ranges[2 * i]});
        updated = SDL_UpdateWindowSurfaceRects(record.mSdl, record.mChangedRects.data(),
                                               static_cast<int>(record.mChangedRects.size())) == 0;
    }
    record.mShownSurface = updated ? surface : nullptr;
    record.mShownWidth = width;
    record.mShownHeight = height;
    return updated;
}

// The owner thread's record of a window, or null.
TWindowRecord* OwnRecord(HWND window)
{
    // Only the owner thread presents and destroys the window, so the record stays valid after
    // the lock is released.
    const TLockedWindow found(window, EWindowCheck::Quiet);
    return found.OwnedByCaller() ? found.Get() : nullptr;
}

} // namespace

namespace Win32Internal {

void ReleasePresentation(TWindowRecord& window)
{
    if (window.mTexture)
        SDL_DestroyTexture(window.mTexture);
    if (window.mRenderer)
        SDL_DestroyRenderer(window.mRenderer);
    window.mTexture = nullptr;
    window.mRenderer = nullptr;
    window.mTextureWidth = window.mTextureHeight = 0;
    window.mShownSurface = nullptr;
    window.mPresentPath = static_cast<int>(EPresentPath::kUndecided);
}

} // namespace Win32Internal

namespace {

BOOL Present(HWND window, const void* pixels, int width, int height, int pitchBytes, TChangedRows rows)
{
    if (!pixels || width <= 0 || height <= 0 || pitchBytes < width * 4)
        return FALSE;
    for (int i = 0; !rows.all && i < rows.count; ++i) {
        if (rows.ranges[2 * i] < 0 || rows.ranges[2 * i] >= rows.ranges[2 * i + 1] || rows.ranges[2 * i + 1] > height)
            return FALSE;
    }
    TWindowRecord* record = OwnRecord(window);
    if (!record)
        return FALSE;
    if (record->mPresentPath == static_cast<int>(EPresentPath::kUndecided))
        record->mPresentPath = static_cast<int>(ChoosePath(*record));
    if (record->mPresentPath == static_cast<int>(EPresentPath::kTexture))
        return PresentThroughTexture(*record, pixels, width, height, pitchBytes, rows) ? TRUE : FALSE;
    return PresentThroughSurface(*record, pixels, width, height, pitchBytes, rows) ? TRUE : FALSE;
}

} // namespace

BOOL PresentPixelsToWindow(HWND window, const void* pixels, int width, int height, int pitchBytes)
{
    return Present(window, pixels, width, height, pitchBytes, TChangedRows{});
}

BOOL PresentChangedRowsToWindow(HWND window, const void* pixels, int width, int height, int pitchBytes,
                                const int* rowRanges, int rangeCount)
{
    if (rangeCount < 0 || (rangeCount > 0 && !rowRanges))
        return FALSE;
    return Present(window, pixels, width, height, pitchBytes, TChangedRows{rowRanges, rangeCount, false});
}

void ForcePresentPathForTesting(EPresentPath path)
{
    gForcedPath.store(path);
}

EPresentPath PresentPathForTesting(HWND window)
{
    const TWindowRecord* record = OwnRecord(window);
    return record ? static_cast<EPresentPath>(record->mPresentPath) : EPresentPath::kUndecided;
}

BOOL ReadWindowPictureForTesting(HWND window, std::vector<uint32_t>& pixels, int& width, int& height)
{
    TWindowRecord* record = OwnRecord(window);
    if (!record || record->mPresentPath == static_cast<int>(EPresentPath::kUndecided))
        return FALSE;
    if (record->mRenderer) {
        if (SDL_GetRendererOutputSize(record->mRenderer, &width, &height) != 0)
            return FALSE;
        pixels.assign(static_cast<size_t>(width) * height, 0);
        if (SDL_RenderReadPixels(record->mRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0)
            return FALSE;
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(record->mSdl);
        if (!surface)
            return FALSE;
        width = surface->w;
        height = surface->h;
        pixels.assign(static_cast<size_t>(width) * height, 0);
        if (SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                              SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0)
            return FALSE;
    }
    for (uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFFu;
    return TRUE;
}
