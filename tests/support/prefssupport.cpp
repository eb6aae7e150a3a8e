// Helpers of the preferences tests.
#include "tests/support/prefssupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"

using namespace LF50;

namespace WispTest {

namespace {

// The shim's state; one shim at a time.
sqlite3_vfs gFaultVfs;
// Stays set after the shim is gone, because a database still open through it keeps calling the
// functions below.
sqlite3_vfs* gFaultBase = nullptr;
// The flags and the counter are atomic because SQLite calls the shim on whichever thread does the
// file work.
std::atomic<bool> gDiskFull{false};
std::atomic<bool> gReadOnly{false};
// Counts refused growth of the log's index too. It restarts when the disk fills, not when it is
// freed, so it can still be read afterwards.
std::atomic<int> gRefusedWrites{0};
// The syncs counted since CountSyncs, by thread.
std::mutex gSyncLock;
std::condition_variable gSynced;
// Guarded by gSyncLock, as is the map.
bool gCountingSyncs = false;
std::map<std::thread::id, int> gSyncsByThread;

// A file of the shim: its methods, then the wrapped file of the default file system.
struct TFaultFile {
    // Must stay the first member: SQLite holds a pointer to it, and the shim casts that back to
    // TFaultFile.
    sqlite3_file mBase;
    // The name SQLite opened it by; it stays valid while the file is open.
    const char* mName;
    // The wrapped file lies directly behind this struct, in the room that szOsFile reserves for
    // both.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* RealFile(sqlite3_file* file)
{
    return reinterpret_cast<TFaultFile*>(file)->Real();
}

// A method that only hands the call on to the wrapped file.
template <auto Method, typename Signature = decltype(Method)>
struct TForwardTo;
// Takes the parameter list from the type of the method pointer, so Call has exactly the signature
// SQLite expects in that slot. It matches only methods that return int.
template <auto Method, typename... Args>
struct TForwardTo<Method, int (*sqlite3_io_methods::*)(sqlite3_file*, Args...)> {
    static int Call(sqlite3_file* file, Args... args)
    {
        sqlite3_file* real = RealFile(file);
        return (real->pMethods->*Method)(real, args...);
    }
};

int FaultClose(sqlite3_file* file)
{
    // Without methods the wrapped file was never opened, and there is nothing to close.
    sqlite3_file* real = RealFile(file);
    return real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
}

int FaultWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    // Refused before the wrapped file is touched, so its contents stay as they were.
    if (gDiskFull.load()) {
        ++gRefusedWrites;
        return SQLITE_FULL;
    }
    sqlite3_file* real = RealFile(file);
    return real->pMethods->xWrite(real, data, amount, offset);
}

int FaultSync(sqlite3_file* file, int flags)
{
    {
        // The lock ends before the real sync, so a slow disk does not hold up other threads. A
        // sync is therefore counted when it begins, not when it has finished.
        std::lock_guard<std::mutex> guard(gSyncLock);
        if (gCountingSyncs) {
            ++gSyncsByThread[std::this_thread::get_id()];
            gSynced.notify_all();
        }
    }
    sqlite3_file* real = RealFile(file);
    return real->pMethods->xSync(real, flags);
}

// The log's index grows by writing its file: a full disk refuses a region the file does not hold
// yet, as the default file system's own write of it would fail there.
int FaultShmMap(sqlite3_file* file, int region, int regionBytes, int extend, void volatile** memory)
{
    // SQLite passes no name for some temporary files; those skip the check.
    const char* name = reinterpret_cast<TFaultFile*>(file)->mName;
    struct stat index { };
    // With regions of 32768 bytes, an index file of 32768 bytes holds region 0, but region 1 needs
    // 65536 and is refused. With extend at 0 the caller does not ask for growth, so the call goes
    // through.
    if (gDiskFull.load() && extend != 0 && name != nullptr &&
        (::stat((std::string(name) + "-shm").c_str(), &index) != 0 ||
         index.st_size < static_cast<off_t>(region + 1) * regionBytes)) {
        ++gRefusedWrites;
        return SQLITE_IOERR_SHMSIZE;
    }
    sqlite3_file* real = RealFile(file);
    return real->pMethods->xShmMap(real, region, regionBytes, extend, memory);
}

// Written out because it returns void, which TForwardTo does not match.
void FaultShmBarrier(sqlite3_file* file)
{
    sqlite3_file* real = RealFile(file);
    real->pMethods->xShmBarrier(real);
}

// Version 2: the shared memory of the write-ahead log's index, no memory map.
sqlite3_io_methods MakeFaultMethods()
{
    sqlite3_io_methods methods{};
    methods.iVersion = 2;
    methods.xClose = FaultClose;
    methods.xRead = TForwardTo<&sqlite3_io_methods::xRead>::Call;
    methods.xWrite = FaultWrite;
    methods.xTruncate = TForwardTo<&sqlite3_io_methods::xTruncate>::Call;
    methods.xSync = FaultSync;
    methods.xFileSize = TForwardTo<&sqlite3_io_methods::xFileSize>::Call;
    methods.xLock = TForwardTo<&sqlite3_io_methods::xLock>::Call;
    methods.xUnlock = TForwardTo<&sqlite3_io_methods::xUnlock>::Call;
    methods.xCheckReservedLock = TForwardTo<&sqlite3_io_methods::xCheckReservedLock>::Call;
    methods.xFileControl = TForwardTo<&sqlite3_io_methods::xFileControl>::Call;
    methods.xSectorSize = TForwardTo<&sqlite3_io_methods::xSectorSize>::Call;
    methods.xDeviceCharacteristics = TForwardTo<&sqlite3_io_methods::xDeviceCharacteristics>::Call;
    methods.xShmMap = FaultShmMap;
    methods.xShmLock = TForwardTo<&sqlite3_io_methods::xShmLock>::Call;
    methods.xShmBarrier = FaultShmBarrier;
    methods.xShmUnmap = TForwardTo<&sqlite3_io_methods::xShmUnmap>::Call;
    return methods;
}

// Open files point at this table, so it has to outlive the shim object.
const sqlite3_io_methods kFaultMethods = MakeFaultMethods();

int FaultOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* fault = reinterpret_cast<TFaultFile*>(file);
    // SQLite calls xClose on a file whose methods are set, even when the open failed, so both
    // pointers start out null.
    fault->mBase.pMethods = nullptr;
    fault->mName = name;
    // What the default file system does for a file it may only read.
    if (gReadOnly.load() && (flags & SQLITE_OPEN_MAIN_DB) != 0)
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    sqlite3_file* real = fault->Real();
    real->pMethods = nullptr;
    // outFlags may be null, so the base writes to a local. Passing its flags back is how SQLite
    // learns that the database was opened read-only.
    int out = 0;
    const int result = gFaultBase->xOpen(gFaultBase, name, real, flags, &out);
    if (outFlags != nullptr)
        *outFlags = out;
    // The shim's methods are set exactly when the base set its own, so a failed open is closed
    // only where the base expects it.
    if (real->pMethods != nullptr)
        fault->mBase.pMethods = &kFaultMethods;
    return result;
}

// Like the functions after it, this passes gFaultBase in place of the shim's own vfs, since the
// base's methods expect their own structure.
int FaultDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return gFaultBase->xDelete(gFaultBase, name, syncDir);
}

int FaultAccess(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return gFaultBase->xAccess(gFaultBase, name, flags, result);
}

int FaultFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return gFaultBase->xFullPathname(gFaultBase, name, size, out);
}

int FaultRandomness(sqlite3_vfs*, int size, char* out)
{
    return gFaultBase->xRandomness(gFaultBase, size, out);
}

int FaultSleep(sqlite3_vfs*, int microseconds)
{
    return gFaultBase->xSleep(gFaultBase, microseconds);
}

int FaultCurrentTime(sqlite3_vfs*, double* now)
{
    return gFaultBase->xCurrentTime(gFaultBase, now);
}

int FaultGetLastError(sqlite3_vfs*, int size, char* out)
{
    return gFaultBase->xGetLastError(gFaultBase, size, out);
}

} // namespace

// The default is looked up before the shim is registered; afterwards the lookup would return the
// shim itself.
TFaultVfs::TFaultVfs() : mBase(sqlite3_vfs_find(nullptr))
{
    gFaultBase = mBase;
    gDiskFull = false;
    gReadOnly = false;
    gRefusedWrites = 0;
    {
        std::lock_guard<std::mutex> guard(gSyncLock);
        gCountingSyncs = false;
        gSyncsByThread.clear();
    }
    gFaultVfs = sqlite3_vfs{};
    // Version 1 ends before xCurrentTimeInt64, so SQLite takes the time from xCurrentTime.
    gFaultVfs.iVersion = 1;
    // SQLite allocates this many bytes for each file: the wrapper and, behind it, the base's own
    // file.
    gFaultVfs.szOsFile = static_cast<int>(sizeof(TFaultFile)) + mBase->szOsFile;
    gFaultVfs.mxPathname = mBase->mxPathname;
    gFaultVfs.zName = "wisp-fault";
    gFaultVfs.xOpen = FaultOpen;
    gFaultVfs.xDelete = FaultDelete;
    gFaultVfs.xAccess = FaultAccess;
    gFaultVfs.xFullPathname = FaultFullPathname;
    gFaultVfs.xRandomness = FaultRandomness;
    gFaultVfs.xSleep = FaultSleep;
    gFaultVfs.xCurrentTime = FaultCurrentTime;
    gFaultVfs.xGetLastError = FaultGetLastError;
    // The 1 makes the shim the default, so code that opens a database without naming a file system
    // goes through it.
    sqlite3_vfs_register(&gFaultVfs, 1);
}

TFaultVfs::~TFaultVfs()
{
    sqlite3_vfs_unregister(&gFaultVfs);
    // Registering the base again with 1 makes it the default whatever else is registered.
    sqlite3_vfs_register(mBase, 1);
    // A database opened through the shim may close after it (a walkthrough's program ends in the
    // fixture's tear-down): its calls go on to the default file system, which SQLite keeps for the
    // whole process, with the faults off.
    gDiskFull = false;
    gReadOnly = false;
}

void TFaultVfs::SetDiskFull(bool full)
{
    gDiskFull = full;
    if (full)
        gRefusedWrites = 0;
}

void TFaultVfs::SetReadOnly(bool readOnly)
{
    gReadOnly = readOnly;
}

int TFaultVfs::RefusedWrites() const
{
    return gRefusedWrites.load();
}

void TFaultVfs::CountSyncs()
{
    std::lock_guard<std::mutex> guard(gSyncLock);
    gCountingSyncs = true;
    // Each call starts again from zero.
    gSyncsByThread.clear();
}

std::map<std::thread::id, int> TFaultVfs::SyncsByThread() const
{
    std::lock_guard<std::mutex> guard(gSyncLock);
    return gSyncsByThread;
}

bool TFaultVfs::WaitForSyncBeside(const std::vector<std::thread::id>& threads, int count) const
{
    std::unique_lock<std::mutex> lock(gSyncLock);
    // The condition is tested before the first wait, so syncs already counted since CountSyncs are
    // enough. With syncs A 2, B 1 and C 1, leaving out A gives 2. After 30 seconds the result is
    // whatever the condition then says.
    return gSynced.wait_for(lock, std::chrono::seconds(30), [&threads, count] {
        int others = 0;
        for (const auto& [thread, syncs] : gSyncsByThread) {
            if (std::find(threads.begin(), threads.end(), thread) == threads.end())
                others += syncs;
        }
        return others >= count;
    });
}

TSmallDisk::TSmallDisk(std::string folder, int kilobytes) : mFolder(std::move(folder))
{
    // For 64 kilobytes this reads "size=64k,mode=0755".
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    mMounted = ::mount("wisp-small-disk", mFolder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

TSmallDisk::~TSmallDisk()
{
    // MNT_DETACH takes the mount away even while a file on it is open, where a plain unmount would
    // fail as busy.
    if (mMounted)
        ::umount2(mFolder.c_str(), MNT_DETACH);
}

void TSmallDisk::Fill()
{
    // O_APPEND lets a second Fill carry on at the end of the file the first one left.
    const int file = ::open((mFolder + "/fill").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (file < 0)
        return;
    // A write that fits only in part still returns a positive count, so each loop ends only once
    // nothing more can be written.
    const std::string block(4096, 'f');
    // Blocks first, then single bytes for what is left of the last block.
    while (::write(file, block.data(), block.size()) > 0) {
    }
    while (::write(file, block.data(), 1) > 0) {
    }
    ::close(file);
}

void TSmallDisk::Free()
{
    ::unlink((mFolder + "/fill").c_str());
}

uintmax_t TSmallDisk::FileBytes(const std::string& name) const
{
    // With an error code, file_size reports a missing file instead of throwing.
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(mFolder + "/" + name, error);
    return error ? 0 : bytes;
}

namespace {

// The user nobody: no file of the test tree is its own.
constexpr uid_t kPrefsUnprivilegedUser = 65534;

} // namespace

TReadOnlyFolder::TReadOnlyFolder(std::string folder) : mFolder(std::move(folder))
{
    ::chmod(mFolder.c_str(), 0555);
    // The mode is changed before the user: once the thread acts as another user, the kernel would
    // refuse it a chmod on root's folder.
    if (::geteuid() == 0) {
        ::setfsuid(kPrefsUnprivilegedUser);
        mUserChanged = true;
    }
}

TReadOnlyFolder::~TReadOnlyFolder()
{
    // The reverse order of the constructor: root's rights come back first, and the chmod needs
    // them.
    if (mUserChanged)
        ::setfsuid(0);
    ::chmod(mFolder.c_str(), 0755);
}

bool TReadOnlyFolder::StillWritable() const
{
    const std::string probe = mFolder + "/probe";
    // O_EXCL makes the open create a file, which asks for write permission on the folder, not on a
    // file already there.
    const int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (file < 0)
        return false;
    ::close(file);
    ::unlink(probe.c_str());
    return true;
}

void TPrefsTest::SetUp()
{
    mTree.MakeFolder("user");
    mTree.MakeFolder("assets");
    mFolder.emplace(mTree.Root());
    // The settings store is shared by the whole process, so it is cleared before this test's key
    // is set.
    TSettingsStore::Instance().Clear();
    SetConfigValue(SettingKeys::kEncryptionKey, kKey);
    Restart();
}

void TPrefsTest::TearDown()
{
    ResetFileLayer();
    TSettingsStore::Instance().Clear();
    // The tree itself is destroyed later, with the fixture, so the current folder is let go of
    // while the tree still exists.
    mFolder.reset();
}

void TPrefsTest::Restart()
{
    ResetFileLayer();
    const std::string user = mTree.Path("user");
    // SetUp makes only the user folder among these; the other paths are just named here.
    SetFileFolders(user.c_str(), mTree.Path("common").c_str(), mTree.Path("desktop").c_str(),
                   mTree.Path("temp/").c_str(), mTree.Path("documents").c_str());
}

void TPrefsTest::SetInstallFile(const std::optional<std::string>& text)
{
    // Empty text still writes a file, an empty one; only a missing value removes it. Removing a
    // file that is not there is no error.
    if (text)
        mTree.Write("assets/install.txt", *text);
    else
        std::filesystem::remove(mTree.Path("assets/install.txt"));
}

std::string TPrefsTest::Query(const std::string& sql) const
{
    sqlite3* db = nullptr;
    // Remains the answer when the first step finds no row.
    std::string result = "<none>";
    // Without SQLITE_OPEN_CREATE a missing database is an error instead of a new empty file.
    // SQLite gives a handle for a failed open as well, which supplies the message and still has to
    // be closed.
    if (sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    } else {
        // The store's own connections hold their locks a moment: a second one waits, as theirs do.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
        } else if (const int step = sqlite3_step(statement); step == SQLITE_ROW) {
            // SQLite returns a null pointer for NULL and for an empty blob, and both become an
            // empty string. The length comes from the column, so zero bytes inside the value are
            // kept.
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
            result.assign(bytes != nullptr ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        } else if (step != SQLITE_DONE) {
            result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
        }
        // A statement that failed to prepare is null, which finalize accepts. It must go before
        // the close, which refuses while a statement remains.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

TWriterProcess::TWriterProcess(const std::string& program, const std::string& userFolder, const char* option)
{
    int fds[2];
    // On failure both members keep their -1, and Started says false.
    if (::pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end; the two original descriptors are then
    // closed in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // argv takes pointers to writable characters, so the strings are copied.
    std::string path = program;
    std::string folder = userFolder;
    std::string second = option != nullptr ? option : "";
    // Without an option the third entry is already the null that ends the list.
    char* argv[] = {path.data(), folder.data(), option != nullptr ? second.data() : nullptr, nullptr};
    if (posix_spawn(&mPid, path.c_str(), &actions, nullptr, argv, environ) != 0)
        mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent keeps only the read end. Because its write end is closed, a read reports the end
    // of the pipe once the writer is gone, and Kill's last loop relies on that.
    mPipe = fds[0];
}

TWriterProcess::~TWriterProcess()
{
    // Kill still reads from the pipe, so the pipe is closed after it.
    Kill();
    if (mPipe >= 0)
        ::close(mPipe);
}

bool TWriterProcess::WaitForReports(size_t count)
{
    while (mReports.size() < count) {
        pollfd ready{mPipe, POLLIN, 0};
        // The 30 seconds apply to each wait, so a slow writer that keeps reporting is not cut off.
        // A closed pipe also wakes poll, and ReadSome then returns false.
        if (::poll(&ready, 1, 30000) <= 0 || !ReadSome())
            return false;
    }
    return true;
}

void TWriterProcess::Kill()
{
    // Makes a second call harmless, such as the destructor's after a test's own. It also keeps -1
    // away from kill, which would signal every process it may reach.
    if (mPid <= 0)
        return;
    ::kill(mPid, SIGKILL);
    // Waiting reaps the child and makes sure it can write no more before the pipe is emptied.
    int status = 0;
    ::waitpid(mPid, &status, 0);
    mPid = -1;
    // What it reported before it died was written too.
    while (ReadSome()) {
    }
}

bool TWriterProcess::TerminateThenKillAtTheGate()
{
    if (mPid <= 0)
        return false;
    ::kill(mPid, SIGTERM);
    // The gate line may already have arrived while reports were being read; then there is nothing
    // to wait for.
    while (!mAtTheGate) {
        pollfd ready{mPipe, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0 || !ReadSome())
            break;
    }
    // Kill empties the pipe and may still find the gate line there, so the flag is read after it.
    Kill();
    return mAtTheGate;
}

bool TWriterProcess::ReadSome()
{
    char buffer[4096];
    const ssize_t got = ::read(mPipe, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    // One read can end in the middle of a line, so the rest waits here: "12\n1" followed by "3\n"
    // gives 12 and then 13. A line cut off by the kill never becomes a report.
    mPending.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = mPending.find('\n')) != std::string::npos; mPending.erase(0, end + 1)) {
        const std::string line = mPending.substr(0, end);
        // Any other line has to start with a decimal number, since std::stoi throws when it finds
        // none.
        if (line == "gate")
            mAtTheGate = true;
        else
            mReports.push_back(std::stoi(line));
    }
    return true;
}

} // namespace WispTest
