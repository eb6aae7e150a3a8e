// TP3dFile: the container of a .p3d model file, one serialized file message. Its load step reads
// the whole file (refusing one over 64 MiB unread), parses it with the model-message limits and
// builds animations, cameras, meshes, skins, then the models that have a skeleton, each
// registered as it is built: models find their meshes among those built before them. A file
// that cannot be read or parsed fails whole, with one log line, and holds nothing; an object its
// class refuses is missing alone.
#pragma once

#include "core/model/tcontainerfile.h"

namespace LF50 {

class TP3dFile : public TContainerFileImpl {
public:
    LF50_CLASS_PROTOCOL

    // Nothing is read before the load step.
    explicit TP3dFile(const TString& fileName);

    const TString& GetFileName() const override { return mFileName; }
    // Reads the file once: true when the container is loaded.
    bool Process() override;

private:
    TString mFileName;
    // What the one read gave; kAssetNotLoaded before it. Loader thread only.
    int32_t mOutcome = kAssetNotLoaded;
};

} // namespace LF50
