// Fuzz target: the bytes as a COLLADA model file, loaded by its container with an asset manager
// (so that skins and models find their meshes), then every model posed, skinned and outlined.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/model/dae/tdaefile.h"
#include "fuzz/modelexercise.h"

using namespace LF50;

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    WispFuzz::PrepareModelExercise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterMemoryFile("fuzz.dae", data, size);
    {
        // A manager of its own per input: no object of an earlier input can be found by name.
        TAssetManager assets;
        auto file = std::make_shared<TDaeFile>("fuzz.dae");
        // A file read with failures keeps what it built: that is exercised too.
        file->Process();
        WispFuzz::ExerciseContainer(*file);
    }
    WispFuzz::EndModelInput();
    return 0;
}
