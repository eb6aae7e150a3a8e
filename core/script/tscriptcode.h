// TScriptCode: one compiled Lua chunk held as an asset, so that each script file is compiled
// once while anything holds its code; CompileScriptCode finds or makes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

// Complete (loaded) when made; never loaded by the loader thread (Process answers false).
// The chunk is lua_dump's output stripped of its debug information (no source name, line
// numbers, local or upvalue names), so errors from it carry no line numbers.
class TScriptCode : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // Copies size bytes of a precompiled chunk and marks the asset loaded.
    TScriptCode(const char* bytes, size_t size);
    ~TScriptCode() override;

    // The chunk bytes, shared with the caller.
    std::shared_ptr<const std::string> GetCode() const { return mCode; }
    int32_t GetSize() const { return static_cast<int32_t>(mCode->size()); }

private:
    std::shared_ptr<const std::string> mCode;
};

// The compiled chunk of a script file: from the asset cache when it holds one, else compiled
// on a temporary Lua state with the package path (empty: the default path) and cached. Options
// after a "?" in the name are dropped. Null when the name is empty or the file is missing or
// does not compile; then *error (when given) receives the loader's message. Logs nothing.
std::shared_ptr<TScriptCode> CompileScriptCode(const TString& name, const TString& packagePath,
                                               TString* error = nullptr);

} // namespace LF50
