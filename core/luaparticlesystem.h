// TLuaParticleSystem: a 2D particle effect whose behaviour a Lua spec describes. The spec runs
// once, declares the members of the particle record and compiles its Init and Anim statements
// into particle streams; from then on Lua runs once per Update (the spec's Update deciding the
// births) and every particle is computed by the streams alone. Draws through a particle
// renderer.
//
// Depends on: the script host (own Lua state, or one shared by every system with the setting
// "lpsonescript"), the particle runner and compiler, the particle renderer, the asset manager
// for specs and textures. Main thread only; the shared generator, the shared state and the
// counters are unguarded process-wide state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/particles/particlefunction.h"
#include "core/particles/particlemember.h"
#include "core/particles/particlerunner.h"

namespace LF50 {

class MtRandom;
class TParticleCompiler;
class TParticleRenderer;
class TScript;
class TScriptCode;

class TLuaParticleSystem : public TParticleHost {
public:
    // A usable system: its Lua state holds the particle API, the particle library and the
    // renderer's members.
    TLuaParticleSystem();
    ~TLuaParticleSystem() override;
    TLuaParticleSystem(const TLuaParticleSystem&) = delete;
    TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

    // A name containing ".lua" is a spec file (lower-cased; "?" in require looks beside it,
    // then in "fx/"); any other name is run as spec text. False when the file is missing or
    // does not compile; errors of the spec's run are logged and the load still counts. A
    // second load adds to the members and streams of the first.
    virtual bool Load(const TString& name);
    // Runs the spec's Update with the seconds, then the anim stream with the milliseconds.
    virtual void Update(int32_t ms);
    // Draws the live particles at offset, newest first (older ones cover newer ones).
    void Draw(const TVec3& offset);

    // Clamped to 0..1.
    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    bool IsDone() const { return mDone; }
    void Done() { mDone = true; }
    uint32_t GetParticleCount() const;

    // Extension points of the game. A data source (kept, not owned: it must outlive the system)
    // becomes the Lua global of that name, a member handle with base -1, -2, ... in order of
    // addition; answers that base.
    int16_t AddDataSource(const TString& name, TParticleFunction* source);
    // Makes the Lua function of that name build nodes of that command, compiled through the
    // factory; an existing name gets the new factory.
    void RegisterFunction(const TString& name, TParticleFactory factory);

    // The engine side of the Lua API.
    void CreateParticles(float n);
    // Sizes the pool for the members allocated so far; a negative count gives an empty pool.
    void SetNumParticles(int32_t count);
    // Refused (a zero-size handle, with a log line) once the pool is sized.
    TParticleMember Allocate(uint8_t n);
    // The texture of that name, or of that name in the spec's folder; nothing changes when
    // neither exists.
    void SetTexture(const TString& name);
    void SetRendererOption(const TString& key, const float* values, int32_t count);
    void AccumulateInitStream();
    void AccumulateAnimStream();

    TParticleFunction* GetDataSource(int16_t base) const override;
    // The generator shared by every system and every random particle function.
    MtRandom& GetRandom() const override;

    TScript& GetScript() const { return *mScript; }
    TParticleRenderer& GetRenderer() const { return *mRenderer; }
    TParticleRunner& GetRunner() { return mRunner; }
    TParticleCompiler& GetCompiler() const { return *mCompiler; }
    const TString& GetSpecFolder() const { return mSpecFolder; }
    int32_t GetInstanceNumber() const { return mInstance; }

private:
    void RegisterLuaFunctions();
    // Points the shared state's functions at this system (one-script mode).
    void Activate();

    std::unique_ptr<TParticleRenderer> mRenderer;
    TParticleRunner mRunner{*this};
    std::unique_ptr<TScript> mOwnScript;
    TScript* mScript = nullptr;
    std::unique_ptr<TParticleCompiler> mCompiler;
    bool mOneScript = false;
    int32_t mInstance = 0;
    // The global the Update runs: "Update", or "Update<instance>" in one-script mode.
    TString mUpdateName;
    // What the Lua functions of an own state act on.
    TLuaParticleSystem* mSelf = this;
    std::shared_ptr<TScriptCode> mSpecCode;
    TString mSpecFolder;
    std::vector<TParticleFunction*> mDataSources;
    float mAlpha = 1.0f;
    bool mDone = false;
    bool mPoolSized = false;
};

} // namespace LF50
