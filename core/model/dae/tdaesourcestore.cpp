/*
 * Turns the "source" elements of a COLLADA document into typed arrays and accessors, and reads
 * matrices from them. ReadSource stores a source's arrays by id first, noting the latest in
 * mCurrent, and then resolves the accessor's reference against those maps. Later lookups go from
 * an input's reference to the finished accessor. Accessors point into the stored vectors instead
 * of copying them, so they hold only while the store lives and its arrays stay unchanged.
 */
#include "core/model/dae/tdaesourcestore.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "core/model/dae/tdaexml.h"

namespace LF50 {

namespace {

// Names must be lower case here, because the lookup lowers the requested name before comparing.
struct TTypeComponents {
    std::string_view mName;
    int mCount;
};

// Value types of more than one component; every other name counts 1.
constexpr std::array<TTypeComponents, 22> kTypeComponents = {{
    {"bool2", 2},     {"int2", 2},      {"float2", 2},    {"bool3", 3},    {"int3", 3},     {"float3", 3},
    {"bool4", 4},     {"int4", 4},      {"float4", 4},    {"float2x2", 4}, {"int2x2", 4},   {"float2x3", 6},
    {"float3x2", 6},  {"float7", 7},    {"float2x4", 8},  {"float4x2", 8}, {"float3x3", 9}, {"int3x3", 9},
    {"float3x4", 12}, {"float4x3", 12}, {"float4x4", 16}, {"int4x4", 16},
}};

// The values cut to the count attribute. Values missing below the count are not stored: an
// accessor reads them as zero values anyway, and a huge count then costs no memory.
template <typename T>
void CutToCount(std::vector<T>& values, const TiXmlElement* array)
{
    // A missing or unreadable count gives -1 and keeps all the values; a count of 0 empties them.
    const int count = DaeIntAttribute(array, "count", -1);
    if (count >= 0 && static_cast<size_t>(count) < values.size())
        values.resize(static_cast<size_t>(count));
}

// The array must not be null, as its size is read at once. The result keeps the pointer, not a
// copy.
template <typename T>
TDaeAccessor<T> BuildAccessor(const TiXmlElement* accessor, const std::vector<T>* array)
{
    TDaeAccessor<T> result;
    result.mArray = array;
    result.mCount = DaeIntAttribute(accessor, "count", 0);
    result.mStride = DaeIntAttribute(accessor, "stride", 0);
    result.mOffset = DaeIntAttribute(accessor, "offset", 0);
    // Besides giving the default for a missing stride, this keeps the division below away from
    // zero and negative divisors.
    if (result.mStride <= 0)
        result.mStride = 1;
    // Items that start past the array would read nothing but zero values; they are not counted,
    // so that a count far beyond the data costs no work.
    const long long available =
        (static_cast<long long>(array->size()) - result.mOffset + result.mStride - 1) / result.mStride;
    // The division rounds up, so a last item that is only partly there still counts. With 11
    // values, offset 1 and stride 3, items start at 1, 4, 7 and 10: (11 - 1 + 3 - 1) / 3 = 4,
    // though the last has a single value.
    if (result.mCount > available)
        result.mCount = static_cast<int>(available > 0 ? available : 0);
    if (result.mCount <= 0) {
        result.mArray = nullptr;
        return result;
    }
    // Position runs over every param, but only named ones enter the component list. Three float
    // params of which the second has no name give components 0 and 2; one named float4x4 gives 0
    // to 15.
    int position = 0;
    for (const TiXmlElement* param = accessor->FirstChildElement("param"); param != nullptr;
         param = param->NextSiblingElement("param")) {
        const int components = DaeTypeComponentCount(param->Attribute("type"));
        if (DaeAttribute(param, "name").IsSet()) {
            for (int j = 0; j < components; ++j)
                result.mComponents.push_back(position + j);
        }
        // An unnamed param still takes up its place in the item, so the position moves on for it
        // too.
        position += components;
    }
    return result;
}

} // namespace

// A failure does not stop the reading: each later step still runs, and the results are combined at
// the end.
bool TDaeSourceStore::ReadSource(const TiXmlElement* source)
{
    bool ok = true;
    if (const TiXmlElement* array = DaeChild(source, "float_array"))
        ReadFloatArray(array);
    if (const TiXmlElement* array = DaeChild(source, "int_array"))
        ReadIntArray(array);
    if (const TiXmlElement* array = DaeChild(source, "Name_array"))
        ok &= ReadNameArray(array);
    if (const TiXmlElement* array = DaeChild(source, "IDREF_array"))
        ok &= ReadNameArray(array);
    // The accessor comes last because it may refer to an array that was stored just above.
    ok &= ReadAccessor(DaeAttribute(source, "id"), source);
    return ok;
}

// The first array of an id wins. A repeated one is not parsed again, which leaves the vector
// untouched for accessors that already point at it.
void TDaeSourceStore::ReadFloatArray(const TiXmlElement* array)
{
    const TString id = DaeAttribute(array, "id");
    auto [it, isNew] = mFloatArrays.try_emplace(id);
    if (isNew) {
        it->second = DaeReadFloats(DaeText(array));
        CutToCount(it->second, array);
    }
    // The order is id, ints, floats, names. Just one pointer is set, which tells ReadAccessor the
    // type of the current array.
    mCurrent = {id, nullptr, &it->second, nullptr};
}

void TDaeSourceStore::ReadIntArray(const TiXmlElement* array)
{
    const TString id = DaeAttribute(array, "id");
    auto [it, isNew] = mIntArrays.try_emplace(id);
    if (isNew) {
        it->second = DaeReadInts(DaeText(array));
        CutToCount(it->second, array);
    }
    mCurrent = {id, &it->second, nullptr, nullptr};
}

bool TDaeSourceStore::ReadNameArray(const TiXmlElement* array)
{
    const TString id = DaeAttribute(array, "id");
    auto [it, isNew] = mNameArrays.try_emplace(id);
    // Set before the early return, so that an array met again also becomes the current one.
    mCurrent = {id, nullptr, nullptr, &it->second};
    if (!isNew)
        return true;
    it->second = DaeReadNames(DaeText(array));
    const int count = DaeIntAttribute(array, "count", -1);
    CutToCount(it->second, array);
    // The names are kept even when this fails. A count of 5 with 3 names gives false; a count of 2
    // with 3 names has been cut to 2 and passes, as does a missing count, which is -1.
    return count <= static_cast<int>(it->second.size());
}

bool TDaeSourceStore::ReadAccessor(const TString& sourceId, const TiXmlElement* source)
{
    // All three maps are checked, so that a source id has one accessor of one type; a source read
    // again keeps its first.
    if (mFloatAccessors.count(sourceId) != 0 || mIntAccessors.count(sourceId) != 0 ||
        mNameAccessors.count(sourceId) != 0)
        return true;
    const TiXmlElement* accessor = DaeChild(DaeChild(source, "technique_common"), "accessor");
    if (accessor == nullptr)
        return true;

    const TString arrayId = DaeReference(accessor, "source");
    const std::vector<float>* floats = nullptr;
    const std::vector<int>* ints = nullptr;
    const std::vector<TString>* names = nullptr;
    // Floats are searched before ints and ints before names, which decides the type if arrays of
    // different kinds share an id.
    if (auto it = mFloatArrays.find(arrayId); it != mFloatArrays.end())
        floats = &it->second;
    else if (auto it = mIntArrays.find(arrayId); it != mIntArrays.end())
        ints = &it->second;
    else if (auto it = mNameArrays.find(arrayId); it != mNameArrays.end())
        names = &it->second;
    else if (arrayId == sourceId) {
        // The accessor names the source itself instead of an array, so the array read last stands
        // in.
        floats = mCurrent.mFloats;
        ints = mCurrent.mInts;
        names = mCurrent.mNames;
    }

    if (floats != nullptr)
        mFloatAccessors.emplace(sourceId, BuildAccessor(accessor, floats));
    else if (ints != nullptr)
        mIntAccessors.emplace(sourceId, BuildAccessor(accessor, ints));
    else if (names != nullptr)
        mNameAccessors.emplace(sourceId, BuildAccessor(accessor, names));
    else
        return false;
    return true;
}

// Null also when the source holds ints or names, so a caller must check before use. The pointer is
// to a map entry and stays valid while more sources are read.
const TDaeAccessor<float>* TDaeSourceStore::FindFloatAccessor(const TiXmlElement* input) const
{
    auto it = mFloatAccessors.find(DaeReference(input, "source"));
    return it != mFloatAccessors.end() ? &it->second : nullptr;
}

// Serves both Name_array and IDREF_array sources, which share one map.
const TDaeAccessor<TString>* TDaeSourceStore::FindNameAccessor(const TiXmlElement* input) const
{
    auto it = mNameAccessors.find(DaeReference(input, "source"));
    return it != mNameAccessors.end() ? &it->second : nullptr;
}

int DaeTypeComponentCount(const char* typeName)
{
    if (typeName == nullptr)
        return 1;
    std::string lower(typeName);
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const TTypeComponents& entry : kTypeComponents) {
        if (entry.mName == lower)
            return entry.mCount;
    }
    return 1;
}

TMat4 ReadTextMatrix(const char* text, float scale)
{
    const std::vector<float> values = DaeReadFloats(text);
    TMat4 matrix;
    // Numbers after the sixteenth are ignored.
    for (size_t k = 0; k < 16; ++k)
        matrix.m[k] = k < values.size() ? values[k] : 0.0f;
    // Only the translation is a length; the other elements stay as read. With a scale of 0.01, a
    // 250 in element 3 becomes 2.5.
    matrix.m[3] *= scale;
    matrix.m[7] *= scale;
    matrix.m[11] *= scale;
    return matrix;
}

bool ReadAccessorMatrices(const TDaeAccessor<float>& accessor, float scale, std::vector<TMat4>& matrices)
{
    // Cleared first, so the early return cannot leave matrices of an earlier call behind.
    matrices.clear();
    if (accessor.mStride == 16 && accessor.mComponents.empty())
        return true;
    // BuildAccessor has already limited the count to items that start inside the array, which
    // bounds this allocation.
    matrices.resize(static_cast<size_t>(accessor.mCount > 0 ? accessor.mCount : 0));
    bool whole = true;
    for (size_t i = 0; i < matrices.size(); ++i) {
        TMat4& matrix = matrices[i];
        for (int k = 0; k < 16; ++k) {
            matrix.m[k] = accessor.Value(static_cast<int>(i), k);
            // Value gives 0 for a missing element as well as for a stored 0, so Holds has to tell
            // them apart. With 40 values, stride 16 and a count of 3, the third matrix lacks
            // elements 8 to 15: all three are filled, but the result is false.
            whole = whole && accessor.Holds(static_cast<int>(i), k);
        }
        matrix.m[3] *= scale;
        matrix.m[7] *= scale;
        matrix.m[11] *= scale;
    }
    return whole;
}

} // namespace LF50
