// TFontBytes: the whole of a font file as an asset, with its description (the file named like it
// with ".xml" appended) when there is one. Its load step reads both on the loader thread and
// closes them, so a face opened later (TFreeTypeFontManager) reads nothing on the main thread
// when a loader list or the loader has read the file ahead.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TFontBytes : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    explicit TFontBytes(TString fileName);
    ~TFontBytes() override;

    // The cached bytes of the file (options after "?" dropped), else new ones cached and queued.
    // With loadNow they are in (or failed) on return: loaded urgently, on the calling thread
    // when no loader runs.
    static std::shared_ptr<TFontBytes> Get(const TString& name, bool loadNow);

    // Reads the whole file and its description; false, with a log line, when the file does not
    // open or read whole. Bytes once read stay: a step redone after a display change may not
    // move them under a face.
    bool Process() override;

    // The file's bytes once loaded; read only after GetLoadState answers kAssetLoaded.
    const std::vector<unsigned char>& GetBytes() const { return mBytes; }
    // The description's text once loaded; empty when the file has none.
    const std::string& GetDescription() const { return mDescription; }
    const TString& GetFileName() const { return mFileName; }

private:
    TString mFileName;
    std::vector<unsigned char> mBytes;
    std::string mDescription;
    std::atomic<bool> mRead{false};
};

} // namespace LF50
