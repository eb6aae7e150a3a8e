// TCvLinkList: the TCvList over a doubly linked list.

// Iterators stay valid while other elements are inserted or erased; stepping past either end
// wraps through the end position, as in a ring with a sentinel node.
#pragma once

#include <cassert>
#include <iterator>
#include <list>

#include "core/foundation/tcvlist.h"

namespace LF50 {

template <class T>
class TCvLinkList : public TCvList<T> {
public:
    using TIteratorData = typename TCvList<T>::TIteratorData;
    using TIterator = typename TCvList<T>::TIterator;

    TCvLinkList() = default;
    TCvLinkList(const TCvLinkList&) = default;
    TCvLinkList& operator=(const TCvLinkList&) = default;
    ~TCvLinkList() override = default;

    TIterator Begin() override { return MakeForward(mList.begin()); }
    TIterator Begin() const override { return Mutable().Begin(); }
    TIterator End() override { return MakeForward(mList.end()); }
    TIterator End() const override { return Mutable().End(); }
    TIterator ReverseBegin() override { return MakeReverse(mList.end()); }
    TIterator ReverseBegin() const override { return Mutable().ReverseBegin(); }
    TIterator ReverseEnd() override { return MakeReverse(mList.begin()); }
    TIterator ReverseEnd() const override { return Mutable().ReverseEnd(); }

    bool Insert(const TIteratorData& position, const T& element) override
    {
        const TNodeIter* node = Own(position);
        if (node == nullptr)
            return false;
        mList.insert(node->mPos, element);
        return true;
    }
    bool IsEmpty() const override { return mList.empty(); }
    bool PushBack(const T& element) override { mList.push_back(element); return true; }
    bool PushFront(const T& element) override { mList.push_front(element); return true; }
    bool PopBack() override
    {
        if (!mList.empty())
            mList.pop_back();
        return true;
    }
    bool PopFront() override
    {
        if (!mList.empty())
            mList.pop_front();
        return true;
    }
    bool Erase(const TIteratorData& position) override
    {
        const TNodeIter* node = Own(position);
        if (node == nullptr)
            return false;
        // An end position erases nothing: callers erase what a search answered without
        // testing it first.
        const TPos target = node->ElementPos();
        if (target != mList.end())
            mList.erase(target);
        return true;
    }
    bool Clear() override { mList.clear(); return true; }
    bool Sort() override { mList.sort(TCvLess<T>()); return true; }
    std::size_t Size() const override { return mList.size(); }
    bool IsRandomAccess() const override { return false; }

    // Visits every element in order with no iterator object on the heap: for walks made every
    // frame. The element visited may be erased by the visit; others may not.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (auto pos = mList.begin(); pos != mList.end();)
            visit(*pos++);
    }

private:
    using TPos = typename std::list<T>::iterator;

    // The common part of both iterator kinds: the list and a node (end() is the sentinel).
    class TNodeIter : public TIteratorData {
    public:
        TNodeIter(std::list<T>* list, TPos pos) : mList(list), mPos(pos) {}

        // The node whose element this iterator reads (end() when none).
        virtual TPos ElementPos() const = 0;

        T* Get() override
        {
            const TPos pos = ElementPos();
            assert(pos != mList->end() && "Get at an end position");
            return pos != mList->end() ? &*pos : nullptr;
        }
        const T* Get() const override { return const_cast<TNodeIter*>(this)->Get(); }
        bool Equals(const TIteratorData& other) const override
        {
            const auto* o = dynamic_cast<const TNodeIter*>(&other);
            return o != nullptr && o->mList == mList && o->mPos == mPos;
        }

        void StepForward() { mPos = mPos == mList->end() ? mList->begin() : std::next(mPos); }
        void StepBack() { mPos = mPos == mList->begin() ? mList->end() : std::prev(mPos); }
        TPos Before() const { return mPos == mList->begin() ? mList->end() : std::prev(mPos); }

        std::list<T>* mList;
        TPos mPos;
    };

    class TForwardIter final : public TNodeIter {
    public:
        using TNodeIter::TNodeIter;
        TIterator Clone() const override { return std::make_unique<TForwardIter>(*this); }
        TPos ElementPos() const override { return this->mPos; }
        void Next() override { this->StepForward(); }
        void Prev() override { this->StepBack(); }
    };

    class TReverseIter final : public TNodeIter {
    public:
        using TNodeIter::TNodeIter;
        TIterator Clone() const override { return std::make_unique<TReverseIter>(*this); }
        TPos ElementPos() const override { return this->Before(); }
        void Next() override { this->StepBack(); }
        void Prev() override { this->StepForward(); }
    };

    TIterator MakeForward(TPos pos) { return std::make_unique<TForwardIter>(&mList, pos); }
    TIterator MakeReverse(TPos pos) { return std::make_unique<TReverseIter>(&mList, pos); }
    TCvLinkList& Mutable() const { return const_cast<TCvLinkList&>(*this); }

    // The iterator as one of this list's own; null (and an assertion) for anything else.
    const TNodeIter* Own(const TIteratorData& position) const
    {
        const auto* node = dynamic_cast<const TNodeIter*>(&position);
        const bool own = node != nullptr && node->mList == &mList;
        assert(own && "iterator of another list");
        return own ? node : nullptr;
    }

    std::list<T> mList;
};

} // namespace LF50
