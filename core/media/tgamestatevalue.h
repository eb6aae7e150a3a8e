// TGameStateValue: one value of a metrics row, sampled from the metrics store when the row is
// written: a fixed text, the last value of a game-state key, or a stopwatch in seconds.
#pragma once

#include "core/foundation/tstring.h"
#include "core/media/tmetricsstore.h"

namespace LF50 {

class TGameStateValue {
public:
    virtual ~TGameStateValue() = default;
    virtual TString GetValue(const TMetricsStore& store) const = 0;
};

// "add-value": the text itself.
class TConstValue : public TGameStateValue {
public:
    explicit TConstValue(TString text) : mText(std::move(text)) { }
    TString GetValue(const TMetricsStore& /*store*/) const override { return mText; }

private:
    TString mText;
};

// "add-state": the store's last value of the key.
class TStatusValue : public TGameStateValue {
public:
    explicit TStatusValue(TString key) : mKey(std::move(key)) { }
    TString GetValue(const TMetricsStore& store) const override { return store.GetStoredValue(mKey); }

private:
    TString mKey;
};

// "add-timer": the stopwatch in whole seconds.
class TElapsedTimeValue : public TGameStateValue {
public:
    explicit TElapsedTimeValue(TString timer) : mTimer(std::move(timer)) { }
    TString GetValue(const TMetricsStore& store) const override
    {
        return TString::Printf("%d", store.GetTimerMs(mTimer) / 1000);
    }

private:
    TString mTimer;
};

} // namespace LF50
