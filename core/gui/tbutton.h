// TButton: the push, toggle and radio button. A layered window whose layers hold one image
// window per look (up, down, rollover; for toggles and radios off, on and the two rollovers),
// with an optional click mask, a click and a rollover sound, and a command run when it fires.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/gui/tlayeredwindow.h"

namespace LF50 {

class TLuaFunction;
class TSound;
class TTexture;

class TButton : public TLayeredWindow {
public:
    enum TType : int32_t { kPush = 0, kToggle = 1, kRadio = 2 };
    enum TState : int32_t { kUp = 0, kDown = 1, kRollover = 2, kFired = 3 };
    // Sound slots are indexed by state.
    static constexpr int32_t kClickSound = 1;
    static constexpr int32_t kRolloverSound = 2;

    // What runs when the button fires.
    class Action {
    public:
        virtual ~Action() = default;
        virtual void Execute(TButton* button) = 0;
    };

    // Runs a Lua function through the window script, with GetButtonName() defined first.
    class LuaAction : public Action {
    public:
        explicit LuaAction(std::unique_ptr<TLuaFunction> function);
        ~LuaAction() override;
        void Execute(TButton* button) override;
        // The Lua statement that defines GetButtonName() answering name, the name quoted so
        // that no byte of it can run as code.
        static TString ButtonNameStatement(const TString& name);

    private:
        std::unique_ptr<TLuaFunction> mFunction;
    };

    TButton();
    ~TButton() override;

    static TWindow* Create();
    const char* GetClassName() const override { return "TButton"; }
    LF50_WINDOW_CLASS_PROTOCOL
    bool OnAttached() override;
    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    // A press held on the button is dropped: its release, wherever it comes, presses nothing.
    void OnCaptureLost() override { OnMouseLeave(); }

    // The click; true when the button's modal is still the top modal afterwards. A toggle flips
    // after its command unless the command set its on state itself.
    virtual bool Press();
    // Plays the state's sound and shows its layer.
    virtual void ShowState(int32_t newState, int32_t oldState);
    virtual void SetState(int32_t state);

    // Fires a button without sound or state change; true when its command took it out of the
    // screen's tree.
    static bool DoAction(TButton* button);

    int32_t GetType() const { return mType; }
    void SetType(int32_t type);
    int32_t GetState() const { return mState; }
    bool IsOn() const { return mOn; }
    void SetOn(bool on);
    void Toggle();
    void SetCommand(Action* action);
    Action* GetCommand() const { return mCommand.get(); }
    void SetSound(int32_t slot, const TString& name);
    const std::shared_ptr<TSound>& GetSound(int32_t slot) const { return mSounds[static_cast<size_t>(slot)]; }
    void SetMask(const std::shared_ptr<TTexture>& texture);
    // False when the point hits the button; otherwise leaves and answers true.
    bool LeaveIfOutside(const TPoint& point);

    // The text of the descendant text window named "label".
    TString GetLabel();
    void SetLabel(const TString& text);

private:
    void PlaySound(int32_t slot);
    void LoadGraphics(TWindowStyle& style, float scale);
    void TurnOffRadioGroup();

    // Bit fields as the type is stored: 4 bits of type, 3 of state, the on bit.
    int32_t mType : 4;
    int32_t mState : 3;
    bool mOn : 1;
    // SetOn or Toggle ran since the last press began: a toggle's command set the state itself.
    bool mOnSetByCommand : 1;
    std::unique_ptr<Action> mCommand;
    std::array<std::shared_ptr<TSound>, 3> mSounds;
    std::vector<uint32_t> mMask;
    int32_t mMaskWidth = 0;
    int32_t mMaskHeight = 0;
};

// The window as a button, or null.
TButton* AsButton(TWindow* window);

} // namespace LF50
