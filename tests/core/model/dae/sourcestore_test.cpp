// COLLADA sources: arrays split on any white space, accessors and their components, the type
// table, and the two matrix readers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/txmldocument.h"
#include "core/model/dae/tdaesourcestore.h"
#include "core/model/dae/tdaexml.h"

using namespace LF50;

namespace {

// Reads every "source" of the text into a store; ReadSource's results ANDed.
struct TStore {
    // The sources are wrapped in a root element, as the text may hold several of them and XML
    // allows a single root.
    explicit TStore(const std::string& sources)
    {
        const std::string text = "<root>" + sources + "</root>";
        EXPECT_TRUE(mXml.Parse(text.data(), text.size(), "sources"));
        // The &= evaluates ReadSource even after an earlier failure, so the sources that follow
        // are still read into the store.
        DaeForEachChild(mXml.Root(), "source", [&](const TiXmlElement* source) { mOk &= mStore.ReadSource(source); });
    }

    // The store is searched by an input element, not by id, so a temporary one pointing at #id is
    // made. The result can be null, as it is for a source whose accessor names an unknown array.
    const TDaeAccessor<float>* Floats(const std::string& id)
    {
        TiXmlElement input("input");
        input.SetAttribute("source", ("#" + id).c_str());
        return mStore.FindFloatAccessor(&input);
    }
    const TDaeAccessor<TString>* Names(const std::string& id)
    {
        TiXmlElement input("input");
        input.SetAttribute("source", ("#" + id).c_str());
        return mStore.FindNameAccessor(&input);
    }

    TXmlDocument mXml;
    TDaeSourceStore mStore;
    bool mOk = true;
};

// The array given must have the id a, which the accessor refers to. The default count of 8 items
// is larger than the number of values the tests write out, so a test can also read items for which
// the array holds no value.
std::string Source(const std::string& array, const std::string& accessor = "count=\"8\"")
{
    return "<source id=\"s\">" + array + "<technique_common><accessor source=\"#a\" " + accessor +
        "><param name=\"V\" type=\"float\"/></accessor></technique_common></source>";
}

std::vector<float> Values(const TDaeAccessor<float>& accessor, int items)
{
    std::vector<float> values;
    for (int i = 0; i < items; ++i)
        values.push_back(accessor.Value(i, 0));
    return values;
}

} // namespace

TEST(DaeSourceStoreTest, ListsSplitOnAnyWhiteSpace)
{
    struct TCase {
        const char* text;
        std::vector<int> expected;
    };
    // In the last row a word that is no number reads as 0 and keeps its place in the list, and a
    // value too large for int stops at the largest one, 2147483647.
    const TCase cases[] = {
        {"7 8", {7, 8}},
        {"\n  5 6 7", {5, 6, 7}},
        {"5  6 7", {5, 6, 7}},
        {"5\n6\t7 ", {5, 6, 7}},
        {"", {}},
        {"   ", {}},
        {"-3 x 99999999999", {-3, 0, 2147483647}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DaeReadInts(c.text), c.expected) << c.text;
    EXPECT_EQ(DaeReadFloats("5  6\n7\t-1.5e1"), (std::vector<float>{5, 6, 7, -15}));
    const std::string longName(100, 'n');
    const std::vector<TString> names = DaeReadNames(("a\nb  " + longName).c_str());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[1].CStr(), "b");
    EXPECT_EQ(names[2].View(), longName);
}

// A float array whose text and count disagree is no error. Surplus values are dropped, as with
// count 2 over 1 2 3, missing ones read as 0, and without a count the array takes what the text
// holds.
TEST(DaeSourceStoreTest, FloatArraysFitTheirCount)
{
    struct TCase {
        const char* array;
        std::vector<float> expected; // the first five items
    };
    const TCase cases[] = {
        {"<float_array id=\"a\" count=\"3\">1 2 3</float_array>", {1, 2, 3, 0, 0}},
        {"<float_array id=\"a\" count=\"2\">1 2 3</float_array>", {1, 2, 0, 0, 0}},
        {"<float_array id=\"a\" count=\"4\">5  6 7</float_array>", {5, 6, 7, 0, 0}},
        {"<float_array id=\"a\" count=\"2000000000\">1 2</float_array>", {1, 2, 0, 0, 0}},
        {"<float_array id=\"a\">1.5 -2 3e1 4</float_array>", {1.5f, -2, 30, 4, 0}},
    };
    for (const TCase& c : cases) {
        TStore store(Source(c.array));
        EXPECT_TRUE(store.mOk) << c.array;
        ASSERT_NE(store.Floats("s"), nullptr) << c.array;
        EXPECT_EQ(Values(*store.Floats("s"), 5), c.expected) << c.array;
    }
}

// Unlike float arrays, a name array with fewer names than its count fails the read, though the
// names found can still be looked up. Too many names are cut to the count, so a count of 0 gives
// empty names and no error.
TEST(DaeSourceStoreTest, NameArraysFailShortOfTheirCount)
{
    struct TCase {
        const char* count;
        const char* names;
        bool ok;
        std::vector<std::string> expected;
    };
    const TCase cases[] = {
        {"3", "a b", false, {"a", "b", ""}},
        {"2", "a\nb c", true, {"a", "b", ""}},
        {"0", "a", true, {"", "", ""}},
    };
    for (const TCase& c : cases) {
        TStore store(std::string("<source id=\"s\"><Name_array id=\"a\" count=\"") + c.count + "\">" + c.names +
                     "</Name_array><technique_common><accessor source=\"#a\" count=\"3\"><param name=\"J\" "
                     "type=\"Name\"/></accessor></technique_common></source>");
        EXPECT_EQ(store.mOk, c.ok) << c.names;
        const TDaeAccessor<TString>* names = store.Names("s");
        std::vector<std::string> read;
        for (int i = 0; i < 3; ++i)
            read.emplace_back(names != nullptr ? names->Value(i, 0).CStr() : "?");
        EXPECT_EQ(read, c.expected) << c.names;
    }
}

TEST(DaeSourceStoreTest, AccessorsPickNamedComponents)
{
    TStore store("<source id=\"s\"><float_array id=\"a\" count=\"6\">1 2 3 4 5 6</float_array><technique_common>"
                 "<accessor source=\"#a\" count=\"2\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
                 "<param type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
                 "<source id=\"m\"><float_array id=\"b\" count=\"16\">0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"
                 "</float_array><technique_common><accessor source=\"#b\" count=\"1\" stride=\"0\">"
                 "<param name=\"T\" type=\"FLOAT4X4\"/></accessor></technique_common></source>"
                 "<source id=\"off\"><float_array id=\"c\" count=\"4\">1 2 3 4</float_array><technique_common>"
                 "<accessor source=\"#c\" count=\"2\" offset=\"1\" stride=\"2\"><param name=\"A\" type=\"float2\"/>"
                 "</accessor></technique_common></source>"
                 "<source id=\"empty\"><float_array id=\"d\" count=\"2\">1 2</float_array><technique_common>"
                 "<accessor source=\"#d\" count=\"0\"><param name=\"A\" type=\"float\"/></accessor>"
                 "</technique_common></source>");
    EXPECT_TRUE(store.mOk);
    const TDaeAccessor<float>* s = store.Floats("s");
    ASSERT_NE(s, nullptr);
    // An unnamed param takes up a place in the item but gives no component, so X is at 0 and Z at
    // 2.
    EXPECT_EQ(s->mComponents, (std::vector<int>{0, 2}));
    // Item 1 starts at 1 * 3 = 3, where the array holds 4; its second component is 2 further on,
    // at index 5, which holds 6.
    EXPECT_EQ(s->Value(1, 0), 4);
    EXPECT_EQ(s->Value(1, 1), 6);
    EXPECT_EQ(s->Value(1, 2), 0); // no such component
    EXPECT_EQ(s->Value(2, 0), 0); // no such item

    const TDaeAccessor<float>* m = store.Floats("m");
    ASSERT_NE(m, nullptr);
    // The stride of 0 in the text is raised to 1, and the one param of a matrix type spreads over
    // 16 components.
    EXPECT_EQ(m->mStride, 1);
    EXPECT_EQ(m->mComponents.size(), 16u);

    const TDaeAccessor<float>* off = store.Floats("off");
    ASSERT_NE(off, nullptr);
    // The index is offset + item * stride + component. Item 0 reads 1 + 0 + 0, the value 2; item
    // 1, component 1 reads 1 + 2 + 1 = 4, one past the last index.
    EXPECT_EQ(off->Value(0, 0), 2);
    EXPECT_EQ(off->Value(1, 1), 0); // past the array

    const TDaeAccessor<float>* empty = store.Floats("empty");
    ASSERT_NE(empty, nullptr);
    // With no items the accessor exists but has no array, so code that uses mArray directly has to
    // check it; Value gives 0.
    EXPECT_EQ(empty->mArray, nullptr);
    EXPECT_EQ(empty->Value(0, 0), 0);
}

TEST(DaeSourceStoreTest, TypeTableCountsComponentsOfAnyCase)
{
    // Case does not matter, and a missing or unknown type counts as one component. One digit at
    // the end is the count itself, even for float7, and two digits around an x are multiplied:
    // float3x2 gives 6.
    const std::pair<const char*, int> cases[] = {
        {"float", 1},    {"Name", 1},   {nullptr, 1},     {"unknown", 1},   {"float2", 2},
        {"INT3", 3},     {"bool4", 4},  {"float2x2", 4},  {"float3x2", 6},  {"float7", 7},
        {"float4x2", 8}, {"int3x3", 9}, {"float4x3", 12}, {"FLOAT4X4", 16}, {"int4x4", 16},
    };
    for (const auto& [type, count] : cases)
        EXPECT_EQ(DaeTypeComponentCount(type), count) << (type != nullptr ? type : "(none)");
}

TEST(DaeSourceStoreTest, FirstArrayAndAccessorOfAnIdWin)
{
    // Sources s and t both declare an array with id a. The accessor of t refers to #a and so gets
    // the first one, 1 2, not the 8 9 beside it.
    TStore store("<source id=\"s\"><float_array id=\"a\" count=\"2\">1 2</float_array><technique_common>"
                 "<accessor source=\"#a\" count=\"2\"><param name=\"V\" type=\"float\"/></accessor>"
                 "</technique_common></source>"
                 "<source id=\"t\"><float_array id=\"a\" count=\"2\">8 9</float_array><technique_common>"
                 "<accessor source=\"#a\" count=\"2\"><param name=\"V\" type=\"float\"/></accessor>"
                 "</technique_common></source>"
                 // An accessor naming its own source reads the array read last.
                 "<source id=\"self\"><float_array id=\"b\" count=\"1\">5</float_array><technique_common>"
                 "<accessor source=\"#self\" count=\"1\"><param name=\"V\" type=\"float\"/></accessor>"
                 "</technique_common></source>");
    EXPECT_TRUE(store.mOk);
    EXPECT_EQ(Values(*store.Floats("t"), 2), (std::vector<float>{1, 2}));
    ASSERT_NE(store.Floats("self"), nullptr);
    EXPECT_EQ(store.Floats("self")->Value(0, 0), 5);

    TStore missing("<source id=\"s\"><float_array id=\"a\" count=\"1\">1</float_array><technique_common>"
                   "<accessor source=\"#nothing\" count=\"1\"><param name=\"V\" type=\"float\"/></accessor>"
                   "</technique_common></source>");
    // An accessor whose array is not found fails the read and is not stored.
    EXPECT_FALSE(missing.mOk);
    EXPECT_EQ(missing.Floats("s"), nullptr);
}

TEST(DaeSourceStoreTest, MatricesReadInDocumentOrderWithScaledTranslation)
{
    // The scale applies to the translation at 3, 7 and 11 only: 10, 20 and 30 become 5, 10 and 15,
    // while the rest stays as written.
    const TMat4 m = ReadTextMatrix("1 0 0 10\n0 1 0 20 0 0 1 30 0 0 0 1", 0.5f);
    const float expected[16] = {1, 0, 0, 5, 0, 1, 0, 10, 0, 0, 1, 15, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m.m[k], expected[k]) << k;
    const TMat4 shortText = ReadTextMatrix("2 3", 1.0f);
    EXPECT_EQ(shortText.m[1], 3);
    EXPECT_EQ(shortText.m[15], 0); // missing values are 0

    // The first matrix of m has the translation 2, 4, 6, halved on reading. The second has 2 on
    // its diagonal, which the scale must leave alone.
    TStore store("<source id=\"m\"><float_array id=\"a\" count=\"32\">"
                 "1 0 0 2 0 1 0 4 0 0 1 6 0 0 0 1 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1</float_array><technique_common>"
                 "<accessor source=\"#a\" count=\"2\" stride=\"16\"><param name=\"T\" type=\"float4x4\"/></accessor>"
                 "</technique_common></source>"
                 "<source id=\"unnamed\"><float_array id=\"b\" count=\"16\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
                 "</float_array><technique_common><accessor source=\"#b\" count=\"1\" stride=\"16\">"
                 "<param type=\"float4x4\"/></accessor></technique_common></source>");
    std::vector<TMat4> matrices;
    EXPECT_TRUE(ReadAccessorMatrices(*store.Floats("m"), 0.5f, matrices));
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_EQ(matrices[0].m[3], 1);
    EXPECT_EQ(matrices[0].m[11], 3);
    EXPECT_EQ(matrices[1].m[10], 2);
    // The only param has no name, so there are no components and no matrices come out. That counts
    // as success, and the vector loses the two matrices left from the call before.
    EXPECT_TRUE(ReadAccessorMatrices(*store.Floats("unnamed"), 1.0f, matrices));
    EXPECT_TRUE(matrices.empty());
}

TEST(DaeSourceStoreTest, MatricesWithMissingElementsReadAsFailure)
{
    // count 2 of stride 16 over 20 values; one named float; sixteen named floats, the last
    // reaching past the array by its offset.
    TStore store("<source id=\"short\"><float_array id=\"a\" count=\"20\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 7 7 7 7"
                 "</float_array><technique_common><accessor source=\"#a\" count=\"2\" stride=\"16\">"
                 "<param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>"
                 "<source id=\"scalar\"><float_array id=\"b\" count=\"2\">0 1</float_array><technique_common>"
                 "<accessor source=\"#b\" count=\"2\" stride=\"1\"><param name=\"TIME\" type=\"float\"/></accessor>"
                 "</technique_common></source>"
                 "<source id=\"offset\"><float_array id=\"c\" count=\"16\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
                 "</float_array><technique_common><accessor source=\"#c\" count=\"1\" stride=\"16\" offset=\"1\">"
                 "<param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>");
    // The second matrix of short would need values up to index 31, scalar has one component
    // instead of 16, and offset reads index 16 of an array that ends at 15.
    for (const char* id : {"short", "scalar", "offset"}) {
        SCOPED_TRACE(id);
        std::vector<TMat4> matrices;
        EXPECT_FALSE(ReadAccessorMatrices(*store.Floats(id), 1.0f, matrices));
    }
    // What could be read is still there.
    std::vector<TMat4> matrices;
    ReadAccessorMatrices(*store.Floats("short"), 1.0f, matrices);
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_EQ(matrices[0].m[15], 1);
    // Item 1 starts at index 16, the first of the sevens. Its last element would be index 31 and
    // reads as 0.
    EXPECT_EQ(matrices[1].m[0], 7);
    EXPECT_EQ(matrices[1].m[15], 0);
}
