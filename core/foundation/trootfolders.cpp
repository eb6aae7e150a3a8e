// Root folders from the machine's base folders (platform/win32_knownfolders) and the settings.
#include "core/foundation/trootfolders.h"

#include <string>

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

} // namespace

TFileFolders ComputeRootFolders(const TString& publisher, const TString& gameName)
{
    TFileFolders folders;
    folders.mUser = ApplicationFolder(GetUserDataFolderPath(), publisher, gameName);
    folders.mCommon = ApplicationFolder(GetCommonDataFolderPath(), publisher, gameName);
    folders.mDesktop = UserFolder(GetDesktopFolderPath());
    const TString documents = UserFolder(GetDocumentsFolderPath());
    if (documents.IsSet())
        folders.mDocuments = documents + "/" + gameName;
    folders.mTemp = TString(GetTempFolderPath().c_str());
    return folders;
}

TFileFolders FindRootFolders()
{
    TString publisher = GetConfigValue(SettingKeys::kPublisher, "");
    if (publisher.IsEmpty())
        publisher = WISP_PUBLISHER_NAME;
    return ComputeRootFolders(publisher, GetConfigValue(SettingKeys::kGameName, ""));
}

} // namespace LF50
