// Test support for the COLLADA reader: documents written from fragments, and one import of a
// document with an asset manager for the meshes to register with.
#pragma once

#include <memory>
#include <string>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/txmldocument.h"
#include "core/model/dae/tdaereader.h"

namespace WispTest {

// A "source" with a float array under id + "-array" and an accessor of the given stride whose
// parameters are named by the letters of params ("XYZ", "ST"; "_" leaves one unnamed). A
// params text of "M" is one named float4x4.
std::string DaeFloatSource(const std::string& id, const std::string& values, int count, int stride,
                           const std::string& params);
// A "source" with a Name_array of the given names.
std::string DaeNameSource(const std::string& id, const std::string& names, int count);
// A COLLADA document holding body; meter, when not empty, is its unit's "meter" attribute.
std::string DaeDocument(const std::string& body, const std::string& meter = "");

// Parses the document and reads it with the base name models/test.
class TDaeImport {
public:
    explicit TDaeImport(const std::string& document, const std::string& baseName = "models/test");

    LF50::TDaeReader& Reader() { return *mReader; }
    LF50::TAssetManager& Assets() { return mAssets; }

private:
    LF50::TAssetManager mAssets;
    LF50::TXmlDocument mXml;
    std::unique_ptr<LF50::TDaeReader> mReader;
};

} // namespace WispTest
