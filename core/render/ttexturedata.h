// TTextureData: the device side of a texture, made by the view; TDx9TextureData: its Direct3D 9
// form.
// Placeholder until texture device data is built: the objects hold no device texture.
#pragma once

namespace LF50 {

class TTextureData {
public:
    virtual ~TTextureData() = default;
};

class TDx9TextureData : public TTextureData {};

} // namespace LF50
