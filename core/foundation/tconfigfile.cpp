// Reading the settings document with TinyXML, and the settings loader.
#include "core/foundation/tconfigfile.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tinyxml.h>

#include "core/foundation/tcheatmode.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/tthreadregistry.h"

namespace LF50 {

namespace {

constexpr const char* kSettingsFile = "::assets/settings.xml";

void Apply(const TConfigValues& values)
{
    for (const auto& [key, value] : values)
        SetConfigValue(key, value);
}

} // namespace

bool ParseConfigText(const char* text, size_t size, TConfigValues& values)
{
    values.clear();
    if (!text)
        return false;
    // TinyXML reads NUL-terminated text; the file's bytes are not.
    const std::string document(text, size);
    TiXmlDocument xml;
    xml.Parse(document.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (xml.Error())
        return false;
    const TiXmlElement* root = xml.FirstChildElement();
    if (!root)
        return true;
    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        const TiXmlNode* first = item->FirstChild();
        const TiXmlText* value = first ? first->ToText() : nullptr;
        values.emplace_back(TString(item->Value()), TString(value ? value->Value() : ""));
    }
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

void LoadConfigFile()
{
    TThreadRegistry::Instance().SetMainThread();
    SetCurrentFolderToProgram();
    std::unique_ptr<TFile> file = OpenFileNew(kSettingsFile, kFileRead);
    if (!file)
        return;
    const int32_t size = FileDataSize(file.get());
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    text.resize(static_cast<size_t>(std::max(0, FileDataRead(file.get(), text.data(), size))));
    TConfigValues values;
    if (!ParseConfigText(text.data(), text.size(), values))
        return;
    UpdateCheatMode();
    Apply(values);
}

} // namespace LF50
