// TDaeFile: the container of a COLLADA 1.4 document (".dae"). Its load step parses the document
// and hands its root to a TDaeReader, which builds meshes, skin meshes, one skinned model per
// "scene" and the skeletal animations; they go into the container's lists and are registered
// as base<name>. A document read with faults keeps every object that could be built and ends
// failed, with one log line naming the file and the first fault.
#pragma once

#include "core/model/tcontainerfile.h"

namespace LF50 {

class TDaeFile : public TContainerFileImpl {
public:
    LF50_CLASS_PROTOCOL

    // Nothing is read before the load step.
    explicit TDaeFile(const TString& fileName);

    const TString& GetFileName() const override { return mFileName; }
    // Reads the document once: true when every library read without fault. A file that does
    // not open or has no "COLLADA" root answers false and leaves the state to the loader.
    bool Process() override;

private:
    TString mFileName;
    // What the one read gave; kAssetNotLoaded before it. Loader thread only.
    int32_t mOutcome = kAssetNotLoaded;
};

} // namespace LF50
