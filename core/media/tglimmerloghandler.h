// TGlimmerlogHandler: the play-metrics handler the platform start-up installs; each finished
// block becomes one comma-separated row of the metrics file.
#pragma once

#include "core/media/tmetricsgamestatehandler.h"

namespace LF50 {

class TGlimmerlogHandler final : public TMetricsGameStateHandler {
public:
    ~TGlimmerlogHandler() override { Finish(); }

protected:
    void WriteRow(const TStatusBlock& block, TMetricsStore& store) override
    {
        store.AppendLine(block.GetName(), block.CollectValues(store));
    }
};

} // namespace LF50
