// The ani and predicate factories and the predicates' keys.
#include "game/anim/anifactory.h"

#include "core/foundation/tflavour.h"
#include "core/gui/twindow.h"
#include "core/script/tluatable.h"
#include "game/anim/anitypes.h"
#include "game/anim/tanilua.h"
#include "game/base/gamecontext.h"

using namespace LF50;

namespace {

// Save names first, then the script names (when given), so that either works for StartAni.
template <class X>
void RegisterAniClass(TAniFactory& factory, const char* saveName, const char* scriptName)
{
    // Register keeps the first builder of a name, so the order of calls decides which class a
    // shared name builds. A script name equal to an earlier save name would be ignored without a
    // sign.
    factory.Register<X>(saveName);
    if (scriptName != nullptr)
        factory.Register<X>(scriptName);
}

// The saver builds actions only from list records: its keys are the class texts alone.
void FillAniFactory(TAniFactory& made, bool scriptNames)
{
    // A null script name makes RegisterAniClass add the save name only, so Create("move") finds
    // nothing in the saver's factory unless a save name has that very text.
    RegisterAniClass<TAniMove>(made, TAniMove::kSaveName, scriptNames ? "move" : nullptr);
    RegisterAniClass<TAniShake>(made, TAniShake::kSaveName, scriptNames ? "shake" : nullptr);
    RegisterAniClass<TAniScale>(made, TAniScale::kSaveName, scriptNames ? "scale" : nullptr);
    RegisterAniClass<TAniRotate>(made, TAniRotate::kSaveName, scriptNames ? "rotate" : nullptr);
    RegisterAniClass<TAniZoom>(made, TAniZoom::kSaveName, scriptNames ? "zoom" : nullptr);
    RegisterAniClass<TAniFunc>(made, TAniFunc::kSaveName, scriptNames ? "func" : nullptr);
    RegisterAniClass<TAction>(made, TAction::kSaveName, scriptNames ? "action" : nullptr);
    RegisterAniClass<TAniCommand>(made, TAniCommand::kSaveName, scriptNames ? "command" : nullptr);
    RegisterAniClass<TAniPathMove>(made, TAniPathMove::kSaveName, scriptNames ? "pathMove" : nullptr);
}

} // namespace

TAniFactory& GetAniFactory()
{
    static TAniFactory game;
    static TAniFactory saver;
    // The initializer of a local static runs once, on the first call, and fills both factories
    // together. Later calls only choose between them.
    static const bool filled = [] {
        FillAniFactory(game, true);
        FillAniFactory(saver, false);
        return true;
    }();
    (void)filled;
    // The flavour is asked on each call, so the reference should not be kept across a change of
    // flavour.
    return TFlavour::Current().HasSaverAniRevision() ? saver : game;
}

TAniPredicateFactory& GetAniPredicateFactory()
{
    static TAniPredicateFactory factory;
    static const bool filled = [] {
        TAniPredicateFactory& made = factory;
        made.Register<TWindowAniPredicate<TAni>>("");
        // TWindowAniPredicate tests the class by dynamic_cast, so this entry also selects anis of
        // classes derived from TAniTransform.
        made.Register<TWindowAniPredicate<TAniTransform>>("transform");
        made.Register<TWindowAniPredicate<TAniMove>>("move");
        made.Register<TWindowAniPredicate<TAniShake>>("shake");
        made.Register<TWindowAniPredicate<TAniScale>>("scale");
        made.Register<TWindowAniPredicate<TAniRotate>>("rotate");
        made.Register<TWindowAniPredicate<TAniZoom>>("zoom");
        made.Register<TWindowAniPredicate<TAniFunc>>("func");
        // Actions and commands are told apart by their text and not by a target window, hence the
        // other predicate template.
        made.Register<TNamedAniPredicate<TAction>>("action");
        made.Register<TNamedAniPredicate<TAniCommand>>("command");
        made.Register<TWindowAniPredicate<TAniPathMove>>("pathMove");
        return true;
    }();
    (void)filled;
    return factory;
}

TWindow* FindPredicateWindow(const TString& name)
{
    // When the game runs, its answer is final: a name it does not find is not searched for under
    // the root.
    if (TGameContext* game = GetGameContext())
        return game->FindItemWindow(name);
    TWindow* root = GetAniRootWindow();
    return root != nullptr ? root->FindByName(name) : nullptr;
}

template <class T>
void TWindowAniPredicate<T>::InitFromTable(TLuaTable& table)
{
    // The name is resolved once, here, and only the pointer is kept. When no window is found the
    // pointer is null and Matches refuses every ani.
    mWindow = FindPredicateWindow(table.GetString("target", TString()));
}

template <>
void TNamedAniPredicate<TAction>::InitFromTable(TLuaTable& table)
{
    mName = table.GetString("table", TString());
}

template <>
bool TNamedAniPredicate<TAction>::Matches(const TAni& ani) const
{
    // The cast gives null for an ani of another class, so an equal text in a different kind of ani
    // does not match.
    const auto* action = dynamic_cast<const TAction*>(&ani);
    return action != nullptr && action->GetTableName() == mName;
}

template <>
void TNamedAniPredicate<TAniCommand>::InitFromTable(TLuaTable& table)
{
    mName = table.GetString("command", TString());
}

template <>
bool TNamedAniPredicate<TAniCommand>::Matches(const TAni& ani) const
{
    const auto* command = dynamic_cast<const TAniCommand*>(&ani);
    return command != nullptr && command->GetCommand() == mName;
}

// InitFromTable is defined in this file and not in the header, so other units can link only
// against the instantiations named here. A new window predicate needs its own line.
template class TWindowAniPredicate<TAni>;
template class TWindowAniPredicate<TAniTransform>;
template class TWindowAniPredicate<TAniMove>;
template class TWindowAniPredicate<TAniShake>;
template class TWindowAniPredicate<TAniScale>;
template class TWindowAniPredicate<TAniRotate>;
template class TWindowAniPredicate<TAniZoom>;
template class TWindowAniPredicate<TAniFunc>;
template class TWindowAniPredicate<TAniPathMove>;
