// The file-copying content commands.
#include "game/tools/contentcopies.h"

#include <cstdio>

#include "core/foundation/tlog.h"
#include "game/core/luavariables.h"
#include "game/tools/file.h"
#include "game/tools/folderscan.h"
#include "game/tools/generatoroutput.h"
#include "game/tools/itemscripts.h"
#include "platform/win32/win32_file.h"

using namespace LF50;

namespace {

// Copies hidden-object pictures and string tables from the script folders to places of their own.
// For pictures, a folder scan hands each Lua file to CollectItemImages, which works out every
// item's picture path and writes it under the first free name. For texts, a fixed list of folders
// goes through CreateSceneStrings, which copies a table once and then writes a loader for it.
// Names taken from scripts are checked before they become part of a path, and both commands ask
// for permission before they start.
constexpr size_t kNoPart = std::string::npos;

// Only the letters A to Z change; other bytes, such as those of UTF-8 letters, stay as they are.
std::string LowerPath(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A name from a script that could leave its folder: ".." anywhere, a root or a drive.
bool IsUnsafeName(const std::string& name)
{
    return name.find("..") != kNoPart || name.starts_with('/') || name.starts_with('\\') || name.find(':') != kNoPart;
}

// Makes a single level, so callers create the parent first. A folder that is already there is left
// alone.
void MakeFolder(const std::string& path)
{
    if (!IsDirectory(path.c_str()))
        CreateOneFolder(path.c_str());
}

// The first target in folder for name that does not exist: name.png, then name_01.png, ...
std::string FreeImageTarget(const std::string& folder, const std::string& name)
{
    std::string target = folder + name + ".png";
    // A folder of that name counts as taken too. Numbers are padded to two digits and simply grow
    // wider after _99, to _100.
    for (int number = 1; File::Exists(target.c_str()) || IsDirectory(target.c_str()); ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02d", number);
        target = folder + name + suffix + ".png";
    }
    return target;
}

// Copies source to target unless target exists; false when nothing was copied.
bool CopyIfAbsent(const std::string& source, const std::string& target)
{
    if (!File::Exists(source.c_str()))
        return false;
    if (!IsGeneratorPathInside("CreateTexts", source) || !IsGeneratorPathInside("CreateTexts", target))
        return false;
    const std::string bytes = ReadWholeFile(source);
    // The "x" in the mode makes the open fail when the target exists, so testing and creating are
    // one step and an existing text is never overwritten.
    FILE* output = OpenFileStream(target.c_str(), "wbx");
    if (output == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
    // Closing writes out what is still buffered and can fail on a full disk, so its result counts
    // as well. It stands first in the condition so that the stream is closed even after a short
    // write.
    written = std::fclose(output) == 0 && written;
    // A partial target left behind would count as present on the next run and block the proper
    // copy.
    if (!written)
        std::remove(target.c_str());
    return written;
}

} // namespace

void CollectItemImages(const std::string& scriptPath)
{
    if (!IsItemScriptPath(scriptPath))
        return;
    const std::string text = ReadWholeFile(scriptPath);
    if (text.empty())
        return;
    const std::string scene = ItemScriptScene(text);
    // The scene becomes a folder name below, so a bad one drops the whole script. An empty scene
    // passes, and its pictures go straight into "ispy_items/".
    if (IsUnsafeName(scene)) {
        LogLine(TString::Format("[CreateImages] The scene \"%s\" of %s is skipped: its name leaves its folder.",
                                TString::FromView(scene), TString::FromView(scriptPath)));
        return;
    }
    const size_t slash = scriptPath.find_last_of("/\\");
    // Keeps the final slash; a path without one gives an empty folder.
    const std::string scriptFolder = slash == kNoPart ? std::string() : scriptPath.substr(0, slash + 1);
    ForEachScriptItem(text, [&](const TScriptItem& item) {
        if (item.mName.starts_with("it_for") || item.mName.starts_with("for_"))
            return false;
        if (IsUnsafeName(item.mName) || IsUnsafeName(item.mImage)) {
            LogLine(TString::Format("[CreateImages] The item \"%s\" (image \"%s\") is skipped: its name leaves its folder.",
                                    TString::FromView(item.mName), TString::FromView(item.mImage)));
            return false;
        }
        // The picture's path mirrors the script's. For image "Key" and a script in
        // "assets/scripts/levels/level1/" this builds "assets/scripts/levels/level1/ispy/Key",
        // adds ".png", and swaps "scripts/" for "images/", ending as
        // "assets/images/levels/level1/ispy/key.png".
        std::string source = scriptFolder + "ispy/" + item.mImage;
        if (source.find(".png") == kNoPart)
            source += ".png";
        if (const size_t scripts = source.find("scripts/"); scripts != kNoPart)
            source.replace(scripts, 8, "images/");
        source = LowerPath(source);
        std::string folder = "ispy_items/";
        MakeFolder(folder);
        if (!scene.empty()) {
            folder += LowerPath(scene) + "/";
            MakeFolder(folder);
        }
        if (!File::Exists(source.c_str()))
            return false;
        // A picture linked to a file outside the assets is not the game's to copy.
        if (!IsGeneratorPathInside("CreateImages", source))
            return false;
        // Items with the same name in a scene get numbered files instead of replacing each other.
        // Pictures from an earlier run also count as taken, so running the command again adds
        // copies.
        const std::string target = FreeImageTarget(folder, LowerPath(item.mName));
        WriteGeneratedFile("CreateImages", target, ReadWholeFile(source));
        return false;
    });
}

void CreateSceneStrings(const std::string& folder, int number)
{
    const std::string source = folder + "strings.xml";
    std::string level;
    // A number is combined with the kind of folder: 3 gives "scene3" under "levels/scenes" and
    // "level3" under "levels/level". Another folder leaves the name empty, and nothing is written.
    if (number >= 0) {
        if (folder.find("levels/scenes") != kNoPart)
            level = "scene" + std::to_string(number);
        else if (folder.find("levels/level") != kNoPart)
            level = "level" + std::to_string(number);
    } else {
        level = folder;
        // Removes the first occurrence of each part, in this order:
        // "assets/scripts/levels/final_ce/" shrinks to "levels/final_ce/", "final_ce/" and at last
        // "final_ce".
        for (const char* part : {"assets/scripts/", "levels/", "/"}) {
            if (const size_t at = level.find(part); at != kNoPart)
                level.erase(at, std::char_traits<char>::length(part));
        }
    }
    if (level.empty() || !IsDirectory(folder.c_str()))
        return;
    const std::string target = "assets/texts/" + level + ".xml";
    if (File::Exists(source.c_str())) {
        MakeFolder("assets/texts");
        // The result is not needed: a target that was already there serves as well as a new copy,
        // and the existence test below decides about the loader.
        CopyIfAbsent(source, target);
    }
    // The loader only points at a texts file that is there.
    if (!File::Exists(target.c_str()))
        return;
    WriteGeneratedFile("CreateTexts", folder + "_info.txt",
                       "LoadStringTable(\"" + std::string(EscapeLuaString(TString::FromView(target)).View()) + "\");");
}

void WalkLevelFolders()
{
    // Folders missing from the numbered range cost nothing, since CreateSceneStrings returns when
    // the folder is not there.
    for (int number = 1; number <= 18; ++number)
        CreateSceneStrings("assets/scripts/levels/level" + std::to_string(number) + "/", number);
    for (int number = 1; number <= 18; ++number)
        CreateSceneStrings("assets/scripts/levels/scenes/level" + std::to_string(number) + "/", number);
    for (const char* folder : {"assets/scripts/levels/intro/", "assets/scripts/levels/final/",
                               "assets/scripts/levels/final_ce/", "assets/scripts/extras/"})
        CreateSceneStrings(folder, -1);
}

void RunCreateImages()
{
    if (!IsGeneratorAllowed("CreateImages"))
        return;
    TFolderScanner scanner;
    scanner.mRecurse = true;
    // The scan matches any name ending in "lua"; CollectItemImages itself drops the paths that are
    // not item scripts.
    scanner.mCallback = &CollectItemImages;
    ScanFolderForExtension(scanner, "assets/scripts/levels", "lua");
}

void RunCreateTexts()
{
    if (!IsGeneratorAllowed("CreateTexts"))
        return;
    WalkLevelFolders();
}
