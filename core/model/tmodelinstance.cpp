// Model instance factories. Models and their instances come with the 3D model work; until
// then the factories make nothing and say so.
#include "core/model/tmodelinstance.h"

#include "core/foundation/tlog.h"

namespace LF50 {

std::shared_ptr<TModelInstance> TModelInstance::Create(const std::shared_ptr<TModel>& model)
{
    if (model != nullptr)
        LogLine("[TModelInstance::Create] Not built yet: no model instances.");
    return nullptr;
}

std::shared_ptr<TModelInstance> TModelInstance::CreateByName(const TString& name)
{
    LogLine(TString::Printf("[TModelInstance::CreateByName] Not built yet: no model instance for %s.", name.CStr()));
    return nullptr;
}

} // namespace LF50
