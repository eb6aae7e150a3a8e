// List containers: one table of cases for both list kinds, then each kind's own promises.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tcvlinklist.h"
#include "core/foundation/tcvvectorlist.h"

using namespace LF50;

namespace {

using TIntList = TCvList<int>;

// Flattens a list into a plain vector so that a test can compare its whole contents in one
// expectation. The end iterator is taken once, which suits a list that doesn't change during the
// walk. The loop stops on Equals and not on a null Get, because reading at the end position is a
// caller error that dies in debug builds.
std::vector<int> Forward(const TIntList& list)
{
    std::vector<int> out;
    for (auto it = list.Begin(), end = list.End(); !it->Equals(*end); it->Next())
        out.push_back(*it->Get());
    return out;
}

// Next on a reverse iterator steps towards the front, so the loop has the same shape as in
// Forward: {1, 2, 3} comes out as {3, 2, 1}.
std::vector<int> Reverse(const TIntList& list)
{
    std::vector<int> out;
    for (auto it = list.ReverseBegin(), end = list.ReverseEnd(); !it->Equals(*end); it->Next())
        out.push_back(*it->Get());
    return out;
}

// Fills the list with PushBack because both kinds accept it; PushFront would be refused by the
// vector kind.
template <class TList>
TList Make(const std::vector<int>& values)
{
    TList list;
    for (int v : values)
        list.PushBack(v);
    return list;
}

// One operation on a list, with what each kind answers and holds afterwards.
struct TListCase {
    std::string name;
    std::vector<int> start;
    // Takes the common base type, so one lambda runs unchanged against either kind.
    std::function<bool(TIntList&)> op;
    bool linkResult;
    std::vector<int> linkAfter;
    // False marks an operation the vector kind refuses; vectorAfter then repeats start, since a
    // refusal must leave the contents alone.
    bool vectorResult;
    std::vector<int> vectorAfter;
};

// Walks from the first element, so 0 steps is the first and 2 steps in {1, 2, 3} is the last.
// There is no bounds check: the caller keeps steps within the list.
TIntList::TIterator At(TIntList& list, int steps)
{
    auto it = list.Begin();
    for (int i = 0; i < steps; ++i)
        it->Next();
    return it;
}

const std::vector<TListCase>& ListCases()
{
    // After the name, start and operation, each row gives the link list's answer and contents,
    // then the vector's. The kinds differ on push front, pop front and sort, which the vector
    // refuses even when it is empty. Popping the back of an empty list succeeds on both.
    static const std::vector<TListCase> cases = {
        {"push back onto empty", {}, [](TIntList& l) { return l.PushBack(1); }, true, {1}, true, {1}},
        {"push front", {1, 2}, [](TIntList& l) { return l.PushFront(0); }, true, {0, 1, 2}, false, {1, 2}},
        {"pop front", {1, 2, 3}, [](TIntList& l) { return l.PopFront(); }, true, {2, 3}, false, {1, 2, 3}},
        {"pop front of empty", {}, [](TIntList& l) { return l.PopFront(); }, true, {}, false, {}},
        {"pop back", {1, 2, 3}, [](TIntList& l) { return l.PopBack(); }, true, {1, 2}, true, {1, 2}},
        {"pop back of empty", {}, [](TIntList& l) { return l.PopBack(); }, true, {}, true, {}},
        {"sort", {3, 1, 2}, [](TIntList& l) { return l.Sort(); }, true, {1, 2, 3}, false, {3, 1, 2}},
        {"insert at begin", {2, 3}, [](TIntList& l) { return l.Insert(*l.Begin(), 1); }, true, {1, 2, 3}, true,
         {1, 2, 3}},
        {"insert in the middle", {1, 3}, [](TIntList& l) { return l.Insert(*At(l, 1), 2); }, true, {1, 2, 3}, true,
         {1, 2, 3}},
        {"insert at end", {1, 2}, [](TIntList& l) { return l.Insert(*l.End(), 3); }, true, {1, 2, 3}, true,
         {1, 2, 3}},
        {"insert into empty", {}, [](TIntList& l) { return l.Insert(*l.Begin(), 7); }, true, {7}, true, {7}},
        {"erase first", {1, 2, 3}, [](TIntList& l) { return l.Erase(*l.Begin()); }, true, {2, 3}, true, {2, 3}},
        {"erase middle", {1, 2, 3}, [](TIntList& l) { return l.Erase(*At(l, 1)); }, true, {1, 3}, true, {1, 3}},
        {"erase last", {1, 2, 3}, [](TIntList& l) { return l.Erase(*At(l, 2)); }, true, {1, 2}, true, {1, 2}},
        {"erase through a reverse iterator removes the element it reads", {1, 2, 3},
         [](TIntList& l) { return l.Erase(*l.ReverseBegin()); }, true, {1, 2}, true, {1, 2}},
        {"clear", {1, 2, 3}, [](TIntList& l) { return l.Clear(); }, true, {}, true, {}},
        {"append three to two", {1, 2},
         [](TIntList& l) {
             // A link list is the source for both kinds, so the vector run also covers appending
             // across kinds.
             TCvLinkList<int> other = Make<TCvLinkList<int>>({3, 4, 5});
             return l.Append(other);
         },
         true, {1, 2, 3, 4, 5}, true, {1, 2, 3, 4, 5}},
        {"append an empty list", {1}, [](TIntList& l) { return l.Append(TCvVectorList<int>()); }, true, {1}, true,
         {1}},
        {"append to itself copies the elements present at the start", {1, 2},
         [](TIntList& l) { return l.Append(l); }, true, {1, 2, 1, 2}, true, {1, 2, 1, 2}},
    };
    return cases;
}

template <class TList>
class ListKindTest : public ::testing::Test {};

using ListKinds = ::testing::Types<TCvLinkList<int>, TCvVectorList<int>>;
// Every TYPED_TEST of this suite runs once per type in ListKinds, with TypeParam naming the list
// under test.
TYPED_TEST_SUITE(ListKindTest, ListKinds);

TYPED_TEST(ListKindTest, TableOfOperations)
{
    for (const TListCase& c : ListCases()) {
        // All rows share the same expectations, so the row's name has to be attached to a failure
        // to tell which one broke.
        SCOPED_TRACE(c.name);
        TypeParam list = Make<TypeParam>(c.start);
        // Random access is what tells the kinds apart at run time: true for the vector, false for
        // the link list. It selects which half of the row applies.
        const bool isVector = list.IsRandomAccess();
        const bool result = c.op(list);
        const std::vector<int>& expected = isVector ? c.vectorAfter : c.linkAfter;
        EXPECT_EQ(result, isVector ? c.vectorResult : c.linkResult);
        EXPECT_EQ(Forward(list), expected);
        // The backward walk is checked on its own, since an operation could leave the forward
        // order right and the way back broken.
        EXPECT_EQ(Reverse(list), std::vector<int>(expected.rbegin(), expected.rend()));
        EXPECT_EQ(list.Size(), expected.size());
        EXPECT_EQ(list.IsEmpty(), expected.empty());
    }
}

TYPED_TEST(ListKindTest, NewListIsEmptyAndItsEndsMeet)
{
    TypeParam list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Size(), 0u);
    // Begin equal to End is what makes the loop in Forward run zero times on an empty list; the
    // reverse pair does the same for Reverse.
    EXPECT_TRUE(list.Begin()->Equals(*list.End()));
    EXPECT_TRUE(list.ReverseBegin()->Equals(*list.ReverseEnd()));
}

TYPED_TEST(ListKindTest, FrontBackAndReverseWalk)
{
    TypeParam list = Make<TypeParam>({1, 2, 3});
    EXPECT_EQ(list.Front(), 1);
    EXPECT_EQ(list.Back(), 3);
    // Front and Back answer references, so assigning through them changes the stored elements.
    list.Front() = 10;
    list.Back() = 30;
    EXPECT_EQ(Forward(list), (std::vector<int>{10, 2, 30}));

    // Reverse iterators read the element before their position and step backwards.
    auto it = list.ReverseBegin();
    EXPECT_EQ(*it->Get(), 30);
    it->Next();
    it->Next();
    EXPECT_EQ(*it->Get(), 10);
    it->Next();
    EXPECT_TRUE(it->Equals(*list.ReverseEnd()));
    // Stepping back from the reverse end returns to the first element, the last one a reverse walk
    // reads.
    it->Prev();
    EXPECT_EQ(*it->Get(), 10);
}

TYPED_TEST(ListKindTest, PopFrontThenReverseWalkWhereSupported)
{
    TypeParam list = Make<TypeParam>({1, 2, 3});
    // The answer picks the expectation: a list that popped has lost the 1 and reads {3, 2}
    // backwards, one that refused still holds all three.
    if (list.PopFront())
        EXPECT_EQ(Reverse(list), (std::vector<int>{3, 2}));
    else
        EXPECT_EQ(Reverse(list), (std::vector<int>{3, 2, 1}));
}

TYPED_TEST(ListKindTest, CvFindAnswersTheFirstMatchOrTheEnd)
{
    TypeParam list = Make<TypeParam>({4, 5, 6, 5});
    auto found = CvFind<int>(list.Begin(), list.End(), 5);
    ASSERT_NE(found->Get(), nullptr);
    EXPECT_EQ(*found->Get(), 5);
    // The value 5 stands at positions 1 and 3. The element before the match tells them apart: 4
    // before the first, 6 before the second.
    found->Prev();
    EXPECT_EQ(*found->Get(), 4);

    EXPECT_TRUE(CvFind<int>(list.Begin(), list.End(), 9)->Equals(*list.End()));
    EXPECT_TRUE(CvFind(list, 9)->Equals(*list.End()));
    EXPECT_TRUE(CvFind(list, 6)->Equals(*CvFind<int>(list.Begin(), list.End(), 6)));

    TypeParam empty;
    EXPECT_TRUE(CvFind(empty, 1)->Equals(*empty.End()));
}

TYPED_TEST(ListKindTest, ClonesAndHandlesMoveIndependently)
{
    TypeParam list = Make<TypeParam>({1, 2, 3});
    auto it = list.Begin();
    auto clone = it->Clone();
    clone->Next();
    EXPECT_EQ(*it->Get(), 1);
    EXPECT_EQ(*clone->Get(), 2);
    EXPECT_FALSE(it->Equals(*clone));

    TCvIterator<int> handle(list.Begin());
    TCvIterator<int> copy = handle;
    ++copy;
    EXPECT_EQ(*handle, 1);
    EXPECT_EQ(*copy, 2);
    // Assignment must copy the position and not share it: the handles are equal here, yet
    // advancing one to 3 leaves the other at 2.
    handle = copy;
    EXPECT_TRUE(handle == copy);
    ++handle;
    EXPECT_EQ(*handle, 3);
    EXPECT_EQ(*copy, 2);
}

TYPED_TEST(ListKindTest, IteratorsOfAnotherListAreRefused)
{
    TypeParam list = Make<TypeParam>({1, 2});
    // Holds the same values as the first list, so only the identity of the list can give a foreign
    // iterator away.
    TypeParam other = Make<TypeParam>({1, 2});
    TCvLinkList<int> link = Make<TCvLinkList<int>>({1});
    TCvVectorList<int> vector = Make<TCvVectorList<int>>({1});
    auto foreign = other.Begin();
    // In a debug build the statement runs in a child process that must die with this message. With
    // NDEBUG it runs in place, and the inner expectation checks that the call answers false.
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(list.Insert(*foreign, 0)), "another list");
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(list.Erase(*foreign)), "another list");
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(list.Insert(*link.Begin(), 0)), "another list");
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(list.Erase(*vector.Begin())), "another list");
    // Comparing iterators of two lists is allowed and answers false, even at the same position
    // with the same value.
    EXPECT_FALSE(list.Begin()->Equals(*other.Begin()));
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2}));
}

TYPED_TEST(ListKindTest, EndPositionsAreCallerErrorsThatChangeNothing)
{
    TypeParam list;
    // Where debug checks are compiled out, Front and Back of an empty list still answer a value,
    // here 0.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(list.Front(), 0), "empty list");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(list.Back(), 0), "empty list");

    list.PushBack(1);
    EXPECT_DEBUG_DEATH(EXPECT_EQ(list.End()->Get(), nullptr), "end position");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(list.ReverseEnd()->Get(), nullptr), "end position");
    EXPECT_EQ(Forward(list), (std::vector<int>{1}));
}

TYPED_TEST(ListKindTest, CopiesAreIndependent)
{
    TypeParam list = Make<TypeParam>({1, 2});
    TypeParam copy(list);
    copy.PushBack(3);
    TypeParam assigned;
    assigned = copy;
    // Each copy is changed after it is made, so storage shared by any two of the three lists would
    // show up in the contents below.
    assigned.PopBack();
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(Forward(copy), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Forward(assigned), (std::vector<int>{1, 2}));
}

TEST(LinkListTest, ErasingOneElementLeavesOtherIteratorsValid)
{
    TCvLinkList<int> list = Make<TCvLinkList<int>>({1, 2, 3});
    auto first = list.Begin();
    auto second = first->Clone();
    second->Next();
    auto third = second->Clone();
    third->Next();
    // The second iterator isn't used after this, as its element is gone; only those at the
    // neighbours must survive.
    EXPECT_TRUE(list.Erase(*second));
    EXPECT_EQ(*first->Get(), 1);
    EXPECT_EQ(*third->Get(), 3);
    // One step from the first element now lands on the third, so the neighbours were joined around
    // the erased one.
    first->Next();
    EXPECT_TRUE(first->Equals(*third));
    EXPECT_FALSE(list.IsRandomAccess());
}

TEST(LinkListTest, ErasingAtAnEndPositionDoesNothing)
{
    TCvLinkList<int> list = Make<TCvLinkList<int>>({1, 2});
    // For the link list, erasing at an end position is a harmless success; the vector kind treats
    // it as a caller error.
    EXPECT_TRUE(list.Erase(*list.End()));
    EXPECT_TRUE(list.Erase(*list.ReverseEnd()));
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2}));
    TCvLinkList<int> empty;
    EXPECT_TRUE(empty.Erase(*empty.Begin()));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(LinkListTest, SteppingPastAnEndWrapsThroughTheEndPosition)
{
    TCvLinkList<int> list = Make<TCvLinkList<int>>({1, 2});
    auto it = list.End();
    // The end position lies between the last element and the first: Next from it reads 1, Prev
    // returns to it, and another Prev reads 2.
    it->Next();
    EXPECT_EQ(*it->Get(), 1);
    it->Prev();
    EXPECT_TRUE(it->Equals(*list.End()));
    it->Prev();
    EXPECT_EQ(*it->Get(), 2);
}

TEST(VectorListTest, AfterEraseTheIteratorReadsTheFollowingElement)
{
    TCvVectorList<int> list = Make<TCvVectorList<int>>({1, 2, 3});
    auto it = list.Begin();
    it->Next();
    EXPECT_TRUE(list.Erase(*it));
    // The iterator stayed at position 1, and the 3 moved down into it. A loop that erases must
    // therefore not call Next after an erase, or it skips an element.
    EXPECT_EQ(*it->Get(), 3);
    EXPECT_TRUE(list.IsRandomAccess());
}

TEST(VectorListTest, EraseAtTheEndIsACallerError)
{
    TCvVectorList<int> list = Make<TCvVectorList<int>>({1});
    EXPECT_DEBUG_DEATH(list.Erase(*list.End()), "end position");
    EXPECT_EQ(Forward(list), (std::vector<int>{1}));
}

TEST(VectorListTest, ForwardBeginIsANewIteratorAtTheFirstElement)
{
    TCvVectorList<int> list = Make<TCvVectorList<int>>({4, 5});
    auto first = list.ForwardBegin();
    auto second = list.ForwardBegin();
    EXPECT_TRUE(first->Equals(*list.Begin()));
    first->Next();
    EXPECT_EQ(*first->Get(), 5);
    EXPECT_EQ(*second->Get(), 4) << "each call answers its own iterator";
    first->Next();
    EXPECT_TRUE(first->Equals(*list.End()));
    TCvVectorList<int> empty;
    EXPECT_TRUE(empty.ForwardBegin()->Equals(*empty.End()));
}

TEST(VectorListTest, IteratorsKeepTheirPlaceWhenTheArrayGrows)
{
    TCvVectorList<int> list = Make<TCvVectorList<int>>({1, 2});
    auto it = list.Begin();
    it->Next();
    // Enough pushes to make the array grow while the iterator is held. An iterator that kept an
    // element's address would be left pointing into the old storage.
    for (int i = 0; i < 1000; ++i)
        list.PushBack(i);
    EXPECT_EQ(*it->Get(), 2);
}

TEST(VectorListTest, AppendsFromALinkList)
{
    TCvVectorList<int> list = Make<TCvVectorList<int>>({1});
    // The source is a temporary that is gone after this statement, so the vector must hold its own
    // copies of the elements.
    EXPECT_TRUE(list.Append(Make<TCvLinkList<int>>({2, 3})));
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
}

// An element whose list order is its layer, compared the way sprite children are.
struct TLayered {
    int layer;
    // Not part of the comparison; it shows which of two elements with equal layers came first.
    char name;
};

} // namespace

// A specialization must be declared in a namespace that encloses the template, so the unnamed
// namespace is closed before it and reopened after. It also has to come before the first use that
// sorts such a list.
template <>
struct LF50::TCvLess<std::shared_ptr<TLayered>> {
    bool operator()(const std::shared_ptr<TLayered>& a, const std::shared_ptr<TLayered>& b) const
    {
        // Compares the layers and not the pointers. Both pointers are dereferenced unchecked, so a
        // list holding a null one can't be sorted.
        return a->layer < b->layer;
    }
};

namespace {

TEST(LinkListTest, SortOrdersByLayerAndKeepsEqualLayersInOrder)
{
    TCvLinkList<std::shared_ptr<TLayered>> list;
    for (const TLayered& item : {TLayered{2, 'a'}, TLayered{-1, 'b'}, TLayered{2, 'c'}, TLayered{0, 'd'},
                                 TLayered{-1, 'e'}, TLayered{0, 'f'}})
        list.PushBack(std::make_shared<TLayered>(item));
    EXPECT_TRUE(list.Sort());
    std::string order;
    for (auto it = list.Begin(), end = list.End(); !it->Equals(*end); it->Next())
        order += (*it->Get())->name;
    // Layer -1 holds b and e, layer 0 holds d and f, layer 2 holds a and c, each pair in the order
    // it was pushed; an unstable sort could swap a pair.
    EXPECT_EQ(order, "bedfac");
}

} // namespace
