// Surface textures: creation by name, by mask and blank, the resolution of image names, and the
// load step that decodes, merges, makes the device texture and uploads.
#include "core/render/tsurfacetexture.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfilebytes.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/render/tdx9view.h"
#include "core/render/timagecodecs.h"
#include "core/render/ttexturedata.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TSurfaceTexture)
LF50_DEFINE_DERIVED_CLASS(TSurfaceTexture, TTexture)

namespace {

TString ToText(std::string_view text)
{
    return TString(text.data(), text.size());
}

// The header answers learnt in this run, by texture name, with the stamp of the file each came
// from: a texture made again for an unchanged file (a scene entered again after its pictures
// went) knows its size without reading the file on the thread that asks. Never destroyed: the
// loader may still add one while the program ends.
struct TKnownHeader {
    int64_t mSize = 0;
    bool mAlpha = false;
    TFileStamp mStamp;
};

struct TKnownHeaders {
    std::mutex mLock;
    std::map<TString, TKnownHeader> mHeaders;
};

TKnownHeaders& KnownHeaders()
{
    static auto* headers = new TKnownHeaders;
    return *headers;
}

// The name before its first "?" and the options from the "?" on.
std::pair<std::string_view, std::string_view> SplitOptions(std::string_view name)
{
    const size_t question = name.find('?');
    if (question == std::string_view::npos)
        return {name, {}};
    return {name.substr(0, question), name.substr(question)};
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A picture's rows decoded straight into its texture, locked for the decode: no copy of the
// picture on the way, and the texture's fresh pages fault in together. A picture above the largest
// texture, or one the device refuses, is left to the way through memory, which knows what to do.
class TTextureRows final : public TImageRows {
public:
    explicit TTextureRows(TTextureData& data) : mData(data) { }
    ~TTextureRows() override { mData.Unlock(); }
    TTextureRows(const TTextureRows&) = delete;
    TTextureRows& operator=(const TTextureRows&) = delete;

    uint32_t* Rows(int32_t width, int32_t height, int32_t& pitch) override
    {
        mAsked = true;
        if (width > TTexture::GetMaxSize() || height > TTexture::GetMaxSize() || !mData.Create(width, height, false))
            return nullptr;
        uint32_t* pixels = nullptr;
        if (!mData.LockForFill(&pixels, &pitch))
            return nullptr;
        mPixels = pixels;
        mPitch = pitch;
        mWidth = width;
        mHeight = height;
        return pixels;
    }
    // Whether the header was read and the rows were asked for.
    bool Asked() const { return mAsked; }
    // Whether the decode reached the texture: when not, the way through memory may still load it.
    bool Reached() const { return mPixels != nullptr; }
    bool AllOpaque() const
    {
        for (int32_t y = 0; y < mHeight; ++y) {
            const uint32_t* row = mPixels + static_cast<ptrdiff_t>(y) * mPitch;
            if (!std::all_of(row, row + mWidth, [](uint32_t pixel) { return (pixel >> 24) == 0xFFu; }))
                return false;
        }
        return true;
    }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }

private:
    TTextureData& mData;
    bool mAsked = false;
    uint32_t* mPixels = nullptr;
    int32_t mPitch = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

} // namespace

TSurfaceTexture::TSurfaceTexture()
{
    TTextureData* data = TDx9View::Instance()->CreateTextureData();
    mData.reset(data != nullptr ? data : new TDx9TextureData());
}

TString TSurfaceTexture::MakeName() const
{
    return TString::Printf("%llx:tex:r", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
}

TString TSurfaceTexture::Resolve(const TString& name)
{
    const auto [base, options] = SplitOptions(name.View());
    std::string_view stem = base;
    bool hasExtension = false;
    for (const char* extension : {".pvr", ".jpg", ".png", ".jp2"}) {
        if (base.ends_with(extension)) {
            stem = base.substr(0, base.size() - 4);
            hasExtension = true;
            break;
        }
    }
    const std::string stemText(stem);
    if (FileExistsText((stemText + ".pvr").c_str()))
        return ToText(stemText + ".pvr" + std::string(options));
    if (hasExtension && FileExistsText(std::string(base).c_str()))
        return name;
    for (const char* extension : {".jpg", ".png", ".jp2"}) {
        if (FileExistsText((stemText + extension).c_str()))
            return ToText(stemText + extension + std::string(options));
    }
    return TString();
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateNamed(const TString& name, bool doNotRegister)
{
    std::shared_ptr<TSurfaceTexture> texture(new TSurfaceTexture());
    if (!doNotRegister) {
        if (TAssetManager* assets = GetAssetManager())
            assets->AddAsset(name.IsEmpty() ? texture->MakeName() : name, false, texture);
    }
    return texture;
}

std::shared_ptr<TTexture> TSurfaceTexture::Create(const TString& name, bool urgent)
{
    const TString lowered = name.Lowered();
    if (Resolve(lowered).IsEmpty()) {
        LogLine(TString::Printf("[TSurfaceTexture::Create] No image file for %s", lowered.CStr()));
        return nullptr;
    }
    std::shared_ptr<TSurfaceTexture> texture;
    if (std::shared_ptr<TTexture> found = Find(lowered)) {
        texture = SharedCast<TSurfaceTexture>(found.get());
        if (texture == nullptr)
            return nullptr;
        // A failed load is tried again, as the file may have been fixed or the device freed.
        if (texture->GetLoadState() == kAssetFailed)
            texture->QueueLoad(urgent);
    } else {
        const bool noQueue = Contains(SplitOptions(lowered.View()).second, "noqueue");
        texture = CreateNamed(lowered, noQueue);
        texture->mData->SetName(lowered);
        texture->mData->SetFlag(TTextureData::kAlphaFromImage, true);
        if (!noQueue)
            texture->QueueLoad(urgent);
    }
    if (urgent && texture->GetLoadState() == kAssetFailed)
        return nullptr;
    return texture;
}

std::shared_ptr<TTexture> TSurfaceTexture::CreateMasked(const TString& name, const TString& maskName, bool urgent)
{
    if (Resolve(name).IsEmpty() || Resolve(maskName).IsEmpty()) {
        LogLine(TString::Printf("[TSurfaceTexture::CreateMasked] No image file for %s or %s", name.CStr(),
                                maskName.CStr()));
        return nullptr;
    }
    const TString key = name + "?mask=" + maskName;
    std::shared_ptr<TSurfaceTexture> texture;
    if (std::shared_ptr<TTexture> found = Find(key)) {
        texture = SharedCast<TSurfaceTexture>(found.get());
        if (texture == nullptr)
            return nullptr;
    } else {
        texture = CreateNamed(key.Lowered(), false);
        texture->mData->SetFlag(TTextureData::kHasAlpha, true);
        texture->mData->SetName(name);
        texture->mData->SetMaskName(maskName);
    }
    if (urgent && texture->GetLoadState() != kAssetLoaded) {
        texture->QueueLoad(true);
        if (texture->GetLoadState() == kAssetFailed)
            return nullptr;
    }
    return texture;
}

std::shared_ptr<TTexture> TSurfaceTexture::CreateBlank(bool withAlpha, int32_t width, int32_t height, int32_t kind,
                                                       bool doNotRegister)
{
    std::shared_ptr<TSurfaceTexture> texture = CreateNamed(TString(), doNotRegister);
    TTextureData& data = *texture->mData;
    data.SetFlag(TTextureData::kHasAlpha, withAlpha);
    switch (kind) {
    case kBlankRenderTarget:
        data.SetFlag(TTextureData::kRenderTarget, true);
        break;
    case kBlankDynamic:
        data.SetFlag(TTextureData::kDynamic, true);
        break;
    case kBlankSlow:
        data.SetFlag(TTextureData::kSlow, true);
        break;
    case kBlankKeep:
        data.SetFlag(TTextureData::kKeepSurface, true);
        break;
    case kBlankKeepDynamic:
        data.SetFlag(TTextureData::kKeepSurface | TTextureData::kDynamic, true);
        break;
    default:
        break;
    }
    if (!data.Create(width, height, true)) {
        LogLine(TString::Printf("[TSurfaceTexture::CreateBlank] The device refused a %dx%d texture", width, height));
        return nullptr;
    }
    texture->ComputeSubRect();
    texture->OnLoaded();
    texture->SetLoadState(kAssetLoaded);
    return texture;
}

bool TSurfaceTexture::Decode(const TString& resolved, bool& alphaReported, TDecodedImage& image)
{
    const std::string_view path = resolved.View();
    if (Contains(path, ".png")) {
        if (!LoadPngImage(resolved, image))
            return false;
    } else if (Contains(path, ".jpg")) {
        if (!LoadJpegImage(resolved, image))
            return false;
    } else if (Contains(path, ".jp2")) {
        if (!DecodeJpeg2000(resolved, image))
            return false;
        mData->SetFlag(TTextureData::kKeepSurface, true);
    } else {
        LogLine(
            TString::Printf("[TSurfaceTexture::LoadData] %s is not an image kind this device loads", resolved.CStr()));
        return false;
    }
    alphaReported = image.mHasAlpha;
    return true;
}

bool TSurfaceTexture::LoadData(const TString& name, const TString& maskName)
{
    TTextureData& data = *mData;
    auto [baseView, optionsView] = SplitOptions(name.View());
    const TString base = ToText(baseView);
    std::string options(optionsView);
    TString mask = maskName;

    if (Contains(options, "slow") || Contains(options, "simple"))
        data.SetFlag(TTextureData::kSlow, true);
    if (Contains(options, "norotate"))
        data.SetNoRotate(true);
    const bool noAlpha = Contains(options, "noalpha");
    if (noAlpha) {
        data.SetFlag(TTextureData::kHasAlpha | TTextureData::kAlphaFromImage, false);
    } else if (Contains(options, "alpha")) {
        data.SetFlag(TTextureData::kHasAlpha, true);
        data.SetFlag(TTextureData::kAlphaFromImage, false);
    }
    if (Contains(options, "mipmap"))
        data.SetFlag(TTextureData::kMipmap, true);
    const size_t maskOption = options.find("mask=");
    if (maskOption != std::string::npos) {
        data.SetFlag(TTextureData::kHasAlpha, true);
        data.SetFlag(TTextureData::kAlphaFromImage, false);
        const size_t start = maskOption + 5;
        const size_t end = options.find_first_of(",?", start);
        mask =
            ToText(std::string_view(options).substr(start, end == std::string::npos ? std::string::npos : end - start));
        options.erase(maskOption, end == std::string::npos ? std::string::npos : end + 1 - maskOption);
    }

    const TString resolved = Resolve(base);
    if (resolved.IsEmpty()) {
        LogLine(TString::Printf("[TSurfaceTexture::LoadData] No image file for %s", base.CStr()));
        return false;
    }
    TString resolvedMask;
    if (mask.IsSet()) {
        resolvedMask = Resolve(mask);
        if (resolvedMask.IsEmpty()) {
            LogLine(TString::Printf("[TSurfaceTexture::LoadData] No mask image %s for %s", mask.CStr(), base.CStr()));
            return false;
        }
    }
    const TString location = ResolvePath(resolved, true);
    data.SetScale(Contains(location.View(), "~x05") ? 0.5f : Contains(location.View(), "~x2") ? 2.0f : 1.0f);

    if (Contains(resolved.View(), ".pvr")) {
        data.SetName(name);
        data.SetMaskName(maskName);
        return data.LoadPvr(resolved, resolvedMask);
    }
    if (resolvedMask.IsEmpty() && Contains(resolved.View(), ".jpg")) {
        const std::string_view path = resolved.View();
        const TString companion = ToText(path.substr(0, path.rfind(".jpg"))) + ".mask.png";
        if (FileExists(companion)) {
            resolvedMask = companion;
            if (!noAlpha)
                data.SetFlag(TTextureData::kHasAlpha, true);
        }
    }

    if (resolvedMask.IsEmpty() && Contains(resolved.View(), ".png") && !data.HasFlag(TTextureData::kSlow) &&
        !data.HasFlag(TTextureData::kKeepSurface)) {
        TTextureRows rows(data);
        const bool decoded = LoadPngImageInto(resolved, rows);
        if (rows.Reached()) {
            if (!decoded) {
                // Half a picture never shows: the failed texture is left clear.
                data.Unlock();
                data.Clear();
                return false;
            }
            data.SetName(name);
            data.SetMaskName(maskName);
            if (data.HasFlag(TTextureData::kAlphaFromImage))
                data.SetFlag(TTextureData::kHasAlpha, true);
            const bool opaque = rows.AllOpaque();
            data.Unlock();
            data.SetSize(static_cast<int32_t>(static_cast<float>(rows.GetWidth()) / data.GetScale()),
                         static_cast<int32_t>(static_cast<float>(rows.GetHeight()) / data.GetScale()));
            data.SetFlag(TTextureData::kOpaque, opaque);
            return true;
        }
        // A file that failed before its size was known is logged once, not decoded again.
        if (!rows.Asked())
            return false;
    }

    TDecodedImage image;
    bool alphaReported = false;
    if (!Decode(resolved, alphaReported, image))
        return false;
    // A JPEG has no alpha of its own: only options and masks give it one.
    if (data.HasFlag(TTextureData::kAlphaFromImage) && !Contains(resolved.View(), ".jpg"))
        data.SetFlag(TTextureData::kHasAlpha, alphaReported);
    if (resolvedMask.IsSet()) {
        TDecodedImage maskImage;
        const bool maskDecoded = Contains(resolvedMask.View(), ".png") ? LoadPngImage(resolvedMask, maskImage)
                                                                       : LoadJpegImage(resolvedMask, maskImage);
        if (!maskDecoded)
            return false;
        if (!MergeAlphaMask(image, maskImage))
            LogLine(TString::Printf("ERROR: Attempting to merge two textures that don't have identical dimensions! "
                                    "[%s][%s]",
                                    name.CStr(), maskName.CStr()));
    }

    if ((image.mWidth > GetMaxSize() || image.mHeight > GetMaxSize()) && !data.HasFlag(TTextureData::kSlow)) {
        if (!GetConfigBool(SettingKeys::kAutoSlow)) {
            LogLine(TString::Printf("[TSurfaceTexture::LoadData] %s is %dx%d, above the largest texture %d",
                                    resolved.CStr(), image.mWidth, image.mHeight, GetMaxSize()));
            return false;
        }
        data.SetFlag(TTextureData::kSlow, true);
    }

    data.SetName(name);
    data.SetMaskName(maskName);
    // Known once here, so that a window can tell at every frame whether its picture hides what
    // lies under it.
    const bool opaque =
        std::all_of(image.mPixels.begin(), image.mPixels.end(), [](uint32_t pixel) { return (pixel >> 24) == 0xFFu; });
    const bool created = data.Create(image.mWidth, image.mHeight, false);
    if (!created && data.HasFlag(TTextureData::kSlow)) {
        // A pixel source too large for the device keeps its pixels in memory instead.
        data.SetSize(image.mWidth, image.mHeight);
        data.SetKeptPixels(std::move(image.mPixels));
        data.SetFlag(TTextureData::kOpaque, opaque);
        return true;
    }
    if (!created) {
        LogLine(TString::Printf("[TSurfaceTexture::LoadData] The device refused the %dx%d texture of %s", image.mWidth,
                                image.mHeight, resolved.CStr()));
        return false;
    }
    data.SetSize(static_cast<int32_t>(static_cast<float>(image.mWidth) / data.GetScale()),
                 static_cast<int32_t>(static_cast<float>(image.mHeight) / data.GetScale()));
    if (!data.SetPixels(image.mWidth, image.mHeight, image.mPixels.data()))
        return false;
    data.SetFlag(TTextureData::kOpaque, opaque);
    if (data.HasFlag(TTextureData::kKeepSurface))
        data.SetKeptPixels(std::move(image.mPixels));
    return true;
}

bool TSurfaceTexture::Process()
{
    if (!LoadData(mData->GetName(), mData->GetMaskName()))
        return false;
    ComputeSubRect();
    OnLoaded();
    // Here, on the loader: a texture made again for the file then asks nothing of it.
    KeepHeaderOfLoad();
    return true;
}

int64_t TSurfaceTexture::ReadHeaderSize(bool pixelSources, bool& alpha) const
{
    const auto [base, options] = SplitOptions(mData->GetName().View());
    const bool source = Contains(options, "slow") || Contains(options, "simple");
    const TString resolved = base.empty() || (source && !pixelSources) ? TString() : Resolve(ToText(base));
    const std::string_view path = resolved.View();
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    const bool read = path.ends_with(".png")   ? ReadPngImageSize(resolved, imageWidth, imageHeight)
                      : path.ends_with(".jpg") ? ReadJpegImageSize(resolved, imageWidth, imageHeight)
                                               : false;
    if (!read || imageWidth > GetMaxSize() || imageHeight > GetMaxSize())
        return kHeaderNone;
    // As the load step scales it.
    const TString location = ResolvePath(resolved, true);
    const float scale = Contains(location.View(), "~x05") ? 0.5f : Contains(location.View(), "~x2") ? 2.0f : 1.0f;
    const auto scaled = [scale](int32_t side) {
        return static_cast<int64_t>(static_cast<int32_t>(static_cast<float>(side) / scale));
    };
    alpha = path.ends_with(".png") && !Contains(options, "noalpha");
    return scaled(imageWidth) << 32 | scaled(imageHeight);
}

TString TSurfaceTexture::HeaderKey(TString& location) const
{
    const auto [base, options] = SplitOptions(mData->GetName().View());
    location = TString();
    // A pixel source's header is never read here: nothing to keep.
    if (base.empty() || Contains(options, "slow") || Contains(options, "simple"))
        return TString();
    // Every name of the file answers alike but for the option ReadHeaderSize looks at.
    const TString resolved = Resolve(ToText(base));
    const std::string_view file = SplitOptions(resolved.View()).first;
    location = ResolvePath(ToText(file), true);
    return ToText(file) + (Contains(options, "noalpha") ? "?noalpha" : "");
}

int64_t TSurfaceTexture::ReadAndKeepHeader(bool& alpha) const
{
    TString location;
    const TString key = HeaderKey(location);
    if (key.IsEmpty())
        return ReadHeaderSize(false, alpha);
    TFileStamp before;
    const bool stamped = StampLocation(location, before);
    const int64_t known = ReadHeaderSize(false, alpha);
    TFileStamp after;
    // Kept only from a file that did not change while it was read and cannot change unseen.
    if (stamped && StampLocation(location, after) && before == after && !IsRacyStamp(before)) {
        TKnownHeaders& headers = KnownHeaders();
        std::lock_guard<std::mutex> guard(headers.mLock);
        headers.mHeaders[key] = {known, alpha, std::move(after)};
    }
    return known;
}

bool TSurfaceTexture::KnownHeader(int64_t& known, bool& alpha) const
{
    TString location;
    const TString key = HeaderKey(location);
    if (key.IsEmpty())
        return false;
    TKnownHeader header;
    {
        TKnownHeaders& headers = KnownHeaders();
        std::lock_guard<std::mutex> guard(headers.mLock);
        const auto it = headers.mHeaders.find(key);
        if (it == headers.mHeaders.end())
            return false;
        header = it->second;
    }
    TFileStamp now;
    if (!StampLocation(location, now) || !(now == header.mStamp))
        return false;
    known = header.mSize;
    alpha = header.mAlpha;
    return true;
}

void TSurfaceTexture::KeepHeaderOfLoad() const
{
    int64_t known = 0;
    bool alpha = false;
    if (mHeaderSize.load(std::memory_order_acquire) == kHeaderUnread && !KnownHeader(known, alpha))
        ReadAndKeepHeader(alpha);
}

bool TSurfaceTexture::HeaderSize(int32_t& width, int32_t& height)
{
    int64_t known = mHeaderSize.load(std::memory_order_acquire);
    if (known == kHeaderUnread) {
        bool alpha = false;
        if (!KnownHeader(known, alpha))
            known = ReadAndKeepHeader(alpha);
        mHeaderAlpha.store(alpha, std::memory_order_relaxed);
        mHeaderSize.store(known, std::memory_order_release);
    }
    if (known < 0)
        return false;
    width = static_cast<int32_t>(known >> 32);
    height = static_cast<int32_t>(known & 0xFFFFFFFF);
    return true;
}

bool TSurfaceTexture::SizeBeforeLoad(int32_t& width, int32_t& height)
{
    if (GetLoadState() != kAssetNotLoaded)
        return false;
    bool alpha = false;
    const int64_t known = ReadHeaderSize(true, alpha);
    if (known < 0)
        return false;
    width = static_cast<int32_t>(known >> 32);
    height = static_cast<int32_t>(known & 0xFFFFFFFF);
    return true;
}

bool TSurfaceTexture::HeaderAlpha()
{
    int32_t width = 0;
    int32_t height = 0;
    return HeaderSize(width, height) && mHeaderAlpha.load(std::memory_order_relaxed);
}

bool TSurfaceTexture::IsBackgroundLoad() const
{
    return Contains(SplitOptions(mData->GetName().View()).second, "proxyload");
}

void TSurfaceTexture::ComputeSubRect()
{
    TTextureData& data = *mData;
    const int32_t surfaceWidth = data.GetSurfaceWidth();
    const int32_t surfaceHeight = data.GetSurfaceHeight();
    if (surfaceWidth <= 0 || surfaceHeight <= 0)
        return;
    // A scaled image draws its whole surface at the logical size.
    const float width = static_cast<float>(data.GetWidth()) * data.GetScale() / static_cast<float>(surfaceWidth);
    const float height = static_cast<float>(data.GetHeight()) * data.GetScale() / static_cast<float>(surfaceHeight);
    const bool whole = width == 1.0f && height == 1.0f;
    data.SetFlag(TTextureData::kSubRect, !whole);
    data.SetSubRect(0.0f, 0.0f, whole ? 1.0f : width, whole ? 1.0f : height);
}

void TSurfaceTexture::OnLoaded()
{
}

} // namespace LF50
