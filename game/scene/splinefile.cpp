// Spline files: the shared attribute readers, the document reader and the desktop writer.
#include "game/scene/splinefile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>
#include <tinyxml.h>

#include "core/foundation/tclocale.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/txmldocument.h"
#include "game/scene/tgameitemex.h"

using namespace LF50;

namespace {

// The names the files give the point kinds and move types, for reading and writing alike.
struct SplineValueName {
    int32_t mValue;
    const char* mName;
};

// Bezier stands first because SplineValueOf falls back to the first entry; a new order would
// change how a missing or unknown kind is read.
constexpr SplineValueName kSplineKindNames[] = {
    {SplineBasePointKind::kBezier, "Bezier"},
    {SplineBasePointKind::kCorner, "Corner"},
    {SplineBasePointKind::kBezierCorner, "BezierCorner"},
};

constexpr SplineValueName kSplineMoveTypeNames[] = {
    {SplineMoveType::kDefault, "Default"},
    {SplineMoveType::kTangentDirection, "TangentDirection"},
};

const char* SplineNameOf(std::span<const SplineValueName> names, int32_t value)
{
    for (const SplineValueName& entry : names) {
        if (entry.mValue == value)
            return entry.mName;
    }
    // A value outside the table does not survive a save: "Unknown" is no entry, so SplineValueOf
    // reads it back as the first one, Bezier for a kind or Default for a move type.
    return "Unknown";
}

// The value of a name; an absent or unknown one reads as the table's first.
int32_t SplineValueOf(std::span<const SplineValueName> names, const char* name)
{
    for (const SplineValueName& entry : names) {
        if (name != nullptr && std::strcmp(entry.mName, name) == 0)
            return entry.mValue;
    }
    return names[0].mValue;
}

void SetSplineInt(TiXmlElement& element, const char* name, int32_t value)
{
    element.SetAttribute(name, TString::Format("%d", value).CStr());
}

void SetSplineNumber(TiXmlElement& element, const char* name, float value)
{
    // "%f" keeps six decimals, so 0.0000004 is stored as 0.000000 and reads back as 0.
    element.SetAttribute(name, TString::Format("%f", static_cast<double>(value)).CStr());
}

TiXmlElement* AddSplineElement(TiXmlNode& parent, const char* name)
{
    // LinkEndChild hands the new element to the parent, which deletes it with the tree; the
    // returned pointer is good only while the document lives.
    return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

} // namespace

bool ReadSplineInt(const TiXmlElement& element, const char* name, int32_t& value)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return false;
    long long read = 0;
    {
        const TCLocaleScope cLocale;
        // The scan stops at the first character that is no part of an integer: "12px" reads as 12
        // and "3.7" as 3, while "px" fails.
        if (std::sscanf(text, "%lld", &read) != 1)
            return false;
    }
    // "%d" of a number beyond int would be undefined: such a number counts as unreadable.
    if (read < INT32_MIN || read > INT32_MAX)
        return false;
    value = static_cast<int32_t>(read);
    return true;
}

bool ReadSplineNumber(const TiXmlElement& element, const char* name, float& value)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return false;
    double read = 0.0;
    {
        // In a locale with a decimal comma the scan of "0.5" would stop at the point and give 0.
        // The braces end the scope as soon as the scan is done.
        const TCLocaleScope cLocale;
        if (std::sscanf(text, "%lf", &read) != 1)
            return false;
    }
    // "nan" and "inf" scan, but no timing or length can be made of them.
    const float narrowed = static_cast<float>(read);
    // Both widths are tested because 1e300 is finite as a double but not as a float.
    if (!std::isfinite(read) || !std::isfinite(narrowed))
        return false;
    value = narrowed;
    return true;
}

SplineBasePoint ReadSplineBasePoint(const TiXmlElement& element)
{
    SplineBasePoint point;
    point.mType = SplineValueOf(kSplineKindNames, element.Attribute("type"));
    // The results of these reads are not needed: a reader that fails leaves its field alone, so a
    // bad attribute costs that one field and the rest of the point is still read.
    ReadSplineInt(element, "x", point.mX);
    ReadSplineInt(element, "y", point.mY);
    ReadSplineInt(element, "vx1", point.mVx1);
    ReadSplineInt(element, "vy1", point.mVy1);
    ReadSplineInt(element, "vx2", point.mVx2);
    ReadSplineInt(element, "vy2", point.mVy2);
    ReadSplineNumber(element, "Acceleration", point.mAcceleration);
    ReadSplineInt(element, "NextFrame", point.mNextFrame);
    ReadSplineInt(element, "MorphTime", point.mMorphTime);
    ReadSplineNumber(element, "AngleFactor", point.mAngleFactor);
    ReadSplineInt(element, "AngleMorphTime", point.mAngleMorphTime);
    ReadSplineNumber(element, "Speed", point.mSpeed);
    ReadSplineNumber(element, "Time", point.mTime);
    return point;
}

bool ReadSplineDocument(const TiXmlElement& root, SplinePath& path, SplinePointRule rule)
{
    if (root.ValueStr() != "Spline")
        return false;
    // An absent or unreadable anchor, length or max time keeps the value the caller's path came
    // with.
    if (const TiXmlElement* anchor = root.FirstChildElement("AnchorPoint")) {
        ReadSplineInt(*anchor, "x", path.mAnchorX);
        ReadSplineInt(*anchor, "y", path.mAnchorY);
    }
    const TiXmlElement* move = root.FirstChildElement("MoveType");
    // The move type has no such carry-over: without a MoveType element it is set to Default,
    // whatever the path held.
    path.mMoveType = SplineValueOf(kSplineMoveTypeNames, move != nullptr ? move->Attribute("type") : nullptr);
    // The spelling matches what SaveSplineFile writes; changed on one side alone, saved lengths
    // would no longer be found.
    if (const TiXmlElement* length = root.FirstChildElement("SplineLenght"))
        ReadSplineNumber(*length, "value", path.mLength);
    if (const TiXmlElement* maxTime = root.FirstChildElement("MaxTime"))
        ReadSplineNumber(*maxTime, "value", path.mMaxTime);
    // Cleared before the lookup, so a document without Basepoints still succeeds and leaves the
    // path with no points.
    path.mBasePoints.clear();
    const TiXmlElement* points = root.FirstChildElement("Basepoints");
    if (points == nullptr)
        return true;
    const TiXmlElement* first = nullptr;
    if (rule == SplinePointRule::kFirstNodeElement) {
        const TiXmlNode* node = points->FirstChild();
        // ToElement gives null for a comment or text node, and the loop below then adds nothing
        // even if elements follow.
        first = node != nullptr ? node->ToElement() : nullptr;
    } else {
        first = points->FirstChildElement();
    }
    // Element names are not checked, so any element reached here becomes a point, in document
    // order.
    for (const TiXmlElement* child = first; child != nullptr; child = child->NextSiblingElement())
        path.mBasePoints.push_back(ReadSplineBasePoint(*child));
    return true;
}

bool LoadSplineFile(SplinePath& path, const TString& fileName, SplineSource source)
{
    const TString name =
        source == SplineSource::kDesktop ? TString("desktop:") + fileName : TString(TGameItemEx::kSplineFolder) + fileName;
    if (!FileExists(name))
        return false;
    TXmlDocument document;
    if (!document.Load(name))
        return false;
    const TiXmlElement* root = document.Root();
    // Starting from a copy rather than a fresh SplinePath carries the caller's values into
    // whatever the file leaves out, and path itself changes only after the whole read has
    // succeeded.
    SplinePath read = path;
    if (root == nullptr || !ReadSplineDocument(*root, read, SplinePointRule::kFirstNodeElement))
        return false;
    path = std::move(read);
    return true;
}

bool SaveSplineFile(const SplinePath& path, const TString& fileName)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = AddSplineElement(document, "Spline");
    TiXmlElement* anchor = AddSplineElement(*root, "AnchorPoint");
    SetSplineInt(*anchor, "x", path.mAnchorX);
    SetSplineInt(*anchor, "y", path.mAnchorY);
    AddSplineElement(*root, "MoveType")->SetAttribute("type", SplineNameOf(kSplineMoveTypeNames, path.mMoveType));
    // Length, max time and the points' speeds and times are written as the path holds them.
    // Nothing here derives them, so RecomputeSplineTiming has to run after the last edit if the
    // file is to agree with its points.
    SetSplineNumber(*AddSplineElement(*root, "SplineLenght"), "value", path.mLength);
    SetSplineNumber(*AddSplineElement(*root, "MaxTime"), "value", path.mMaxTime);
    TiXmlElement* points = AddSplineElement(*root, "Basepoints");
    // No index is stored: the order of the elements is the order of the points, and
    // ReadSplineDocument rebuilds it by appending.
    for (const SplineBasePoint& point : path.mBasePoints) {
        TiXmlElement* element = AddSplineElement(*points, "Basepoint");
        element->SetAttribute("type", SplineNameOf(kSplineKindNames, point.mType));
        SetSplineInt(*element, "x", point.mX);
        SetSplineInt(*element, "y", point.mY);
        SetSplineInt(*element, "vx1", point.mVx1);
        SetSplineInt(*element, "vy1", point.mVy1);
        SetSplineInt(*element, "vx2", point.mVx2);
        SetSplineInt(*element, "vy2", point.mVy2);
        SetSplineNumber(*element, "Acceleration", point.mAcceleration);
        SetSplineInt(*element, "NextFrame", point.mNextFrame);
        SetSplineInt(*element, "MorphTime", point.mMorphTime);
        SetSplineNumber(*element, "AngleFactor", point.mAngleFactor);
        SetSplineInt(*element, "AngleMorphTime", point.mAngleMorphTime);
        SetSplineNumber(*element, "Speed", point.mSpeed);
        SetSplineNumber(*element, "Time", point.mTime);
    }

    const TString logical = TString("desktop:") + fileName;
    const TString location = ResolvePath(logical, false);
    if (location.IsEmpty()) {
        LogLine(TString::Format("[SaveSplineFile] Cannot write \"%s\": no such folder.", logical.CStr()));
        return false;
    }
    const std::filesystem::path target(location.CStr());
    std::filesystem::path partial = target;
    // Appended to the full name, so "a.xml" is written as "a.xml.partial" in the same folder,
    // which keeps the rename within one file system.
    partial += ".partial";
    std::error_code error;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    // If the folder could not be created, this open fails and its branch does the reporting, which
    // is why error is not tested in between.
    FILE* output = std::fopen(partial.c_str(), "wb");
    if (output == nullptr) {
        LogLine(TString::Format("[SaveSplineFile] Cannot write \"%s\".", logical.CStr()));
        return false;
    }
    const bool written = document.SaveFile(output);
    // Buffered data may reach the disk only now, so a full disk can show up first in fclose. The
    // file is closed even when SaveFile failed.
    const bool closed = std::fclose(output) == 0;
    // The old file keeps its name until a complete new one replaces it. A successful rename also
    // clears error, so a leftover code from create_directories does not count as a failure.
    if (written && closed)
        std::filesystem::rename(partial, target, error);
    if (!written || !closed || error) {
        // A failed attempt leaves no partial file lying about; error can be reused because it has
        // already been tested.
        std::filesystem::remove(partial, error);
        LogLine(TString::Format("[SaveSplineFile] Cannot write \"%s\".", logical.CStr()));
        return false;
    }
    return true;
}
