// TDaeSourceStore: the number and name arrays of a COLLADA document's "source" elements and the
// accessors that cut them into items, by id, for the length of one import; and the readers of
// matrices from element text and from accessors.
#pragma once

#include <map>
#include <vector>

#include <tinyxml.h>

#include "core/foundation/tmatrix.h"
#include "core/foundation/tstring.h"

namespace LF50 {

// Component j of item i is the array value at i x stride + components[j] + offset. Whatever
// lies outside the array or the component list reads as a zero value.
template <typename T>
struct TDaeAccessor {
    const std::vector<T>* mArray = nullptr; // null when the count is 0
    int mCount = 0;
    int mOffset = 0;
    int mStride = 1;
    std::vector<int> mComponents;

    T Value(int item, int component) const
    {
        const long long position = Position(item, component);
        return position >= 0 ? (*mArray)[static_cast<size_t>(position)] : T();
    }
    // True when component j of item i is read from the array.
    bool Holds(int item, int component) const { return Position(item, component) >= 0; }

private:
    // The array position of the value, -1 when it lies outside the array or the components.
    long long Position(int item, int component) const
    {
        if (mArray == nullptr || item < 0 || item >= mCount || component < 0 ||
            component >= static_cast<int>(mComponents.size()))
            return -1;
        const long long position = static_cast<long long>(item) * mStride + mComponents[component] + mOffset;
        return position < static_cast<long long>(mArray->size()) ? position : -1;
    }
};

class TDaeSourceStore {
public:
    // Reads the arrays and the accessor of one "source" element. False when a name array holds
    // fewer names than its count or the accessor's array is found nowhere.
    bool ReadSource(const TiXmlElement* source);

    // The accessor of the source the input's "source" attribute names, else null.
    const TDaeAccessor<float>* FindFloatAccessor(const TiXmlElement* input) const;
    const TDaeAccessor<TString>* FindNameAccessor(const TiXmlElement* input) const;

private:
    // The array read last, also when it had been read before.
    struct TCurrent {
        TString mId;
        const std::vector<int>* mInts = nullptr;
        const std::vector<float>* mFloats = nullptr;
        const std::vector<TString>* mNames = nullptr;
    };

    void ReadFloatArray(const TiXmlElement* array);
    void ReadIntArray(const TiXmlElement* array);
    bool ReadNameArray(const TiXmlElement* array);
    bool ReadAccessor(const TString& sourceId, const TiXmlElement* source);

    // Arrays live in map nodes, so accessors may point at them for the whole import.
    std::map<TString, std::vector<int>> mIntArrays;
    std::map<TString, std::vector<float>> mFloatArrays;
    std::map<TString, std::vector<TString>> mNameArrays;
    std::map<TString, TDaeAccessor<float>> mFloatAccessors;
    std::map<TString, TDaeAccessor<int>> mIntAccessors;
    std::map<TString, TDaeAccessor<TString>> mNameAccessors;
    TCurrent mCurrent;
};

// The number of components of a COLLADA value type, by its lower-cased name; 1 for scalars and
// for unknown names.
int DaeTypeComponentCount(const char* typeName);

// 16 numbers of element text in document order (missing ones 0); elements 3, 7 and 11, the
// translation, are multiplied by scale.
TMat4 ReadTextMatrix(const char* text, float scale);

// One matrix per item into matrices: element k is component k (0 where the accessor has none),
// translation scaled. Empty, and true, for a stride of 16 whose parameter had no name. False
// when some element of an item is missing: fewer than 16 components, or items reaching past
// the end of the array.
bool ReadAccessorMatrices(const TDaeAccessor<float>& accessor, float scale, std::vector<TMat4>& matrices);

} // namespace LF50
