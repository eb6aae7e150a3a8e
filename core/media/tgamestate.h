// TGameState: the game-state values and their handlers; TMetricsGameStateHandler: the play
// metrics handler.
// Placeholder until play metrics are built: the singleton and the handler list exist, but no
// handler acts on anything; the log says so when the singleton is made.
#pragma once

#include <memory>
#include <vector>

#include "core/foundation/tlog.h"

namespace LF50 {

class TMetricsGameStateHandler {};

class TGameState {
public:
    // The singleton, made on first use; it lives until the program ends.
    static TGameState* Get()
    {
        static TGameState* instance = [] {
            LogLine("[TGameState] Not built yet: play metrics are not recorded.");
            return new TGameState();
        }();
        return instance;
    }
    void AddHandler(std::unique_ptr<TMetricsGameStateHandler> handler) { mHandlers.push_back(std::move(handler)); }
    size_t HandlerCount() const { return mHandlers.size(); }

private:
    TGameState() = default;
    std::vector<std::unique_ptr<TMetricsGameStateHandler>> mHandlers;
};

} // namespace LF50
