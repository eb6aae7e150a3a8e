// TSingleton<T>: the one slot of an engine singleton, owning its object. A class derives from it
// and adds its own Instance(), which may create the object (classes made on first use) or only
// answer it; Existing() never creates. Main thread, unless the class says otherwise.
#pragma once

#include <memory>
#include <utility>

namespace LF50 {

template <class T>
class TSingleton {
public:
    // The object, null when none exists; never creates one.
    static T* Existing() { return Slot().get(); }
    static bool Exists() { return Slot() != nullptr; }
    // Takes the object (deleting an older one) and answers it.
    static T* Install(std::unique_ptr<T> object)
    {
        Slot() = std::move(object);
        return Existing();
    }
    // Deletes the object; while its destructor runs, Existing() already answers null.
    static void Destroy() { Slot().reset(); }
    // Takes the object out of the slot without deleting it; null when there is none.
    static std::unique_ptr<T> Release() { return std::move(Slot()); }

protected:
    // Makes the object with its default constructor when none exists (T befriends TSingleton<T>
    // when that constructor is private).
    static T* CreateIfMissing()
    {
        if (!Slot())
            Slot().reset(new T());
        return Existing();
    }

private:
    // Never destroyed at exit: an object the shutdown did not delete outlives the program's
    // static destructors instead of running after the layers it uses are gone.
    static std::unique_ptr<T>& Slot()
    {
        static auto* slot = new std::unique_ptr<T>();
        return *slot;
    }
};

} // namespace LF50
