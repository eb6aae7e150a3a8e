// TEffectMessageCodec: the one entry point through which effects reach model-file effect
// messages. The model code owns the message classes; it installs a codec that writes an effect
// chain into a message and reads one back. The number mappings of the fields live here, beside
// the effects, so that both directions agree.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"

namespace LF50 {

class TEffect;

namespace P3d {
class Effect;
} // namespace P3d

class TEffectMessageCodec {
public:
    virtual ~TEffectMessageCodec() = default;
    // Writes the effect's parts (by its class) and its next passes; false on failure.
    virtual bool Write(const TEffect& effect, P3d::Effect& message) = 0;
    // Reads the effect's parts; textures are found beside the container asset's name.
    virtual bool Read(TEffect& effect, const TString& containerName, const P3d::Effect& message) = 0;
};

// Installs the codec (not owned; null removes it).
void SetEffectMessageCodec(TEffectMessageCodec* codec);
TEffectMessageCodec* GetEffectMessageCodec();

// Message numbers of the basic and 3D parts. A number outside the table reads as -1 (a filter
// that sends nothing, clamp addressing, no lighting model) and an engine value outside it
// writes as 1.
namespace EffectMessageNumbers {
int32_t FilterToMessage(int32_t filter);
int32_t FilterFromMessage(int32_t number);
int32_t AddressToMessage(int32_t address);
int32_t AddressFromMessage(int32_t number);
int32_t LightingModelToMessage(int32_t model);
int32_t LightingModelFromMessage(int32_t number);
} // namespace EffectMessageNumbers

} // namespace LF50
