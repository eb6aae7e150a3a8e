// Fuzz target: the bytes as a .p3d model file, loaded by its container with an asset manager
// (so that models find their meshes), then every model posed, skinned and outlined.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/model/tp3dfile.h"
#include "fuzz/modelexercise.h"

using namespace LF50;

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    WispFuzz::PrepareModelExercise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterMemoryFile("fuzz.p3d", data, size);
    {
        // A manager of its own per input: no object of an earlier input can be found by name.
        TAssetManager assets;
        auto file = std::make_shared<TP3dFile>("fuzz.p3d");
        if (file->Process())
            WispFuzz::ExerciseContainer(*file);
    }
    WispFuzz::EndModelInput();
    return 0;
}
