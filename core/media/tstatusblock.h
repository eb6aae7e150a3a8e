// TStatusBlock: a named row of metrics values, filled by the block commands of the game state.
#pragma once

#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/media/tgamestatevalue.h"

namespace LF50 {

class TStatusBlock {
public:
    explicit TStatusBlock(TString name = TString()) : mName(std::move(name)) { }

    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }
    void AddValue(std::shared_ptr<TGameStateValue> value) { mValues.push_back(std::move(value)); }
    // The values sampled now, in order.
    std::vector<TString> CollectValues(const TMetricsStore& store) const
    {
        std::vector<TString> texts;
        texts.reserve(mValues.size());
        for (const auto& value : mValues)
            texts.push_back(value->GetValue(store));
        return texts;
    }

private:
    TString mName;
    std::vector<std::shared_ptr<TGameStateValue>> mValues;
};

} // namespace LF50
