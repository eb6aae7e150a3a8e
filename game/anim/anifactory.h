// The name-keyed factories of anis and ani predicates, and the predicates that select running
// anis for the stop, remove and query functions: by class and target window, or by an action's
// table name and a command's text. The factories are built on first use and live until exit.
#pragma once

#include <map>
#include <memory>
#include <type_traits>

#include "core/foundation/tstring.h"
#include "game/base/tani.h"

namespace LF50 {
class TLuaTable;
class TWindow;
} // namespace LF50

class TAction;
class TAniCommand;

template <class T>
class TAbstractFactory {
public:
    class TAbstractFactoryBuilder {
    public:
        virtual ~TAbstractFactoryBuilder() = default;
        virtual std::unique_ptr<T> Create() const = 0;
    };

    template <class X>
    class TFactoryBuilderTemplate : public TAbstractFactoryBuilder {
    public:
        std::unique_ptr<T> Create() const override { return std::make_unique<X>(); }
    };

    virtual ~TAbstractFactory() = default;

    // Adds a builder of X under the name; the first registration of a name wins.
    template <class X>
    void Register(const LF50::TString& name)
    {
        if (mBuilders.find(name) == mBuilders.end())
            mBuilders.emplace(name, std::make_unique<TFactoryBuilderTemplate<X>>());
    }
    // A new object of the class registered under exactly that name, or null.
    std::unique_ptr<T> Create(const LF50::TString& name) const
    {
        auto found = mBuilders.find(name);
        return found != mBuilders.end() ? found->second->Create() : nullptr;
    }

private:
    std::map<LF50::TString, std::unique_ptr<TAbstractFactoryBuilder>> mBuilders;
};

// Selects anis of a list.
class TAniPredicate {
public:
    virtual ~TAniPredicate() = default;
    // Reads the predicate's keys from the script's table.
    virtual void InitFromTable(LF50::TLuaTable& table) = 0;
    virtual bool Matches(const TAni& ani) const = 0;
};

// The window a predicate's "target" names: the game controller's item lookup when the game
// runs, else the first window of that name under the root.
LF50::TWindow* FindPredicateWindow(const LF50::TString& name);

// Anis of class T (or derived) whose target is the window; without a window nothing matches.
template <class T>
class TWindowAniPredicate : public TAniPredicate {
public:
    void InitFromTable(LF50::TLuaTable& table) override;
    bool Matches(const TAni& ani) const override
    {
        if (mWindow == nullptr || ani.GetTarget() != mWindow)
            return false;
        if constexpr (std::is_same_v<T, TAni>)
            return true;
        else
            return dynamic_cast<const T*>(&ani) != nullptr;
    }
    void SetWindow(const LF50::TWindow* window) { mWindow = window; }

private:
    const LF50::TWindow* mWindow = nullptr;
};

// Actions by table name ("table") and commands by their text ("command").
template <class T>
class TNamedAniPredicate : public TAniPredicate {
public:
    void InitFromTable(LF50::TLuaTable& table) override;
    bool Matches(const TAni& ani) const override;
    void SetName(const LF50::TString& name) { mName = name; }

private:
    LF50::TString mName;
};

// Defined in anifactory.cpp for the two named predicates.
template <>
bool TNamedAniPredicate<TAction>::Matches(const TAni& ani) const;
template <>
bool TNamedAniPredicate<TAniCommand>::Matches(const TAni& ani) const;

class TAniFactory : public TAbstractFactory<TAni> { };
class TAniPredicateFactory : public TAbstractFactory<TAniPredicate> { };

// The process-wide factories, filled on first use; the action factory is the installed
// flavour's (the saver's knows only the class texts).
TAniFactory& GetAniFactory();
TAniPredicateFactory& GetAniPredicateFactory();
