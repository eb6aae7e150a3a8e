// TFlavour: which of the two programs built from this tree runs in the process, the game or its
// screen saver, and the values in which they differ. Each program's main installs its flavour
// once, before any engine object exists; the engine and the game read it only through the named
// queries below. The larger forks (display and shell policy) are interfaces in core/app that the
// saver's start-up installs beside its flavour.
#pragma once

#include <cstddef>
#include <span>

namespace LF50 {

enum class EFlavour {
    kGame,
    kScreenSaver,
};

class TFlavour {
public:
    // The two flavours; their values never change.
    static const TFlavour& Game();
    static const TFlavour& ScreenSaver();

    // Makes flavour the process's flavour. Only the first call counts: a later one is refused
    // with a log line and answers false, so nothing can change the program's nature while its
    // objects exist.
    static bool Install(const TFlavour& flavour);
    // The installed flavour; the game's while no main has installed one (tools, most tests).
    static const TFlavour& Current();

    bool IsScreenSaver() const { return mKind == EFlavour::kScreenSaver; }
    // "game" or "screen saver", for log lines.
    const char* GetName() const { return mName; }
    // The string-table label of the main window's title.
    const char* GetTitleLabel() const { return mTitleLabel; }
    // "::" names resolve only to readable files, even when the caller does not ask for an
    // existing file (the saver never makes files beside the program).
    bool ProgramNamesMustBeReadable() const { return mProgramNamesMustBeReadable; }
    // "documents:" is a root folder; without it such a name is a plain asset name.
    bool HasDocumentsRoot() const { return mHasDocumentsRoot; }
    // The game's window types and Lua functions that this program does not register.
    bool LeavesOutWindowType(const char* name) const;
    bool LeavesOutLuaFunction(const char* name) const;
    // Game windows: the saver's window base carries only a colour (no fade, own clock, record or
    // "serializable"), its fading windows carry their own fades, its dialogs run every hook as Lua
    // text and let clicks through on "blend", and unnamed dialogs, effects and items get a name.
    bool HasColourOnlyWindowBase() const;
    bool HasPlainDialogs() const;
    // The name a window described without one takes ("noname"); empty where it keeps none.
    const char* GetUnnamedWindowName() const;

    // Text, fonts and small widget windows.
    // The "font" table's outline entries are the text's default outline, to which "/outline"
    // returns; without it a text starts unoutlined and "/outline" clears the outline.
    bool TextKeepsDefaultOutline() const;
    // "autoHeight" fits the window to its text once, at initialisation; otherwise it is a layout
    // flag that fits again after every label and line-spacing change.
    bool TextFitsAutoHeightOnce() const;
    // Each font face reads its file through a stream of its own; otherwise the faces of one file
    // share one counted file record.
    bool FontFileOpenPerFace() const;
    // Space ends a playing movie as its end would.
    bool MovieSpaceFinishes() const;
    // The custom cursor draws its position marker while the edit-mode flag is on.
    bool CursorShowsEditMarker() const;
    // The flash light reads its description after its children exist.
    bool FlashLightReadsKeysAfterChildren() const;
    // The name that effect emitters and fetch windows read again after their set-up, null when
    // they keep the one their description gave.
    const char* WidgetNameDefault() const;
    // Children of a scene window that its scene-name listing leaves out.
    bool LeavesOutOfSceneNames(const char* name) const;

    // Model lookups, player profiles and sound-controller capacities.
    // A model whose file still loads is answered by a stand-in that finds it later (else empty).
    bool ModelLookupGivesStandIns() const;
    // The profile functions read the global "curuser" at every call instead of the store's
    // current player; the custom-cursor switch then falls back to the global entry.
    bool ProfilesFollowCurUser() const;
    // DeleteUser removes and reselects without the range checks and the sound-settings copy.
    bool DeleteUserWithoutChecks() const;
    // A full-screen change calls the scripts' "OnFullScreenToggle".
    bool CallsFullScreenToggleHook() const;
    // The sound controller's lists: scene ambients, music entries, scene music names (0: no cap).
    size_t SceneAmbientCapacity() const;
    size_t MusicEntryCapacity() const;
    size_t SceneMusicNameCapacity() const;

    // The saver's game functions.
    // A dialog keeps item-state records only while it is hidden, whether or not its content is
    // loaded; otherwise only while its content is not loaded.
    bool RecordsItemStatesWhileHidden() const;

    // Save records and colours of the mesh grids.
    // Node and cell grid records carry float colours, quantised to bytes on load, and a count
    // that must match the grid's nodes or cells.
    bool GridRecordsKeepFloatColours() const;
    // A fill pass counts a node by its alpha less the step as it is, below 0 too; otherwise by
    // the lowered alpha, which stops at 0.
    bool FillCountsUnclampedStep() const;
    // The physics field reads "preUpdateCallback" and its Lua table offers "ToggleDebugDraw" and
    // "ShowDebugDraw".
    bool FieldHasPreUpdateAndDebugDraw() const;

    // Animation actions.
    // The saver's action revision: own fields before the base record, start position, rectangle
    // and owner name in it, factory keys by class text only, starts captured from items alone,
    // no pause classes, skip marks, exact name search and one-slot removal by target.
    bool HasSaverAniRevision() const;
    // The most actions an action list holds and steps an action keeps (0: no limit).
    size_t AniListCapacity() const;
    size_t ActionStepCapacity() const;

private:
    EFlavour mKind;
    const char* mName;
    const char* mTitleLabel;
    bool mProgramNamesMustBeReadable;
    bool mHasDocumentsRoot;
    std::span<const char* const> mLeftOutWindowTypes;
    std::span<const char* const> mLeftOutLuaFunctions;

    constexpr TFlavour(EFlavour kind, const char* name, const char* titleLabel, bool programNamesMustBeReadable,
                       bool hasDocumentsRoot, std::span<const char* const> leftOutWindowTypes,
                       std::span<const char* const> leftOutLuaFunctions)
        : mKind(kind), mName(name), mTitleLabel(titleLabel), mProgramNamesMustBeReadable(programNamesMustBeReadable),
          mHasDocumentsRoot(hasDocumentsRoot), mLeftOutWindowTypes(leftOutWindowTypes),
          mLeftOutLuaFunctions(leftOutLuaFunctions)
    {
    }
};

// Tests run both flavours in one process: between two engine lifetimes they put a flavour in
// place (null: none installed, so the next Install counts again).
void SetFlavourForTesting(const TFlavour* flavour);

} // namespace LF50
