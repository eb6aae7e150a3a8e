// Helpers of the preferences tests: a user folder and an assets folder in a temporary tree
// (the tree is the current folder, so "install.txt" is read from its assets folder), the
// settings the database reads, a second SQLite connection that sees only what was committed,
// and a file system shim that fills up or opens the database read-only.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/filesupport.h"

struct sqlite3_vfs;

namespace WispTest {

// SQLite's default file system wrapped for the life of the object (one at a time): while the
// disk is full every write fails with SQLITE_FULL, and the log's index cannot grow past what its
// file already holds, as on a file system that has filled; while
// read-only, databases open as a file without write permission does (even for root). It counts
// the syncs by the thread that made them. A database opened through it that is still open when
// it goes carries on with the default file system, the faults off.
class TFaultVfs {
public:
    TFaultVfs();
    ~TFaultVfs();
    TFaultVfs(const TFaultVfs&) = delete;
    TFaultVfs& operator=(const TFaultVfs&) = delete;

    void SetDiskFull(bool full);
    void SetReadOnly(bool readOnly);
    // Writes refused since the disk filled.
    int RefusedWrites() const;
    // Counts the syncs from now on.
    void CountSyncs();
    std::map<std::thread::id, int> SyncsByThread() const;
    // Waits (up to a generous limit) until threads other than these have synced count times in
    // all; false when they never did.
    bool WaitForSyncBeside(const std::vector<std::thread::id>& threads, int count = 1) const;

private:
    sqlite3_vfs* mBase = nullptr;
};

// A small file system (tmpfs) mounted over folder for the life of the object, where the tests run
// with the right to mount; Mounted says whether it is. Fill takes all its free space with a file
// of its own, Free gives it back.
class TSmallDisk {
public:
    TSmallDisk(std::string folder, int kilobytes);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return mMounted; }
    void Fill();
    void Free();
    // The size of a file in the folder, 0 when there is none.
    uintmax_t FileBytes(const std::string& name) const;

private:
    std::string mFolder;
    bool mMounted = false;
};

// The folder's mode without write permission for the life of the object; for root, whom modes do
// not stop, this thread's file-system user is also an unprivileged one meanwhile (the kernel
// checks this thread's file accesses as that user's). StillWritable says whether a file can still
// be made there (then the test has no read-only folder to work with).
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(std::string folder);
    ~TReadOnlyFolder();
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    bool StillWritable() const;

private:
    std::string mFolder;
    bool mUserChanged = false;
};

// A writer program started as its own process (with exec) on the user folder (and option, when
// given, as its second argument), its standard output on a pipe: it reports each counter it wrote
// as one line, and the line "gate" when it holds at a gate of its own. The destructor kills it.
class TWriterProcess {
public:
    TWriterProcess(const std::string& program, const std::string& userFolder, const char* option = nullptr);
    ~TWriterProcess();
    TWriterProcess(const TWriterProcess&) = delete;
    TWriterProcess& operator=(const TWriterProcess&) = delete;

    bool Started() const { return mPid > 0 && mPipe >= 0; }
    // Reads reported counters until there are count of them; false when the writer stops or is
    // silent for too long.
    bool WaitForReports(size_t count);
    // SIGKILL, then the reports it wrote before it died.
    void Kill();
    // SIGTERM, then SIGKILL once the writer says it holds at its gate: false when it never did.
    bool TerminateThenKillAtTheGate();
    const std::vector<int>& Reports() const { return mReports; }

private:
    bool ReadSome();

    pid_t mPid = -1;
    int mPipe = -1;
    std::string mPending;
    std::vector<int> mReports;
    bool mAtTheGate = false;
};

class TPrefsTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "lanternsWISP";

    void SetUp() override;
    void TearDown() override;

    // Forgets the file layer's cached answers, as a new start of the program would.
    void Restart();
    // Writes "install.txt" with text, or removes it.
    void SetInstallFile(const std::optional<std::string>& text);
    std::string DatabasePath() const { return mTree.Path("user/prefsdb2.dat"); }
    // The first column of the first row of sql run on its own connection to the database file
    // (which rolls back a killed writer's transaction, as any opener does); "<none>" when there
    // is no row, "<error: ...>" when it fails.
    std::string Query(const std::string& sql) const;

    TTempTree mTree;

private:
    std::optional<TCurrentFolder> mFolder;
};

} // namespace WispTest
