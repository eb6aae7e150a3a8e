// Reading the settings document, and the settings loader.
#include "core/foundation/tconfigfile.h"

#include "core/foundation/tcheatmode.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/tthreadregistry.h"
#include "core/foundation/txmldocument.h"

namespace LF50 {

namespace {

constexpr const char* kSettingsFile = "::assets/settings.xml";

void Apply(const TConfigValues& values)
{
    for (const auto& [key, value] : values)
        SetConfigValue(key, value);
}

// The (key, value) pairs of a parsed settings document, in document order.
TConfigValues ValuesOf(const TXmlDocument& document)
{
    TConfigValues values;
    const TiXmlElement* root = document.Root();
    if (!root)
        return values;
    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        const TiXmlNode* first = item->FirstChild();
        const TiXmlText* value = first ? first->ToText() : nullptr;
        values.emplace_back(TString(item->Value()), TString(value ? value->Value() : ""));
    }
    return values;
}

} // namespace

bool ParseConfigText(const char* text, size_t size, TConfigValues& values)
{
    values.clear();
    TXmlDocument document;
    if (!document.Parse(text, size, "settings text"))
        return false;
    values = ValuesOf(document);
    return true;
}

bool ApplyConfigText(const char* text, size_t size)
{
    // Parsed in full first, so that a document read in full is applied in full.
    TConfigValues values;
    if (!ParseConfigText(text, size, values))
        return false;
    Apply(values);
    return true;
}

bool ApplyConfigFile(const TString& name)
{
    TXmlDocument document;
    if (!document.Load(name))
        return false;
    const TConfigValues values = ValuesOf(document);
    UpdateCheatMode();
    Apply(values);
    return true;
}

void LoadConfigFile()
{
    TThreadRegistry::Instance().SetMainThread();
    SetCurrentFolderToProgram();
    ApplyConfigFile(kSettingsFile);
}

} // namespace LF50
