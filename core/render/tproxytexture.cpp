// Atlas entries: creation on a page, and drawing through the page's quad geometry.
#include "core/render/tproxytexture.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tlog.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexturedata.h"
#include "core/render/twindowtransform.h"

namespace LF50 {

// Keeps the rectangle in pixels for drawing and copying, and as fractions of the surface for
// GetSubRect. On a 1024x512 surface, a rectangle from (256, 128) to (384, 192) gives 0.25, 0.25,
// 0.125, 0.125. Returns null, with a log line, when there is no surface or it has no size, which
// also keeps the divisions from dividing by zero.
std::shared_ptr<TTexture> TProxyTexture::Create(const TRect& rectangle, const TString& name, bool rotated,
                                                const std::shared_ptr<TTexture>& page)
{
    // A page that is itself an entry (an animation sheet in an atlas) measures by its surface.
    std::shared_ptr<TSurfaceTexture> surface = GetSurfaceTexture(page);
    if (surface == nullptr) {
        LogLine(TString::Printf("[TProxyTexture::Create] %s has no page surface", name.CStr()));
        return nullptr;
    }
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    surface->GetSurfaceSize(surfaceWidth, surfaceHeight);
    if (surfaceWidth <= 0 || surfaceHeight <= 0) {
        LogLine(TString::Printf("[TProxyTexture::Create] %s: the page has no surface", name.CStr()));
        return nullptr;
    }
    std::shared_ptr<TProxyTexture> entry(new TProxyTexture());
    const std::string_view text = name.View();
    const size_t question = text.find('?');
    // The word counts only after the first question mark, so a path that merely contains
    // "norotate" does not set the flag.
    entry->mNoRotate = question != std::string_view::npos && text.find("norotate", question) != std::string_view::npos;
    entry->mPage = page;
    entry->mRect = rectangle;
    const auto width = static_cast<float>(surfaceWidth);
    const auto height = static_cast<float>(surfaceHeight);
    entry->mSubRect[0] = static_cast<float>(rectangle.left) / width;
    entry->mSubRect[1] = static_cast<float>(rectangle.top) / height;
    entry->mSubRect[2] = static_cast<float>(rectangle.GetWidth()) / width;
    entry->mSubRect[3] = static_cast<float>(rectangle.GetHeight()) / height;
    entry->mRotated = rotated;
    // Without an asset manager the entry is still returned, just not registered.
    if (TAssetManager* assets = GetAssetManager())
        assets->AddAsset(name, true, entry);
    entry->mName = name;
    entry->SetLoadState(kAssetLoaded);
    return entry;
}

std::shared_ptr<TTexture> TProxyTexture::GetPage()
{
    return mPage;
}

// Copies the entry's pixels out of the page into an upright texture of its own, made on the first
// call and kept. A null result tells the caller to draw from the page.
std::shared_ptr<TTexture> TProxyTexture::GetOwnTexture()
{
    if (mOwnTexture != nullptr || mOwnTextureFailed)
        return mOwnTexture;
    // Assumed failed until the copy is done: each early return below leaves this set, so later
    // calls return null at once without trying or logging again.
    mOwnTextureFailed = true;
    // An entry of an entry (a sheet packed in an atlas) has its rectangle in the outer entry,
    // not in a surface.
    std::shared_ptr<TSurfaceTexture> page = SharedCast<TSurfaceTexture>(mPage.get());
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    if (page != nullptr)
        page->GetSurfaceSize(pageWidth, pageHeight);
    // The copy loops below do no range checks, so the rectangle must lie wholly inside the page
    // and must not be empty.
    if (page == nullptr || mRect.left < 0 || mRect.top < 0 || mRect.right > pageWidth || mRect.bottom > pageHeight ||
        mRect.GetWidth() <= 0 || mRect.GetHeight() <= 0) {
        LogLine(TString::Printf("[TProxyTexture::GetOwnTexture] %s lies in no page surface: it draws from the page",
                                mName.CStr()));
        return nullptr;
    }
    // The upright size, with the sides already swapped for a rotated entry.
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    std::shared_ptr<TTexture> own = TSurfaceTexture::CreateBlank(true, width, height, kBlankPlain, true);
    uint32_t* from = nullptr;
    int32_t fromPitch = 0;
    uint32_t* to = nullptr;
    int32_t toPitch = 0;
    if (own == nullptr || !page->Lock(&from, &fromPitch, TTextureData::kLockReadOnly)) {
        LogLine(TString::Printf("[TProxyTexture::GetOwnTexture] No copy of %s: it draws from the page", mName.CStr()));
        return nullptr;
    }
    if (!own->Lock(&to, &toPitch, TTextureData::kLockWriteOnly)) {
        // The page is already locked at this point and has to be released before leaving.
        page->Unlock();
        LogLine(TString::Printf("[TProxyTexture::GetOwnTexture] No copy of %s: it draws from the page", mName.CStr()));
        return nullptr;
    }
    for (int32_t y = 0; y < height; ++y) {
        // The pointers are to 32-bit pixels, so both pitches count pixels, not bytes.
        uint32_t* row = to + static_cast<ptrdiff_t>(y) * toPitch;
        // For an upright size of 3x2 the packed rectangle is 2 wide and 3 tall. Pixel (0, 0) comes
        // from page row top + 2, column left, and pixel (2, 1) from row top, column left + 1.
        if (mRotated) {
            // The packer turned the image a quarter counter-clockwise: its row y runs up the
            // entry's column y.
            for (int32_t x = 0; x < width; ++x)
                row[x] = from[static_cast<ptrdiff_t>(mRect.top + width - 1 - x) * fromPitch + mRect.left + y];
        } else {
            const uint32_t* source = from + static_cast<ptrdiff_t>(mRect.top + y) * fromPitch + mRect.left;
            std::copy_n(source, width, row);
        }
    }
    own->Unlock();
    page->Unlock();
    mOwnTexture = std::move(own);
    mOwnTextureFailed = false;
    return mOwnTexture;
}

void TProxyTexture::Draw(const TWindowTransform& transform)
{
    std::shared_ptr<TTexture> page = GetPage();
    if (page == nullptr)
        return;
    TWindowTransform copy = transform;
    if ((copy.mFlags & TWindowTransform::kUseSourceRect) != 0) {
        TRect& source = copy.mSourceRect;
        if (mRotated) {
            std::swap(source.left, source.top);
            std::swap(source.right, source.bottom);
        }
        // Moves a source rectangle given relative to the entry into the page. With an unrotated
        // entry at (100, 50), the rectangle (10, 20, 30, 40) becomes (110, 70, 130, 90).
        source = TRect(source.left + mRect.left, source.top + mRect.top, source.right + mRect.left,
                       source.bottom + mRect.top);
    } else {
        // No source rectangle means the whole entry. Without this line and the flag below, nothing
        // would confine the draw to the entry's part of the page.
        copy.mSourceRect = mRect;
    }
    copy.mFlags |= TWindowTransform::kUseSourceRect;
    if (mRotated)
        copy.mFlags |= TWindowTransform::kRotated;
    page->Draw(copy);
}

// The size as seen upright: a rotated entry packed as 40x100 reports a width of 100 and a height
// of 40.
int32_t TProxyTexture::GetWidth()
{
    return mRotated ? mRect.GetHeight() : mRect.GetWidth();
}

int32_t TProxyTexture::GetHeight()
{
    return mRotated ? mRect.GetWidth() : mRect.GetHeight();
}

TString TProxyTexture::GetName()
{
    return mName;
}

// Like the two queries after it, this is answered by the page, and false without one.
bool TProxyTexture::IsSlowLoad()
{
    std::shared_ptr<TTexture> page = GetPage();
    return page != nullptr && page->IsSlowLoad();
}

bool TProxyTexture::IsRenderTarget()
{
    std::shared_ptr<TTexture> page = GetPage();
    return page != nullptr && page->IsRenderTarget();
}

bool TProxyTexture::HasAlpha()
{
    std::shared_ptr<TTexture> page = GetPage();
    return page != nullptr && page->HasAlpha();
}

void TProxyTexture::GetQuad(const TWindowTransform& transform, TVec2 corners[4], TVec2 uv[2])
{
    if (!mRotated) {
        TTexture::GetQuad(transform, corners, uv);
        return;
    }
    // The flag goes on a copy, since the caller's transform is const. The base class then does the
    // turning.
    TWindowTransform copy = transform;
    copy.mFlags |= TWindowTransform::kRotated;
    TTexture::GetQuad(copy, corners, uv);
}

bool TProxyTexture::IsRotated()
{
    return mRotated;
}

bool TProxyTexture::NoRotate()
{
    return mNoRotate;
}

bool TProxyTexture::GetSubRect(float rect[4], bool* rotated)
{
    // Left, top, width and height as fractions of the surface, not right and bottom. They describe
    // the packed rectangle, so a rotated entry's sides are not swapped here.
    std::copy_n(mSubRect, 4, rect);
    if (rotated != nullptr)
        *rotated = mRotated;
    return true;
}

// This is the data of the whole page, so a reader has to apply the entry's rectangle itself.
TTextureData* TProxyTexture::GetTextureData()
{
    std::shared_ptr<TTexture> page = GetPage();
    return page != nullptr ? page->GetTextureData() : nullptr;
}

} // namespace LF50
