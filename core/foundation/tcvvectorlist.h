// TCvVectorList: the TCvList over a contiguous array.

// It appends, inserts and erases but does not push or pop at the front and does not sort.
// Iterators hold an index, so an iterator keeps reading the same place after the array grows
// or shrinks.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

#include "core/foundation/tcvlist.h"

namespace LF50 {

// Stores the elements in one array and hands out iterators that hold a pointer to that array and a
// signed index, not an element's address. Begin and its siblings build forward or reverse
// iterators through Make; Insert and Erase take one back, check through Own that it belongs to
// this list, and turn its index into an array position. Moving an iterator does no range check;
// the index is tested when an element is read, inserted or erased.
template <class T>
class TCvVectorList : public TCvList<T> {
public:
    using TIteratorData = typename TCvList<T>::TIteratorData;
    using TIterator = typename TCvList<T>::TIterator;

    TCvVectorList() = default;
    TCvVectorList(const TCvVectorList&) = default;
    TCvVectorList& operator=(const TCvVectorList&) = default;
    ~TCvVectorList() override = default;

    TIterator Begin() override { return Make<TForwardIter>(0); }
    TIterator Begin() const override { return Mutable().Begin(); }
    TIterator End() override { return Make<TForwardIter>(Count()); }
    TIterator End() const override { return Mutable().End(); }
    // A reverse iterator holds the index one past the element it reads: in a list of three this
    // one holds 3 and reads element 2, while ReverseEnd holds 0, which gives index -1 and so no
    // element.
    TIterator ReverseBegin() override { return Make<TReverseIter>(Count()); }
    TIterator ReverseBegin() const override { return Mutable().ReverseBegin(); }
    TIterator ReverseEnd() override { return Make<TReverseIter>(0); }
    TIterator ReverseEnd() const override { return Mutable().ReverseEnd(); }
    // A new forward iterator at the first element, like Begin; vector lists only.
    virtual TIterator ForwardBegin() { return Begin(); }

    // Goes by the held index, not by the element read: a reverse iterator holding 2 reads element
    // 1, and the copy lands at index 2, right after it. An index equal to Count() is allowed and
    // appends.
    bool Insert(const TIteratorData& position, const T& element) override
    {
        const TIndexIter* at = Own(position);
        const bool inRange = at != nullptr && at->mIndex >= 0 && at->mIndex <= Count();
        assert(at == nullptr || inRange);
        if (!inRange)
            return false;
        mVector.insert(mVector.begin() + at->mIndex, element);
        return true;
    }
    bool IsEmpty() const override { return mVector.empty(); }
    // std::vector::push_back copes with an element that lives in the same vector.
    bool PushBack(const T& element) override { mVector.push_back(element); return true; }
    bool PushFront(const T&) override { return false; }
    bool PopBack() override
    {
        if (!mVector.empty())
            mVector.pop_back();
        return true;
    }
    bool PopFront() override { return false; }
    // Iterators are not adjusted: after erasing index 1 through a forward iterator, that iterator
    // still holds 1 and reads the element that moved down, so calling Next as well would skip it.
    bool Erase(const TIteratorData& position) override
    {
        const TIndexIter* at = Own(position);
        if (at == nullptr)
            return false;
        const std::ptrdiff_t index = at->ElementIndex();
        const bool inRange = index >= 0 && index < Count();
        assert(inRange && "Erase at an end position");
        if (inRange)
            mVector.erase(mVector.begin() + index);
        return true;
    }
    bool Clear() override { mVector.clear(); return true; }
    bool Sort() override { return false; }
    std::size_t Size() const override { return mVector.size(); }
    bool IsRandomAccess() const override { return true; }

private:
    class TIndexIter : public TIteratorData {
    public:
        TIndexIter(std::vector<T>* vector, std::ptrdiff_t index) : mVector(vector), mIndex(index) {}

        // The index this iterator reads.
        virtual std::ptrdiff_t ElementIndex() const = 0;

        T* Get() override
        {
            const std::ptrdiff_t index = ElementIndex();
            const bool inRange = index >= 0 && index < static_cast<std::ptrdiff_t>(mVector->size());
            assert(inRange && "Get at an end position");
            return inRange ? &(*mVector)[static_cast<std::size_t>(index)] : nullptr;
        }
        const T* Get() const override { return const_cast<TIndexIter*>(this)->Get(); }
        // Compares the held index through the common base class, so a forward and a reverse
        // iterator with the same index are equal although they read different elements.
        bool Equals(const TIteratorData& other) const override
        {
            const auto* o = dynamic_cast<const TIndexIter*>(&other);
            return o != nullptr && o->mVector == mVector && o->mIndex == mIndex;
        }

        std::vector<T>* mVector;
        std::ptrdiff_t mIndex;
    };

    class TForwardIter final : public TIndexIter {
    public:
        using TIndexIter::TIndexIter;
        TIterator Clone() const override { return std::make_unique<TForwardIter>(*this); }
        std::ptrdiff_t ElementIndex() const override { return this->mIndex; }
        // Neither stops nor wraps at the end: the index goes on growing beyond the one End holds,
        // so a walk must test for End before each step.
        void Next() override { ++this->mIndex; }
        void Prev() override { --this->mIndex; }
    };

    class TReverseIter final : public TIndexIter {
    public:
        using TIndexIter::TIndexIter;
        TIterator Clone() const override { return std::make_unique<TReverseIter>(*this); }
        std::ptrdiff_t ElementIndex() const override { return this->mIndex - 1; }
        void Next() override { --this->mIndex; }
        void Prev() override { ++this->mIndex; }
    };

    template <class TIter>
    TIterator Make(std::ptrdiff_t index)
    {
        return std::make_unique<TIter>(&mVector, index);
    }
    std::ptrdiff_t Count() const { return static_cast<std::ptrdiff_t>(mVector.size()); }
    TCvVectorList& Mutable() const { return const_cast<TCvVectorList&>(*this); }

    // The cast gives null for iterators of another list class; the array pointer tells two vector
    // lists apart, so an iterator made from a list does not belong to a copy of that list.
    const TIndexIter* Own(const TIteratorData& position) const
    {
        const auto* at = dynamic_cast<const TIndexIter*>(&position);
        const bool own = at != nullptr && at->mVector == &mVector;
        assert(own && "iterator of another list");
        return own ? at : nullptr;
    }

    std::vector<T> mVector;
};

} // namespace LF50
