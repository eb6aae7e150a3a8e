// TMetricsStore: the storage side of play metrics. Keeps the last value of every game-state key
// the metrics handler saw, runs one stopwatch per key, adds up the play time of every run in
// "time.dat" and appends comma-separated rows to the metrics file. Both files live in the
// player's folder: a data folder or output name that would leave it is refused. Times are
// engine milliseconds (GetElapsedTime). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/foundation/tstring.h"

namespace LF50 {

class TMetricsStore {
public:
    TMetricsStore();
    // Appends the "ComputerSpecFields" and "ComputerSpecs" rows.
    ~TMetricsStore();
    TMetricsStore(const TMetricsStore&) = delete;
    TMetricsStore& operator=(const TMetricsStore&) = delete;

    // The data folder: relative to the user folder, or absolute inside it; no "..". False, with
    // a log line and nothing changed, when refused.
    bool SetDataDir(const TString& dir);
    // The metrics file name below the data folder (the user folder while none is set); a
    // leading "/" is added when missing. False, with a log line, for a name holding "..".
    bool SetOutputFile(const TString& name);
    // The previous total := the 4 bytes of the time file, when it opens.
    void ReadTimeFile();
    // Writes the total play time to the time file (through a temporary name).
    void WriteTimeFile() const;
    // Play time of every run so far, ms.
    int32_t GetTotalMs() const;
    // Play time of earlier runs, ms.
    int32_t GetPreviousTotalMs() const { return mPreviousTotal; }

    // Runs the key's stopwatch while the value is not "0"; "restart..." restarts it at 0.
    // A key "elapsed-time" + one separator + name sets that stopwatch, stopped, to the value.
    void SetValue(const TString& key, const TString& value);
    // The stopwatch named by the key from its 14th character, "%12d" ms.
    TString GetElapsedText(const TString& key);
    // The stopwatch of a name in ms (a running one counts up to now; 0 when absent).
    int32_t GetTimerMs(const TString& name) const;

    // The last value of the key; empty when none was set.
    TString GetStoredValue(const TString& key) const;
    void StoreValue(const TString& key, const TString& value) { mValues[key] = value; }

    // Local date, time and the total play seconds as three columns.
    TString FormatTimestamp() const;
    // Appends "name,timestamp,fields...\r\n"; dropped when the file does not open.
    void AppendLine(const TString& name, const std::vector<TString>& values) const;

    const TString& GetMetricsPath() const { return mMetricsPath; }
    const TString& GetTimePath() const { return mTimePath; }

private:
    void WriteComputerSpecs();

    std::map<TString, TString> mValues;
    // Negative: running (elapsed = now + count); else stopped at count.
    std::map<TString, int32_t> mTimers;
    int32_t mCreationTime = 0;
    int32_t mPreviousTotal = 0;
    TString mDataDir;
    TString mOutputName = "/metrics.txt";
    TString mMetricsPath;
    TString mTimePath;
};

// A value field of a metrics row: quotes doubled; enclosed in quotes unless it starts with a
// digit and holds no comma.
TString QuoteMetricsField(const TString& value);

} // namespace LF50
