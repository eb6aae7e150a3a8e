// Reading the settings document with TinyXML.
#include "core/foundation/tconfigfile.h"

#include <string>
#include <tinyxml.h>
#include <utility>
#include <vector>

#include "core/foundation/tsettings.h"

namespace LF50 {

bool ApplyConfigText(const char* text, size_t size)
{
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

    // Collected first so that a document read in full is applied in full.
    std::vector<std::pair<TString, TString>> values;
    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        const TiXmlNode* first = item->FirstChild();
        const TiXmlText* value = first ? first->ToText() : nullptr;
        values.emplace_back(TString(item->Value()), TString(value ? value->Value() : ""));
    }
    for (const auto& [key, value] : values)
        SetConfigValue(key, value);
    return true;
}

} // namespace LF50
