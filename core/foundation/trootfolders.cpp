// Root folders from the machine's base folders (platform/win32_knownfolders) and the settings.
#include "core/foundation/trootfolders.h"

#include <cstring>
#include <string>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_knownfolders.h"

namespace LF50 {

namespace {

// base + "/" + publisher + "/" + gameName, created with its parents; empty without a base.
TString ApplicationFolder(const std::string& base, const TString& publisher, const TString& gameName)
{
    if (base.empty())
        return TString();
    const TString folder = TString(base.c_str()) + "/" + publisher + "/" + gameName;
    CreateFolderTree(folder.CStr());
    return folder;
}

// A user folder that is made when missing, as the system's own folder queries do.
TString UserFolder(const std::string& path)
{
    if (path.empty())
        return TString();
    CreateFolderTree(path.c_str());
    return TString(path.c_str());
}

// A setting that becomes one folder of a path: with a separator or ".." it would move the user
// folder (and the log in it) elsewhere, so such a value is logged and the fallback used.
TString FolderNameSetting(const char* key, const TString& fallback)
{
    const TString value = GetConfigValue(key, "");
    if (value.IsEmpty())
        return fallback;
    const char* text = value.CStr();
    if (std::strpbrk(text, "/\\") == nullptr && std::strstr(text, "..") == nullptr && std::strcmp(text, ".") != 0)
        return value;
    LogLine(TString::Format("[FindRootFolders] Ignored the %s setting \"%s\": a folder name holds no separator or \"..\"",
                            key, value));
    return fallback;
}

} // namespace

TFileFolders ComputeRootFolders(const TString& publisher, const TString& gameName)
{
    TFileFolders folders;
    folders.mUser = ApplicationFolder(GetUserDataFolderPath(), publisher, gameName);
    folders.mCommon = ApplicationFolder(GetCommonDataFolderPath(), publisher, gameName);
    folders.mDesktop = UserFolder(GetDesktopFolderPath());
    // A flavour without a documents root neither asks for the folder nor creates it.
    if (TFlavour::Current().HasDocumentsRoot()) {
        const TString documents = UserFolder(GetDocumentsFolderPath());
        if (documents.IsSet())
            folders.mDocuments = documents + "/" + gameName;
    }
    folders.mTemp = TString(GetTempFolderPath().c_str());
    return folders;
}

TFileFolders FindRootFolders()
{
    return ComputeRootFolders(FolderNameSetting(SettingKeys::kPublisher, WISP_PUBLISHER_NAME),
                              FolderNameSetting(SettingKeys::kGameName, TString()));
}

} // namespace LF50
