// Helpers of the file-layer tests: a temporary folder tree, a pack-file builder, the current
// folder held for a scope, captured log lines and the reset of the file layer's process state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace WispTest {

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TTempTree {
public:
    TTempTree();
    ~TTempTree();
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    const std::filesystem::path& Root() const { return mRoot; }
    std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }
    // Writes bytes to root/relative, making its folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    void MakeFolder(const std::string& relative) const;

private:
    std::filesystem::path mRoot;
};

// One pack entry: its name and its data.
struct TPackSource {
    std::string mName;
    std::string mData;
};
// The bytes of a well-formed pack: "CVPK", the count, the entry table, then the data areas.
std::string BuildPack(const std::vector<TPackSource>& entries);
// Little-endian int32 bytes, for hand-made malformed packs.
std::string Int32Bytes(int32_t value);

// Makes folder the current folder for its scope.
class TCurrentFolder {
public:
    explicit TCurrentFolder(const std::filesystem::path& folder);
    ~TCurrentFolder();

private:
    std::filesystem::path mPrevious;
};

// Empties the file index, the exclusion list and the root folders, and forgets the platform
// state, so that tests of one process do not see each other's files.
void ResetFileLayer();

// The whole content of the logical file, read through the file layer; "<none>" when it does
// not open.
std::string ReadLogical(const std::string& name);

} // namespace WispTest
