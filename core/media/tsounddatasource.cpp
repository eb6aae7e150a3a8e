// The registry of sound data-source builders and the choice of a builder for a file name.
#include "core/media/tsounddatasource.h"

#include <map>
#include <mutex>

#include "core/foundation/tpath.h"

namespace LF50 {

namespace {

// Registered at start-up on the main thread, read by the loader thread.
struct TBuilderRegistry {
    std::mutex lock;
    std::map<TString, TSoundDataSourceBuilder*> builders;
};

TBuilderRegistry& Registry()
{
    // Made on first use and not deleted, so it can be used during static initialisation and
    // remains usable while other statics are destroyed.
    static auto* registry = new TBuilderRegistry();
    return *registry;
}

TSoundDataSourceBuilder* BuilderOf(const TString& extension)
{
    TBuilderRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto found = registry.builders.find(extension);
    return found != registry.builders.end() ? found->second : nullptr;
}

} // namespace

void RegisterSoundDataSourceBuilder(const TString& extension, TSoundDataSourceBuilder* builder)
{
    TBuilderRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    // A null builder removes the extension; a second builder for the same extension replaces the
    // first.
    if (builder != nullptr)
        registry.builders[extension] = builder;
    else
        registry.builders.erase(extension);
}

std::vector<TString> SoundDataSourceExtensions()
{
    // Returns a copy so that callers can loop without the lock. BuilderOf takes the same
    // non-recursive mutex, so calling it with the lock held would deadlock.
    TBuilderRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    std::vector<TString> extensions;
    for (const auto& entry : registry.builders)
        extensions.push_back(entry.first);
    return extensions;
}

std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const TString& name, bool streaming, TString* why)
{
    TSoundDataSourceBuilder* builder = nullptr;
    // The last dot counts: "music.intro.ogg" gives "ogg".
    const int32_t dot = name.FindChar('.', TString::kDefaultStart, TString::kReverse);
    if (dot >= 0)
        builder = BuilderOf(name.Substr(dot + 1));
    // Takes effect when the name's own extension gave no builder. For "door" with "door.ogg"
    // present, the "ogg" builder is chosen and still receives "door".
    for (const TString& extension : SoundDataSourceExtensions()) {
        if (builder != nullptr)
            break;
        if (FileExists(name + "." + extension))
            builder = BuilderOf(extension);
    }
    TString reason;
    std::shared_ptr<TSoundDataSource> source;
    if (builder != nullptr)
        source = builder->Create(name, streaming, reason);
    else
        reason = FileExists(name) ? "no decoder reads its type" : "no such file";
    // On success the caller's text is left untouched.
    if (!source && why != nullptr)
        *why = reason;
    return source;
}

} // namespace LF50
