// The game's and the screen saver's flavours and the process's installed one.
#include "core/foundation/tflavour.h"

#include <atomic>
#include <cstring>

#include "core/foundation/tlog.h"
#include "core/foundation/tstring.h"

namespace LF50 {

namespace {

// The flavour keeps only a view of these lists, so they must live as long as the program.
constexpr const char* kSaverLeftOutWindowTypes[] = {"GameItem3D"};
constexpr const char* kSaverLeftOutLuaFunctions[] = {"GenerateISpyStrings", "LoadGuideIntoTable"};

// Read from the loader and sound threads too: the pointer is published once, before they start.
std::atomic<const TFlavour*> gInstalledFlavour{nullptr};

// Matches whole names, case included. The null test comes first because strcmp must not be given a
// null pointer; null simply counts as not listed.
bool ListHolds(std::span<const char* const> names, const char* name)
{
    if (name == nullptr)
        return false;
    for (const char* entry : names) {
        if (std::strcmp(entry, name) == 0)
            return true;
    }
    return false;
}

} // namespace

const TFlavour& TFlavour::Game()
{
    // The two empty lists mean that the game leaves out no window type and no Lua function.
    static const TFlavour flavour(EFlavour::kGame, "game", "windowtitleCE", false, true, {}, {});
    return flavour;
}

const TFlavour& TFlavour::ScreenSaver()
{
    // The two flags are, in order, that program names must be readable (true) and that there is a
    // documents root (false).
    static const TFlavour flavour(EFlavour::kScreenSaver, "screen saver", "windowtitleSE", true, false,
                                  kSaverLeftOutWindowTypes, kSaverLeftOutLuaFunctions);
    return flavour;
}

// Only the address is kept, so flavour must outlive every later use of Current.
bool TFlavour::Install(const TFlavour& flavour)
{
    const TFlavour* expected = nullptr;
    // The exchange succeeds only while the pointer is null, so of two competing calls exactly one
    // wins. On failure it writes the installed pointer into expected, which the log line below
    // relies on. The strong form is needed: a weak one may fail with expected still null.
    if (gInstalledFlavour.compare_exchange_strong(expected, &flavour, std::memory_order_acq_rel))
        return true;
    LogLine(TString::Format("[TFlavour::Install] Refused the %s flavour: this program runs as the %s.",
                            flavour.GetName(), expected->GetName()));
    return false;
}

// The fallback to the game is not stored, so asking early doesn't use up the one Install. A value
// read before Install may therefore differ from one read after it.
const TFlavour& TFlavour::Current()
{
    const TFlavour* installed = gInstalledFlavour.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : Game();
}

bool TFlavour::LeavesOutWindowType(const char* name) const
{
    return ListHolds(mLeftOutWindowTypes, name);
}

bool TFlavour::LeavesOutLuaFunction(const char* name) const
{
    return ListHolds(mLeftOutLuaFunctions, name);
}

// Game windows: the saver's colour-only base, its plain dialogs and its default window name.
bool TFlavour::HasColourOnlyWindowBase() const
{
    return IsScreenSaver();
}

bool TFlavour::HasPlainDialogs() const
{
    return IsScreenSaver();
}

// Unlike WidgetNameDefault, this never gives null, so the result can be used as text directly.
const char* TFlavour::GetUnnamedWindowName() const
{
    return IsScreenSaver() ? "noname" : "";
}

// Model lookups, player profiles and sound-controller capacities.
bool TFlavour::ModelLookupGivesStandIns() const
{
    return mKind == EFlavour::kGame;
}

bool TFlavour::ProfilesFollowCurUser() const
{
    return mKind == EFlavour::kScreenSaver;
}

bool TFlavour::DeleteUserWithoutChecks() const
{
    return mKind == EFlavour::kScreenSaver;
}

bool TFlavour::CallsFullScreenToggleHook() const
{
    return mKind == EFlavour::kGame;
}

// Here 0 stands for no limit, so a caller must test for it before comparing a list's size with it.
size_t TFlavour::SceneAmbientCapacity() const
{
    return mKind == EFlavour::kScreenSaver ? 96 : 0;
}

// The same for both flavours, unlike the capacities on either side.
size_t TFlavour::MusicEntryCapacity() const
{
    return 48;
}

size_t TFlavour::SceneMusicNameCapacity() const
{
    return mKind == EFlavour::kScreenSaver ? 96 : 0;
}

// Overwrites whatever is installed, without the first-call rule of Install. Null makes Current
// answer with the game again.
void SetFlavourForTesting(const TFlavour* flavour)
{
    gInstalledFlavour.store(flavour, std::memory_order_release);
}

// Text, fonts and small widget windows.
namespace {

// The lists differ only in "hint_item", which the saver leaves out and the game keeps.
constexpr const char* kGameSceneNameExclusions[] = {"LockLayer", "WindowLayer"};
constexpr const char* kSaverSceneNameExclusions[] = {"LockLayer", "hint_item", "WindowLayer"};

} // namespace

bool TFlavour::TextKeepsDefaultOutline() const
{
    return mKind == EFlavour::kGame;
}

bool TFlavour::TextFitsAutoHeightOnce() const
{
    return mKind == EFlavour::kScreenSaver;
}

bool TFlavour::FontFileOpenPerFace() const
{
    return mKind == EFlavour::kScreenSaver;
}

bool TFlavour::MovieSpaceFinishes() const
{
    return mKind == EFlavour::kScreenSaver;
}

bool TFlavour::CursorShowsEditMarker() const
{
    return mKind == EFlavour::kScreenSaver;
}

bool TFlavour::FlashLightReadsKeysAfterChildren() const
{
    return mKind == EFlavour::kScreenSaver;
}

// Null in the game is an answer of its own, not an empty name, so callers must test it before
// using it as text.
const char* TFlavour::WidgetNameDefault() const
{
    return mKind == EFlavour::kScreenSaver ? "noname" : nullptr;
}

bool TFlavour::LeavesOutOfSceneNames(const char* name) const
{
    if (mKind == EFlavour::kScreenSaver)
        return ListHolds(kSaverSceneNameExclusions, name);
    return ListHolds(kGameSceneNameExclusions, name);
}

// The saver's game functions.
bool TFlavour::RecordsItemStatesWhileHidden() const
{
    return mKind == EFlavour::kScreenSaver;
}

// Save records and colours of the mesh grids.
bool TFlavour::GridRecordsKeepFloatColours() const
{
    return mKind == EFlavour::kScreenSaver;
}

// For example, alpha 10 less a step of 30 counts as -20 in the saver and as 0 in the game.
bool TFlavour::FillCountsUnclampedStep() const
{
    return mKind == EFlavour::kScreenSaver;
}

bool TFlavour::FieldHasPreUpdateAndDebugDraw() const
{
    return mKind == EFlavour::kGame;
}

// Animation actions.
bool TFlavour::HasSaverAniRevision() const
{
    return mKind == EFlavour::kScreenSaver;
}

// In the saver 768 is the most actions a list holds; the game's 0 must not be read as a list that
// is already full.
size_t TFlavour::AniListCapacity() const
{
    return mKind == EFlavour::kScreenSaver ? 768 : 0;
}

size_t TFlavour::ActionStepCapacity() const
{
    return mKind == EFlavour::kScreenSaver ? 64 : 0;
}

} // namespace LF50
