// Frame hand-over to windows: an SDL renderer per window streams the frame into an ARGB8888
// texture and stretches it over the client area.
#include "platform/win32/win32_present.h"

#include "platform/win32/win32_present_internal.h"
#include "platform/win32/win32_windowtable.h"

using namespace Win32Internal;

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
}

} // namespace Win32Internal

BOOL PresentPixelsToWindow(HWND window, const void* pixels, int width, int height, int pitchBytes)
{
    if (!pixels || width <= 0 || height <= 0 || pitchBytes < width * 4)
        return FALSE;
    TWindowRecord* record = nullptr;
    {
        // Only the owner thread presents and destroys the window, so the record stays valid
        // after the lock is released.
        const TLockedWindow found(window, EWindowCheck::Quiet);
        if (!found.OwnedByCaller())
            return FALSE;
        record = found.Get();
    }
    if (!record->mRenderer) {
        record->mRenderer = SDL_CreateRenderer(record->mSdl, -1, 0);
        if (!record->mRenderer)
            return FALSE;
    }
    if (!record->mTexture || record->mTextureWidth != width || record->mTextureHeight != height) {
        if (record->mTexture)
            SDL_DestroyTexture(record->mTexture);
        record->mTexture = SDL_CreateTexture(record->mRenderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
        record->mTextureWidth = record->mTexture ? width : 0;
        record->mTextureHeight = record->mTexture ? height : 0;
        if (!record->mTexture)
            return FALSE;
        // The frame is opaque: its alpha channel is not blended with anything.
        SDL_SetTextureBlendMode(record->mTexture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(record->mTexture, SDL_ScaleModeLinear);
    }
    if (SDL_UpdateTexture(record->mTexture, nullptr, pixels, pitchBytes) != 0)
        return FALSE;
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(record->mRenderer, &outputWidth, &outputHeight) != 0)
        return FALSE;
    SDL_SetRenderDrawColor(record->mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(record->mRenderer);
    const SDL_Rect target{0, 0, outputWidth, outputHeight};
    if (SDL_RenderCopy(record->mRenderer, record->mTexture, nullptr, &target) != 0)
        return FALSE;
    SDL_RenderPresent(record->mRenderer);
    return TRUE;
}
