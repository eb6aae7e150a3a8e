// TModelEffectCodec: the model code's side of the effects' message entry point. It chooses the
// class of each pass from the parts an effect message holds, reads the passes and writes them
// back. The engine core installs one for the process when it starts.
#pragma once

#include <memory>

#include "core/render/teffectmessagecodec.h"

namespace LF50 {

class TModelEffectCodec final : public TEffectMessageCodec {
public:
    // By the first part present: inking, toon, 3D, 2D; basic alone is refused with a log line;
    // abstract alone makes a plain pass; nothing makes nothing. The pass then reads the message
    // and its next passes.
    std::shared_ptr<TEffect> Create(const TString& containerName, const LfProtoBuf::Effect& message) override;
    bool Write(const TEffect& effect, LfProtoBuf::Effect& message) override;
    bool Read(TEffect& effect, const TString& containerName, const LfProtoBuf::Effect& message) override;
};

// Makes the process's codec the effects' entry point (it lives until the process ends).
void InstallModelEffectCodec();

} // namespace LF50
