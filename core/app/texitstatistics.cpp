// Exit statistics over the file layer, the XML reader and the HTTP request object.
#include "core/app/texitstatistics.h"

#include <ctime>
#include <string>
#include <vector>

#include "core/foundation/tfile.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/txmldocument.h"
#include "core/media/tsimplehttp.h"
#include "core/foundation/tlog.h"

namespace LF50 {

namespace {

// Decides whether play metrics may leave the machine and posts them at shutdown. CheckPostMetrics
// combines the setting with the post-settings file and, at exit, requests that file anew before
// judging it again. PostExitStatistics then reads the metrics text, gathers the game's identity
// from the settings store and hands both to an HTTP request. It therefore has to run before the
// settings are cleared.
constexpr const char* kPostSettingsFile = "user:postsettings.xml";
constexpr const char* kMetricsFile = "user:metrics.txt";
constexpr int32_t kMetricsLimit = 65536;

// At most limit bytes of a file by logical name; empty when it cannot be read.
std::string ReadFileText(const TString& name, int32_t limit)
{
    std::unique_ptr<TFile> file = OpenFileNew(name, kFileRead);
    if (!file)
        return {};
    const int32_t size = FileDataSize(file.get());
    // A negative size counts as 0 and a large one is cut to the limit: with a limit of 65536, a
    // file of 100000 bytes gives a buffer of 65536.
    std::string text(static_cast<size_t>(size < 0 ? 0 : (size < limit ? size : limit)), '\0');
    const int32_t read = FileDataRead(file.get(), text.data(), static_cast<int32_t>(text.size()));
    // Drops the part of the buffer that was not filled; a failed read leaves empty text, which
    // PostExitStatistics treats as nothing to post.
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    return text;
}

int32_t Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Year, month and day become one decimal number whose order is date order: 7 March 2024 is
    // 124, 2 and 7 in the tm fields and gives 20240307.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// The metrics service; this build has none unless the settings name one.
TString Site()
{
    return GetConfigValue(SettingKeys::kSite, TString());
}

} // namespace

bool PostMetricsDisabled()
{
    if (!FileExists(kPostSettingsFile))
        return false;
    TXmlDocument document;
    if (!document.Load(kPostSettingsFile))
        return false;
    // A missing root, element or attribute ends in a null here, which leaves posting allowed. The
    // pointers lead into the document, so it must outlive them.
    const TiXmlElement* root = document.Root();
    const TiXmlElement* disable = root ? root->FirstChildElement("disablepostmetrics") : nullptr;
    const char* until = disable ? disable->Attribute("until") : nullptr;
    if (until == nullptr)
        return false;
    const int32_t date = TString(until).ToInt();
    if (date < 0)
        return true;
    // The date itself is no longer covered: 20240307 blocks posting through 6 March and allows it
    // on the 7th. Zero blocks nothing.
    return date > 0 && Today() < date;
}

bool CheckPostMetrics(bool atExit)
{
    if (!GetConfigBool(SettingKeys::kPostMetrics) || PostMetricsDisabled())
        return false;
    if (!atExit)
        return true;
    const TString param = GetConfigValue(
        SettingKeys::kPostSettingsParam, TString::Format("?game=%s", GetConfigValue(SettingKeys::kGameName, TString())));
    TSimpleHttp request;
    // The request names the same file that PostMetricsDisabled reads, hence the second check
    // below.
    request.SendRequest(TString::Format("http://%s/servlet/postSettings%s", Site(), param), kPostSettingsFile);
    return !PostMetricsDisabled();
}

void PostExitStatistics()
{
    if (!FileExists(kMetricsFile))
        return;
    const std::string data = ReadFileText(kMetricsFile, kMetricsLimit);
    if (data.empty())
        return;
    const TString game = GetConfigValue(SettingKeys::kCvGameHandle, TString());
    const TString version = GetConfigValue(SettingKeys::kVersion, TString());
    const TString variant = "windows";
    const TString portal = GetConfigValue(SettingKeys::kPortalName, TString());
    // The computer id stands in when the settings hold no separate metrics id.
    const TString guid = GetConfigValue(SettingKeys::kPostMetricsId, GetConfigValue(SettingKeys::kComputerId, TString()));
    TSimpleHttp request;
    request.SendRequest(TString::Format("http://%s/servlet/exitStats", Site()), TString());
    request.AddFormField("game", game);
    request.AddFormField("game_version", version);
    request.AddFormField("game_variant", variant);
    request.AddFormField("portalname", portal);
    request.AddFormField("guid", guid);
    request.AddFormField("game_data", TString(data.data(), data.size()));
    LogLine(TString::Format(
        "PostMetrics{ game = '%s', game_version = '%s', game_variant = '%s', portalname = '%s', guid = '%s' }", game,
        version, variant, portal, guid));
}

} // namespace LF50
