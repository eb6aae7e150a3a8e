// The scene hierarchy table: which trigger item of which scene leads to which other scene, with
// its cursor and whether the way is open, read from the live window tree and written as the Lua
// table ScenesHierarchy for the scenes' switch triggers and the disabled-use generator.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/gui/twindowspider.h"

class ScenesHierarchyGenerator {
public:
    // "{ 'item', 'target', 'cursor', Way_Unlocked }" texts of one scene, in walk order.
    using TEntries = std::vector<std::string>;
    // Scene name to its entries, byte order; only scenes with entries.
    using TSceneMap = std::map<std::string, TEntries>;

    // Collects the entries of one scene's items: a window's children first, and a window whose
    // children gave entries is not examined itself; scenes inside the scene are left to their
    // own scan.
    class GenerateSceneHintTableSpider : public LF50::TWindowSpider {
    public:
        explicit GenerateSceneHintTableSpider(TEntries& entries) : mEntries(entries) { }
        bool Visit(LF50::TWindow* child) override;

    private:
        TEntries& mEntries;
        const std::string mKeyword = "Switch_SceneTo(";
        const std::string mKeywordEx = "Switch_SceneToEx(";
    };

    // The whole command: scans every scene below the game window (loading the images of a scene
    // that needs them, and unloading those it loaded), then writes the table to
    // "assets/scripts/hud/hint_table_CE.lua" once the player completed the first edition
    // ("SECompleted"), else to "assets/scripts/hud/hint_table_SE.lua".
    void Generate();
    // Scans the scenes below root into the map.
    void CollectScenes(LF50::TWindow* root);
    // The table's Lua text, CR LF line ends.
    static std::string FormatTable(const TSceneMap& scenes);

private:
    // Scans one scene window.
    void ScanScene(LF50::TWindow* scene);

    TSceneMap mScenes;
};
