// TCvList: the engine's polymorphic list interface, its caller-owned iterators and CvFind.

// Lists are walked through heap-allocated iterators (TCvList::TIteratorData) that the caller
// owns, or through TCvIterator, the owning handle that clones on copy. TCvLinkList and
// TCvVectorList implement the interface.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace LF50 {

// The order Sort uses: the element type's less-than. An element type whose list order is
// not its less-than (sprites by layer) specialises this.
template <class T>
struct TCvLess {
    bool operator()(const T& a, const T& b) const { return a < b; }
};

template <class T>
class TCvList {
public:
    // A position in a list. Forward iterators read the element at their position; reverse
    // iterators read the element before it. An iterator does not keep its list alive and is
    // not updated when the list changes.
    class TIteratorData {
    public:
        virtual ~TIteratorData() = default;
        // A new iterator of the same kind at the same position.
        virtual std::unique_ptr<TIteratorData> Clone() const = 0;
        // The element read at this position; null at an end position (a caller error that
        // asserts in debug builds).
        virtual T* Get() = 0;
        virtual const T* Get() const = 0;
        virtual void Next() = 0;
        virtual void Prev() = 0;
        // True when both hold the same position of the same list.
        virtual bool Equals(const TIteratorData& other) const = 0;
    };
    using TIterator = std::unique_ptr<TIteratorData>;

    virtual ~TCvList() = default;

    // The first and last element. On an empty list they assert in debug builds and answer
    // a default-constructed element in release builds.
    virtual T& Front();
    virtual T& Back();
    const T& Front() const { return const_cast<TCvList*>(this)->Front(); }
    const T& Back() const { return const_cast<TCvList*>(this)->Back(); }

    // New iterators, owned by the caller. An iterator made from a const list must not be
    // used to change its elements.
    virtual TIterator Begin() = 0;
    virtual TIterator Begin() const = 0;
    virtual TIterator End() = 0;
    virtual TIterator End() const = 0;
    virtual TIterator ReverseBegin() = 0;
    virtual TIterator ReverseBegin() const = 0;
    virtual TIterator ReverseEnd() = 0;
    virtual TIterator ReverseEnd() const = 0;

    // Modifiers answer true when done and false when this kind of list does not support the
    // operation (or the iterator does not belong to this list).
    // Inserts a copy before the iterator's position.
    virtual bool Insert(const TIteratorData& position, const T& element) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool PushBack(const T& element) = 0;
    virtual bool PushFront(const T& element) = 0;
    // Remove the last or first element when there is one; an empty list answers true.
    virtual bool PopBack() = 0;
    virtual bool PopFront() = 0;
    // Removes the element the iterator reads; at an end position nothing happens.
    virtual bool Erase(const TIteratorData& position) = 0;
    virtual bool Clear() = 0;
    // Stable sort by TCvLess<T>.
    virtual bool Sort() = 0;
    // Appends copies of the other list's elements in order; false as soon as a PushBack is
    // refused. Appending a list to itself appends the elements present at the start.
    virtual bool Append(const TCvList& other);
    virtual std::size_t Size() const = 0;
    virtual bool IsRandomAccess() const = 0;

protected:
    TCvList() = default;
    TCvList(const TCvList&) = default;
    TCvList& operator=(const TCvList&) = default;

    // What Front and Back answer for an empty list in release builds.
    static T& DefaultElement()
    {
        thread_local T element{};
        element = T{};
        return element;
    }
};

template <class T>
T& TCvList<T>::Front()
{
    if (IsEmpty()) {
        assert(false && "Front of an empty list");
        return DefaultElement();
    }
    return *Begin()->Get();
}

template <class T>
T& TCvList<T>::Back()
{
    if (IsEmpty()) {
        assert(false && "Back of an empty list");
        return DefaultElement();
    }
    TIterator it = End();
    it->Prev();
    return *it->Get();
}

template <class T>
bool TCvList<T>::Append(const TCvList& other)
{
    if (&other == this) {
        // Walking the list while it grows would never reach its end: take a snapshot.
        std::vector<T> snapshot;
        snapshot.reserve(Size());
        for (TIterator it = Begin(), end = End(); !it->Equals(*end); it->Next())
            snapshot.push_back(*it->Get());
        for (const T& element : snapshot)
            if (!PushBack(element))
                return false;
        return true;
    }
    for (TIterator it = other.Begin(), end = other.End(); !it->Equals(*end); it->Next())
        if (!PushBack(*it->Get()))
            return false;
    return true;
}

// The owning handle of a list iterator: copying clones the iterator, destruction deletes it.
template <class T>
class TCvIterator {
public:
    using TData = typename TCvList<T>::TIteratorData;

    TCvIterator() = default;
    TCvIterator(std::unique_ptr<TData> data) : mData(std::move(data)) {}
    TCvIterator(const TCvIterator& other) : mData(other.mData ? other.mData->Clone() : nullptr) {}
    TCvIterator(TCvIterator&&) noexcept = default;
    TCvIterator& operator=(const TCvIterator& other)
    {
        if (this != &other)
            mData = other.mData ? other.mData->Clone() : nullptr;
        return *this;
    }
    TCvIterator& operator=(TCvIterator&&) noexcept = default;

    explicit operator bool() const { return mData != nullptr; }
    TData* GetData() const { return mData.get(); }

    T* Get() const { return mData->Get(); }
    T& operator*() const { return *mData->Get(); }
    T* operator->() const { return mData->Get(); }
    TCvIterator& operator++() { mData->Next(); return *this; }
    TCvIterator& operator--() { mData->Prev(); return *this; }
    bool operator==(const TCvIterator& other) const { return mData->Equals(*other.mData); }

private:
    std::unique_ptr<TData> mData;
};

// Takes both iterators, walks from the first until it equals the second and answers a new
// iterator at the first element equal to the value, or at the second's position.
template <class T>
typename TCvList<T>::TIterator CvFind(typename TCvList<T>::TIterator first, typename TCvList<T>::TIterator last,
                                      const T& value)
{
    for (; !first->Equals(*last); first->Next()) {
        const T* element = first->Get();
        // Null means the walk passed an end without meeting the second iterator (iterators
        // of different lists): stop there rather than walk on.
        if (element == nullptr || *element == value)
            return first;
    }
    return first;
}

// CvFind over a whole list.
template <class T>
typename TCvList<T>::TIterator CvFind(TCvList<T>& list, const T& value)
{
    return CvFind<T>(list.Begin(), list.End(), value);
}

} // namespace LF50
