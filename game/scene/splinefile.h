// Spline files: the XML form of a SplinePath, read by the spline item and the spline editor and
// written by the editor. Numbers are read and written in the "C" locale whatever the user's.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"
#include "game/scene/splinepath.h"

class TiXmlElement;

// Where a spline file is read from.
enum class SplineSource {
    // kSplineFolder + name among the game's assets.
    kAssets,
    // "desktop:" + name, where the editor saves.
    kDesktop,
};

// How the points under "Basepoints" are found.
enum class SplinePointRule {
    // Every child element (the spline item).
    kEveryElement,
    // Only when the first child node is an element: a leading comment or text gives no points
    // (the editor).
    kFirstNodeElement,
};

// "%d" of the attribute; false, value untouched, when it is absent or does not start with a
// number that fits.
bool ReadSplineInt(const TiXmlElement& element, const char* name, int32_t& value);
// "%lf" of the attribute as a float; false, value untouched, when it is absent, does not start
// with a number, or the number is not finite.
bool ReadSplineNumber(const TiXmlElement& element, const char* name, float& value);
// One base point: every field 0 unless read, the kind Bezier unless "Corner" or "BezierCorner".
SplineBasePoint ReadSplineBasePoint(const TiXmlElement& element);
// Fills the path from a "Spline" root: anchor, move type, length and max time as far as they
// are readable, and the base points anew. False, the path untouched, for another root name.
bool ReadSplineDocument(const TiXmlElement& root, SplinePath& path, SplinePointRule rule);

// Reads the file into the path. False, the path untouched, when the file is missing or
// unreadable or its root is no "Spline"; a missing file is not logged.
bool LoadSplineFile(SplinePath& path, const LF50::TString& fileName, SplineSource source);
// Writes the path to "desktop:" + fileName through a temporary file renamed into place. False
// with one log line when it cannot be written; what was there before stays.
bool SaveSplineFile(const SplinePath& path, const LF50::TString& fileName);
