// Compiled script code: the chunk asset, and compiling a file once per name into the cache.
#include "core/script/tscriptcode.h"

#include <new>
#include <string>

#include <lua.hpp>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tsettings.h"
#include "core/script/luachunkloaders.h"
#include "core/script/luachunkstrip.h"
#include "core/script/luamemory.h"
#include "core/script/luapackagepath.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TScriptCode)
LF50_DEFINE_DERIVED_CLASS(TScriptCode, TAsset)

namespace {

int AppendChunk(lua_State* /*L*/, const void* bytes, size_t size, void* data)
{
    try {
        static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
    } catch (const std::bad_alloc&) {
        return 1;  // ends the dump
    }
    return 0;
}

struct TCompileJob {
    const char* mFile;
    const TString* mPackagePath;
    std::string mChunk;
    TString mError;
    bool mLoaded = false;
};

// Opens the package library (so that the file is loaded under the script's package path),
// loads the file and dumps it into the job. Runs protected: memory may run out on the way.
int CompileJob(lua_State* L)
{
    auto* job = static_cast<TCompileJob*>(lua_touserdata(L, 1));
    lua_pushcfunction(L, luaopen_package);
    lua_pushstring(L, LUA_LOADLIBNAME);
    lua_call(L, 1, 0);
    LuaCloseNativeLoaders(L);
    ApplyPackagePath(L, *job->mPackagePath);
    if (LuaLoadFile(L, job->mFile) != 0) {
        size_t size = 0;
        const char* message = lua_tolstring(L, -1, &size);
        if (message != nullptr)
            job->mError = TString(message, size);
        return 0;
    }
    job->mLoaded = lua_dump(L, AppendChunk, &job->mChunk) == 0;
    return 0;
}

// Compiles the file on a state of its own. Null, with the message in *error, when it does not
// load.
std::shared_ptr<TScriptCode> Compile(const TString& file, const TString& packagePath, TString* error)
{
    TLuaMemory memory(GetLuaMemoryLimitSetting());
    lua_State* L = memory.NewState();
    if (L == nullptr)
        return nullptr;
    const TString path = packagePath.IsSet() ? packagePath : TString(kDefaultLuaPackagePath);
    TCompileJob job{file.CStr(), &path, {}, {}, false};
    if (lua_cpcall(L, CompileJob, &job) != 0) {
        size_t size = 0;
        const char* message = lua_tolstring(L, -1, &size);
        job.mError = message != nullptr ? TString(message, size) : TString();
    }
    lua_close(L);

    std::string stripped;
    if (!job.mLoaded || !StripLuaChunk(job.mChunk, stripped)) {
        if (error != nullptr)
            *error = job.mError;
        return nullptr;
    }
    return std::make_shared<TScriptCode>(stripped.data(), stripped.size());
}

} // namespace

TScriptCode::TScriptCode(const char* bytes, size_t size)
    : mCode(std::make_shared<const std::string>(bytes, size))
{
    SetLoadState(kAssetLoaded);
}

TScriptCode::~TScriptCode() = default;

std::shared_ptr<TScriptCode> CompileScriptCode(const TString& name, const TString& packagePath, TString* error)
{
    if (name.IsEmpty())
        return nullptr;
    // Options after "?" do not change the code: look up and cache under the file's name.
    const int32_t options = name.FindChar('?');
    const TString file = options < 0 ? name : name.Substr(0, options);
    TAssetManager* assets = GetAssetManager();
    if (assets != nullptr) {
        std::shared_ptr<TAsset> cached = assets->FindAsset(file);
        if (cached && cached->IsKindOf(TScriptCode::ClassId()))
            return std::static_pointer_cast<TScriptCode>(cached);
    }
    std::shared_ptr<TScriptCode> code = Compile(file, packagePath, error);
    if (assets != nullptr)
        assets->AddAsset(file, false, code);
    return code;
}

} // namespace LF50
