// The COLLADA container's load step: one parse, one reader, then the objects into the lists.
#include "core/model/dae/tdaefile.h"

#include <memory>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/foundation/txmldocument.h"
#include "core/model/dae/tdaereader.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TDaeFile)
LF50_DEFINE_DERIVED_CLASS(TDaeFile, TContainerFileImpl)

TDaeFile::TDaeFile(const TString& fileName) : mFileName(fileName)
{
}

bool TDaeFile::Process()
{
    // A load request puts the state back to not loaded; the document is still read only once.
    if (mOutcome != kAssetNotLoaded)
        SetLoadState(mOutcome);
    if (GetLoadState() != kAssetNotLoaded)
        return GetLoadState() == kAssetLoaded;

    std::unique_ptr<TFile> file = OpenFileNew(mFileName, kFileRead);
    if (file == nullptr || !FileDataIsOpen(file.get()))
        return false;
    // A document that does not parse is refused whole (the parser logs why): a cut-off file
    // must not load as a smaller model.
    TXmlDocument document;
    document.Load(*file, mFileName);
    file.reset();
    const TiXmlElement* root = document.Root();
    if (root == nullptr) {
        LogLine(TString::Format("ERROR: Collada File %s has no root element.", mFileName));
        return false;
    }
    if (root->ValueStr() != "COLLADA") {
        LogLine(TString::Format("ERROR: Collada File %s missing 'COLLADA' element.", mFileName));
        return false;
    }

    const TDaeReader reader(GetBaseName(), root, TString());
    // The lists are empty before the one read; a COLLADA document gives no cameras.
    mModels = reader.GetModels();
    mMeshes = reader.GetMeshes();
    mAnimations = reader.GetAnimations();
    RegisterObjects();

    mOutcome = reader.IsOk() ? kAssetLoaded : kAssetFailed;
    if (!reader.IsOk())
        LogLine(TString::Format("[TDaeFile::Process] %s: read with faults, the first in %s.", mFileName,
                                reader.GetFirstFailure().IsSet() ? reader.GetFirstFailure() : TString("the document")));
    SetLoadState(mOutcome);
    return reader.IsOk();
}

} // namespace LF50
