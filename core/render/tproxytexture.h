// TProxyTexture: an entry of a texture atlas, drawing from a rectangle of a page texture. The
// renderer binds the page, so entries of one page share a batch.
#pragma once

#include "core/render/ttexture.h"

namespace LF50 {

class TProxyTexture : public TTexture {
public:
    LF50_CLASS_PROTOCOL

    // The page texture the entry draws from.
    virtual std::shared_ptr<TTexture> GetPage() = 0;

protected:
    TProxyTexture() = default;
};

} // namespace LF50
