// TEffectMessageCodec: the one entry point through which effects reach model-file effect
// messages. The model code owns the message classes; it installs a codec that writes an effect
// chain into a message and reads one back. The number mappings of the fields live here, beside
// the effects, so that both directions agree.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tstring.h"

namespace LfProtoBuf {
class Effect;
} // namespace LfProtoBuf

namespace LF50 {

class TEffect;

class TEffectMessageCodec {
public:
    virtual ~TEffectMessageCodec() = default;
    // The first pass of a new chain, of the class the message's parts choose; empty when they
    // choose none.
    virtual std::shared_ptr<TEffect> Create(const TString& containerName, const LfProtoBuf::Effect& message) = 0;
    // Writes the effect's parts (by its class) and its next passes; false on failure.
    virtual bool Write(const TEffect& effect, LfProtoBuf::Effect& message) = 0;
    // Reads the effect's parts; textures are found beside the container asset's name.
    virtual bool Read(TEffect& effect, const TString& containerName, const LfProtoBuf::Effect& message) = 0;
};

// Installs the codec (not owned; null removes it).
void SetEffectMessageCodec(TEffectMessageCodec* codec);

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
// Blend modes 0-4 are numbers 2-6; the opaque modes have no number and write as 1.
int32_t BlendModeToMessage(int32_t mode);
int32_t BlendModeFromMessage(int32_t number);
// Cull modes 1-3 (none, clockwise, counter-clockwise) are numbers 2-4.
int32_t CullModeToMessage(int32_t mode);
int32_t CullModeFromMessage(int32_t number);
} // namespace EffectMessageNumbers

} // namespace LF50
