// TAni: the base step, the target binding and the base save record.
#include "game/base/tani.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "core/foundation/tflavour.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tluatable.h"
#include "game/base/gamecontext.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"
#include "game/base/tserializeentity.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

namespace {

// Blocks of one size for every ani that fits; a few free ones kept for the next anis.
constexpr std::size_t kAniBlockBytes = 256;
// The kept blocks hold at most 32 x 256 = 8192 bytes; a block given back beyond that goes to the
// heap.
constexpr std::size_t kAniBlocksKept = 32;

// Never destroyed: anis of static owners go after the program's other statics.
class TAniBlocks {
public:
    // With the room reserved up front, the push_back in Give never has to allocate, which matters
    // because Give runs inside a noexcept operator delete.
    TAniBlocks() { mFree.reserve(kAniBlocksKept); }

    // Hands out the block given back last, or a new one from the heap when none is kept. The heap
    // is called after the lock is released.
    void* Take()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            if (!mFree.empty()) {
                void* block = mFree.back();
                mFree.pop_back();
#if defined(__SANITIZE_ADDRESS__)
                ASAN_UNPOISON_MEMORY_REGION(block, kAniBlockBytes);
#endif
                return block;
            }
        }
        return ::operator new(kAniBlockBytes);
    }

    void Give(void* block)
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            if (mFree.size() < kAniBlocksKept) {
                // A kept block stays out of bounds for the sanitizer until an ani takes it, so a
                // step of a freed ani is still reported.
#if defined(__SANITIZE_ADDRESS__)
                ASAN_POISON_MEMORY_REGION(block, kAniBlockBytes);
#endif
                mFree.push_back(block);
                return;
            }
        }
        ::operator delete(block);
    }

private:
    std::mutex mMutex;
    std::vector<void*> mFree;
};

TAniBlocks& AniBlocks()
{
    // Built on the first call, so an ani made while other statics are still being set up finds the
    // blocks ready.
    static auto* blocks = new TAniBlocks();
    return *blocks;
}

} // namespace

// Every pooled block has the full 256 bytes, whatever the class asked for, so a block freed by one
// class fits an ani of another. The sized operator delete has to use the same limit, or a larger
// heap block would enter the pool.
void* TAni::operator new(std::size_t size)
{
    return size <= kAniBlockBytes ? AniBlocks().Take() : ::operator new(size);
}

void* TAni::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void TAni::operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    // Only a constructor that threw comes here: the block's size is not known, so it is not kept.
    ::operator delete(pointer);
}

// The destructor is virtual, so size is that of the object's real class even when it is deleted
// through a TAni pointer, and the choice here matches the one operator new made.
void TAni::operator delete(void* pointer, std::size_t size) noexcept
{
    // A null must not reach Give, which would keep it and later hand it out as a block.
    if (pointer == nullptr)
        return;
    if (size <= kAniBlockBytes)
        AniBlocks().Give(pointer);
    else
        ::operator delete(pointer);
}

TWindow* GetAniRootWindow()
{
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr ? manager->GetScreen() : nullptr;
}

TWindow* FindAniTarget(const TString& name)
{
    TGameContext* game = GetGameContext();
    return game != nullptr ? game->FindItemWindow(name) : nullptr;
}

TAni::TAni() : mSaverRevision(TFlavour::Current().HasSaverAniRevision())
{
}

// The target, its alive handle and the two item pointers change together here; setting mTarget
// alone would leave the others describing the window before. At most one item pointer is set,
// since a window answers a single kind.
void TAni::BindTarget(TWindow* window)
{
    mTarget = window;
    // An empty weak_ptr counts as expired, so GetTarget answers null while nothing is bound.
    mTargetAlive = window != nullptr ? window->GetAliveHandle() : std::weak_ptr<const bool>();
    TWindowRGBA* rgba = window != nullptr ? AsWindowRGBA(window) : nullptr;
    const TWindowRGBA::TAniKind kind = rgba != nullptr ? rgba->GetAniKind() : TWindowRGBA::TAniKind::kWindow;
    mTargetSceneItem = kind == TWindowRGBA::TAniKind::kSceneItem ? rgba : nullptr;
    mTargetSplineItem = kind == TWindowRGBA::TAniKind::kSplineItem ? rgba : nullptr;
}

bool TAni::InitFromTable(TLuaTable& table)
{
    if (!table.GetBool("pausable", true))
        mPauseClass = kAniUnpausable;
    const TString target = table.GetString("target", TString());
    // A set name that finds no window binds null, and the base still answers true.
    if (target.IsSet())
        BindTarget(FindAniTarget(target));
    return true;
}

bool TAni::SetTarget(TWindow* window)
{
    BindTarget(window);
    return true;
}

// Duration, loop and stopped flag stay, which lets Process use this for the restart of a loop.
void TAni::Reset()
{
    mElapsed = 0.0f;
    mProgress = 0.0f;
}

bool TAni::Serialize(TBuffer& buffer)
{
    // The raw target pointer is followed below for names and parent, so a destroyed window has to
    // be dropped first.
    ForgetDeadTarget();
    buffer.WriteInt(kAniRecordVersion);
    buffer.WriteFloat(mElapsed);
    buffer.WriteFloat(mDuration);
    buffer.WriteFloat(mProgress);
    buffer.WriteBool(mLoop);
    buffer.WriteBool(mStopped);
    if (mSaverRevision) {
        buffer.WriteInt(mStartX);
        buffer.WriteInt(mStartY);
        buffer.WriteInt(mStartRect.left);
        buffer.WriteInt(mStartRect.top);
        buffer.WriteInt(mStartRect.right);
        buffer.WriteInt(mStartRect.bottom);
        const TWindow* owner = mTarget != nullptr ? mTarget->GetParent() : nullptr;
        buffer.WriteString(mTarget != nullptr ? mTarget->GetName() : TString());
        buffer.WriteString(owner != nullptr ? owner->GetName() : TString());
        return true;
    }
    const TString name = mTarget != nullptr ? mTarget->GetName() : TString();
    buffer.WriteString(name);
    // The id is written only after a set name, and Deserialize makes the same test. Were the two
    // to differ, every later field would be read 17 bytes off.
    if (name.IsSet())
        buffer.WriteWindowId(GetWindowId(mTarget));
    return true;
}

TAni::TTiming TAni::ReadTiming(TBuffer& buffer)
{
    buffer.ReadInt();
    TTiming timing;
    timing.mElapsed = ReadFiniteFloat(buffer);
    timing.mDuration = ReadFiniteFloat(buffer);
    timing.mProgress = ReadFiniteFloat(buffer);
    timing.mLoop = ReadFlagByte(buffer);
    timing.mStopped = ReadFlagByte(buffer);
    return timing;
}

void TAni::ApplyTiming(const TTiming& timing)
{
    mElapsed = timing.mElapsed;
    mDuration = timing.mDuration;
    mProgress = timing.mProgress;
    mLoop = timing.mLoop;
    mStopped = timing.mStopped;
}

// Everything is read before the first member changes, so a short or marked record leaves the ani
// as it was.
bool TAni::DeserializeSaverBase(TBuffer& buffer, const TTiming& timing)
{
    // In the written order: x and y of the start, then left, top, right and bottom of its
    // rectangle.
    int32_t start[6];
    for (int32_t& value : start)
        value = buffer.ReadInt();
    TString name;
    TString owner;
    buffer.ReadString(name);
    // The owner's name is kept for the layout only: the target is found by its own name.
    buffer.ReadString(owner);
    if (buffer.HasError())
        return false;
    ApplyTiming(timing);
    mStartX = start[0];
    mStartY = start[1];
    mStartRect = TRect(start[2], start[3], start[4], start[5]);
    mSkip = false;
    TWindow* root = GetAniRootWindow();
    BindTarget(name.IsSet() && root != nullptr ? root->FindByName(name) : nullptr);
    return true;
}

// Reads all its fields first and applies them only when the buffer is unmarked. A target that
// cannot be found is no failure: the ani is restored without one.
bool TAni::Deserialize(TBuffer& buffer)
{
    const TTiming timing = ReadTiming(buffer);
    if (mSaverRevision)
        return DeserializeSaverBase(buffer, timing);
    TString name;
    buffer.ReadString(name);
    WindowId id;
    if (name.IsSet())
        id = buffer.ReadWindowId();
    if (buffer.HasError())
        return false;
    ApplyTiming(timing);
    // The pause class is not part of the record, so a restored ani is pausable until its class or
    // owner sets another.
    mPauseClass = kAniPausable;
    BindTarget(nullptr);
    TWindow* root = GetAniRootWindow();
    if (name.IsEmpty() || root == nullptr)
        return true;
    // Same-named windows are told apart by the digest of their name path.
    std::vector<TWindow*> found;
    root->FindAllByName(found, name);
    for (TWindow* window : found) {
        if (GetWindowId(window).Matches(id)) {
            BindTarget(window);
            return true;
        }
    }
    // No digest matched, as when the record's id is not valid, so the name alone decides.
    if (!found.empty())
        BindTarget(root->FindByName(name));
    return true;
}
