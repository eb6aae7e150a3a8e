// The engine type protocol: class names and ids, IsKindOf, SharedCast, DeleteAllAndClear.

// Run-time class identity without language RTTI: every taking-part class answers
// GetClassName and IsKindOf (a ClassId); SharedCast turns a plain pointer into a shared
// pointer of a derived class through the object's own weak self-reference.
//
// Use: derive the root of a family from TTypedObject; put LF50_CLASS_PROTOCOL in the public
// part of every class of the family; in its .cpp, inside the class's namespace, define its id with
// LF50_DEFINE_CLASS_ID (window classes define ClassId themselves, answering their creator
// function) and its answers with LF50_DEFINE_ROOT_CLASS or LF50_DEFINE_DERIVED_CLASS.
#pragma once

#include <memory>
#include <vector>

namespace LF50 {

// The address of a per-class static function; only its identity matters.
using ClassId = void (*)();

template <class Function>
ClassId MakeClassId(Function* function)
{
    return reinterpret_cast<ClassId>(function);
}

class TTypedObject {
public:
    virtual ~TTypedObject() = default;
    // The class's own name ("TClock").
    virtual const char* GetClassName() const = 0;
    // True for the class's own id and for the id of every base class that takes part.
    virtual bool IsKindOf(ClassId id) const = 0;
};

// A shared pointer to the object as T when it is not null, is a kind of T and is still owned
// by shared pointers; otherwise an empty pointer (also for an expired self-reference, or an
// object that was never shared).
template <class T, class U>
std::shared_ptr<T> SharedCast(U* object)
{
    if (object == nullptr || !object->IsKindOf(T::ClassId()))
        return {};
    auto self = object->weak_from_this().lock();
    if (!self)
        return {};
    return std::shared_ptr<T>(std::move(self), static_cast<T*>(object));
}

// Deletes every element of a vector of owned pointers, then empties it (capacity kept).
template <class T>
void DeleteAllAndClear(std::vector<T*>& owned)
{
    for (T* element : owned)
        delete element;
    owned.clear();
}

} // namespace LF50

// Declarations of the protocol inside a class body (public part).
#define LF50_CLASS_PROTOCOL                                                                                            \
    static ::LF50::ClassId ClassId();                                                                                  \
    const char* GetClassName() const override;                                                                         \
    bool IsKindOf(::LF50::ClassId id) const override;

// Defines ThisClass::ClassId as the address of that very function.
#define LF50_DEFINE_CLASS_ID(ThisClass)                                                                                \
    ::LF50::ClassId ThisClass::ClassId() { return ::LF50::MakeClassId(&ThisClass::ClassId); }

// Answers for a class whose bases do not take part.
#define LF50_DEFINE_ROOT_CLASS(ThisClass)                                                                              \
    const char* ThisClass::GetClassName() const { return #ThisClass; }                                                 \
    bool ThisClass::IsKindOf(::LF50::ClassId id) const { return id == ThisClass::ClassId(); }

// Answers for a class derived from a taking-part base: its own id, then the base's answer.
#define LF50_DEFINE_DERIVED_CLASS(ThisClass, BaseClass)                                                                \
    const char* ThisClass::GetClassName() const { return #ThisClass; }                                                 \
    bool ThisClass::IsKindOf(::LF50::ClassId id) const                                                                 \
    {                                                                                                                  \
        return id == ThisClass::ClassId() || BaseClass::IsKindOf(id);                                                  \
    }
