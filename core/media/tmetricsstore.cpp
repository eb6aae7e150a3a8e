// The metrics store: values, stopwatches, the play-time file and the metrics rows.
#include "core/media/tmetricsstore.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/foundation/telapsedtime.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/txmldocument.h"

namespace LF50 {

namespace {

// Holds the data behind the metrics rows and writes them to disk. SetDataDir and SetOutputFile may
// come in either order, as each rebuilds the metrics path from what the other left. Play time is
// the total read from the time file plus the time since construction, and WriteTimeFile saves that
// sum for the next run. Stopwatches share one signed number for both running and stopped.
// Destruction appends the computer specs as two last rows.
constexpr const char* kElapsedPrefix = "elapsed-time";
constexpr int32_t kElapsedPrefixLength = 12;
// The stopwatch name starts after the prefix and one separator character.
constexpr int32_t kTimerNameStart = kElapsedPrefixLength + 1;

bool HasElapsedPrefix(const TString& key)
{
    return key.View().substr(0, kElapsedPrefixLength) == kElapsedPrefix;
}

// "elapsed-time-level" names the stopwatch "level"; a key with nothing after the separator names
// the one with the empty name.
TString TimerName(const TString& key)
{
    return key.ByteLength() > kTimerNameStart ? key.Substr(kTimerNameStart) : TString();
}

bool HasParentStep(const std::filesystem::path& path)
{
    // Compares whole path components, so "a/../b" is caught while "a..b" passes.
    for (const auto& part : path)
        if (part == "..")
            return true;
    return false;
}

// True when path lies inside (or is) folder, both normalised.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    // With folder "/u", "/u/data" gives "data" and "/u" itself gives ".", both inside; "/v" gives
    // "../v" and is outside. An empty result means the two paths cannot be related. Only text is
    // compared, so neither path has to exist.
    return !relative.empty() && !HasParentStep(relative);
}

} // namespace

TString QuoteMetricsField(const TString& value)
{
    std::string field;
    for (const char c : value.View()) {
        field += c;
        if (c == '"')
            field += '"';
    }
    const std::string_view text = value.View();
    // Text that starts with a digit and has no comma goes out bare: 12 stays 12, while "3,5", "-4"
    // and empty text are put in quotes.
    const bool bare = !text.empty() && text[0] >= '0' && text[0] <= '9' && text.find(',') == std::string_view::npos;
    if (!bare)
        field = '"' + field + '"';
    return TString(field.data(), field.size());
}

TMetricsStore::TMetricsStore() : mCreationTime(GetElapsedTime())
{
}

TMetricsStore::~TMetricsStore()
{
    WriteComputerSpecs();
}

bool TMetricsStore::SetDataDir(const TString& dir)
{
    const std::filesystem::path user(GetFileFolders().mUser.CStr());
    const std::filesystem::path given(dir.CStr());
    if (user.empty() || dir.IsEmpty() || HasParentStep(given)) {
        LogLine(TString::Format("[TMetricsStore::SetDataDir] Refused data folder: %s", dir));
        return false;
    }
    // A relative folder is taken from the user folder; an absolute one must pass the inside check
    // below. A refusal leaves the earlier paths unchanged.
    const std::filesystem::path folder = given.is_absolute() ? given : user / given;
    if (!IsInside(folder, user)) {
        LogLine(TString::Format("[TMetricsStore::SetDataDir] Refused data folder: %s", dir));
        return false;
    }
    std::string text = folder.lexically_normal().string();
    // The file names appended below begin with a slash, so "stats/" must become "stats" first.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    mDataDir = TString(text.data(), text.size());
    mMetricsPath = mDataDir + mOutputName;
    mTimePath = mDataDir + "/time.dat";
    SetConfigValue(SettingKeys::kCollectSpecs, mDataDir);
    return true;
}

bool TMetricsStore::SetOutputFile(const TString& name)
{
    const TString user = GetFileFolders().mUser;
    if (name.IsEmpty() || HasParentStep(std::filesystem::path(name.CStr())) || (mDataDir.IsEmpty() && user.IsEmpty())) {
        LogLine(TString::Format("[TMetricsStore::SetOutputFile] Refused output file: %s", name));
        return false;
    }
    mOutputName = name.CharAt(0) == '/' ? name : "/" + name;
    // Without a data folder the file lands in the user folder, never at the root.
    mMetricsPath = (mDataDir.IsEmpty() ? user : mDataDir) + mOutputName;
    return true;
}

void TMetricsStore::ReadTimeFile()
{
    if (mTimePath.IsEmpty())
        return;
    std::FILE* file = std::fopen(mTimePath.CStr(), "rb");
    if (file == nullptr)
        return;
    unsigned char bytes[4];
    // The total is stored lowest byte first: bytes 60 EA 00 00 in hex read as 60000 ms. Widening
    // to unsigned before the shift keeps a high top byte from overflowing a signed int. A file
    // shorter than four bytes leaves the total unchanged.
    if (std::fread(bytes, 1, sizeof(bytes), file) == sizeof(bytes))
        mPreviousTotal =
            static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    std::fclose(file);
}

void TMetricsStore::WriteTimeFile() const
{
    if (mTimePath.IsEmpty())
        return;
    const auto total = static_cast<uint32_t>(GetTotalMs());
    const unsigned char bytes[4] = {static_cast<unsigned char>(total), static_cast<unsigned char>(total >> 8),
                                    static_cast<unsigned char>(total >> 16), static_cast<unsigned char>(total >> 24)};
    // A crash while writing must not lose the play time of earlier runs.
    const TString temporary = mTimePath + ".tmp";
    std::FILE* file = std::fopen(temporary.CStr(), "wb");
    if (file == nullptr)
        return;
    const bool written = std::fwrite(bytes, 1, sizeof(bytes), file) == sizeof(bytes);
    // Buffered bytes may only reach the disk on closing, so a failed close counts as a failed
    // write and the old file is kept.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed)
        std::filesystem::rename(temporary.CStr(), mTimePath.CStr(), error);
    if (!written || !closed || error)
        std::filesystem::remove(temporary.CStr(), error);
}

int32_t TMetricsStore::GetTotalMs() const
{
    // A previous total of 100000, creation at 2000 and a clock of 5000 give 103000. The sum is
    // unsigned because signed overflow would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(mPreviousTotal) + static_cast<uint32_t>(GetElapsedTime()) -
                                static_cast<uint32_t>(mCreationTime));
}

void TMetricsStore::SetValue(const TString& key, const TString& value)
{
    const int32_t now = GetElapsedTime();
    if (HasElapsedPrefix(key)) {
        mTimers[TimerName(key)] = value.ToInt();
        return;
    }
    // Zero or more means stopped with that many milliseconds; negative means running, and adding
    // the clock gives the reading. Started at 1000 the entry is -1000; "0" at 4000 leaves 3000;
    // started again at 10000 it is -7000, which reads 4000 at 11000. "restart" drops the time
    // gathered so far, and another non-"0" value leaves a running stopwatch alone.
    int32_t& timer = mTimers[key];
    if (value != "0") {
        if (value.View().substr(0, 7) == "restart")
            timer = -now;
        else if (timer >= 0)
            timer -= now;
    } else if (timer < 0) {
        timer += now;
    }
}

int32_t TMetricsStore::GetTimerMs(const TString& name) const
{
    const auto found = mTimers.find(name);
    const int32_t timer = found != mTimers.end() ? found->second : 0;
    return timer < 0 ? timer + GetElapsedTime() : timer;
}

TString TMetricsStore::GetElapsedText(const TString& key)
{
    const TString name = TimerName(key);
    // A first read enters the stopwatch stopped at 0; an existing one keeps its state. The text is
    // right-aligned to 12 characters.
    mTimers.try_emplace(name, 0);
    return TString::Printf("%12d", GetTimerMs(name));
}

TString TMetricsStore::GetStoredValue(const TString& key) const
{
    const auto found = mValues.find(key);
    return found != mValues.end() ? found->second : TString();
}

TString TMetricsStore::FormatTimestamp() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Supplies three columns, date, time and total play seconds, so its commas must stay outside
    // the quoting AppendLine gives to values.
    return TString::Printf("%02d.%02d.%04d,%02d:%02d:%02d,%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                           local.tm_hour, local.tm_min, local.tm_sec, GetTotalMs() / 1000);
}

void TMetricsStore::AppendLine(const TString& name, const std::vector<TString>& values) const
{
    if (mMetricsPath.IsEmpty())
        return;
    TString row = name + "," + FormatTimestamp();
    for (const TString& value : values)
        row += "," + QuoteMetricsField(value);
    row += "\r\n";
    // Binary append keeps the earlier rows and writes the line ending unchanged. The file is
    // opened for one row at a time, so each row is handed over on closing.
    std::FILE* file = std::fopen(mMetricsPath.CStr(), "ab");
    if (file == nullptr)
        return;
    std::fwrite(row.CStr(), 1, static_cast<size_t>(row.ByteLength()), file);
    std::fclose(file);
}

void TMetricsStore::WriteComputerSpecs()
{
    SetConfigValue(SettingKeys::kGetSpecs, mDataDir);
    const TString specs = GetConfigValue(SettingKeys::kSpecs, TString());
    if (specs.IsEmpty())
        return;
    TXmlDocument document;
    if (!document.Parse(specs.CStr(), static_cast<size_t>(specs.ByteLength()), "specs") || document.Root() == nullptr)
        return;
    std::vector<TString> fields;
    std::vector<TString> values;
    for (const TiXmlElement* child = document.Root()->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Each child element adds one entry to both lists, so names and values line up by column.
        // A child whose first node is not text adds an empty value instead of being left out.
        fields.emplace_back(child->Value());
        const TiXmlNode* first = child->FirstChild();
        values.emplace_back(first != nullptr && first->ToText() != nullptr ? first->Value() : "");
    }
    AppendLine("ComputerSpecFields", fields);
    AppendLine("ComputerSpecs", values);
}

} // namespace LF50
