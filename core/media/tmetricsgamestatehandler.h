// TMetricsGameStateHandler: the play-metrics handler of the game state.
// Placeholder until play metrics are built: it takes no value and records nothing, and the log
// says so when it is made.
#pragma once

#include "core/foundation/tlog.h"
#include "core/media/tgamestatehandler.h"

namespace LF50 {

class TMetricsGameStateHandler : public TGameStateHandler {
public:
    TMetricsGameStateHandler() { LogLine("[TMetricsGameStateHandler] Not built yet: play metrics are not recorded."); }
    bool OnSetState(const TString& /*key*/, const TString& /*value*/) override { return false; }
};

} // namespace LF50
