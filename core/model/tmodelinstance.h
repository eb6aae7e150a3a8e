// TModelInstance: one placed, animated use of a 3D model; the factories by model and by name
// ("container<model>").
#pragma once

#include <memory>

#include "core/foundation/tstring.h"

namespace LF50 {

class TModel;

class TModelInstance {
public:
    virtual ~TModelInstance() = default;

    // A new instance of the model; null without a model.
    static std::shared_ptr<TModelInstance> Create(const std::shared_ptr<TModel>& model);
    // The instance of the model a name gives (the container's model, or a stand-in while the
    // container loads).
    static std::shared_ptr<TModelInstance> CreateByName(const TString& name);

protected:
    TModelInstance() = default;
};

} // namespace LF50
