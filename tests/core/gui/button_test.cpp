// Buttons made from descriptions and driven by event streams: state layers, the click mask,
// firing (messages, commands, closing dialogs), radio groups, keys and sounds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <lua.hpp>

#include "core/foundation/tloader.h"
#include "core/gui/tbutton.h"
#include "core/media/tsoundmanager.h"
#include "core/script/tmessage.h"
#include "tests/support/assetsupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The messages of a journal, without the probes' own input lines.
std::vector<std::string> Messages(const std::vector<std::string>& journal)
{
    // Journal lines look like "panel:msg 3 ok", the receiving window first. Order is kept, so
    // tests can compare the whole sequence.
    std::vector<std::string> messages;
    for (const std::string& line : journal) {
        if (line.find(":msg ") != std::string::npos)
            messages.push_back(line);
    }
    return messages;
}

std::string Plain(int width, int height, uint32_t argb)
{
    // One colour for every pixel: the tests tell pictures apart by the image window that shows
    // them, not by what is in them.
    return EncodeArgbPng(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), argb));
}

// Runs a test body's own command.
class TCallAction : public TButton::Action {
public:
    explicit TCallAction(std::function<void(TButton*)> call) : mCall(std::move(call)) { }
    // The button is handed on to the callable, so a test can change the very button whose press is
    // running.
    void Execute(TButton* button) override { mCall(button); }

private:
    std::function<void(TButton*)> mCall;
};

class ButtonTest : public TGuiTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the pictures are written before a test can describe a
        // button that names them.
        TGuiTest::SetUp();
        for (const char* name : {"a", "b", "c", "d"})
            mWorld.Write(std::string("pics/") + name + ".png", Plain(40, 20, 0xFF808080));
        // Left half dark (outside the button), right half bright.
        mWorld.Write("pics/mask.png",
                     EncodeArgbPng(4, 2,
                                   {0xFF000000, 0xFF131313, 0xFFFFFFFF, 0xFF14FFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF,
                                    0xFF141414}));
    }

    // A button under parent (the screen when null) made from a Lua description.
    TButton* Button(const std::string& description, TWindow* parent = nullptr)
    {
        // The table is kept in a local because CreateWindowFrom gets only the bare pointer and
        // reads the description through it.
        auto table = mLua.Table(description);
        auto* button = new TButton();
        CreateWindowFrom(button, parent != nullptr ? parent : mScreen, table.get());
        return button;
    }

    // The name of the one state image shown.
    static std::string Shown(TButton* button)
    {
        // Names are joined, so two visible layers would give "image0image1" and fail a comparison
        // with one name. An empty string means that no layer is shown.
        std::string shown;
        for (TWindow* child : button->GetChildren()) {
            if (child->HasFlags(TWindow::kFlagVisible))
                shown += child->GetName().CStr();
        }
        return shown;
    }

    void Click(int32_t x, int32_t y)
    {
        // The move puts the pointer on the button before the press, as with a real mouse. The
        // pointer stays there afterwards, so a test that needs a fresh entry must move it away
        // itself.
        Event(kEventMouseMove, x, y);
        Event(kEventButtonDown, x, y);
        Event(kEventLeftButtonUp, x, y);
    }

    TSoundWorld mWorld{false};
    TRenderHarness mHarness{16, 16};
    TDescriptionState mLua;
};

// Buttons made while the loader thread (the sound world's) is busy with a background step, so that
// their pictures stay queued.
class ButtonLoadThreadTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        // Each case takes pictures of its own: a cached one is not queued again.
        for (const char* name : {"e", "f", "g"})
            mWorld.Write(std::string("pics/") + name + ".png", Plain(40, 20, 0xFF808080));
        // The step is marked as background work before it is queued, so it does not itself count
        // in HasForegroundWork().
        mPacking->mBackground = true;
        mPacking->mGate = &mGate;
        TLoader::Instance()->Queue(mPacking, false);
        // Only once the loader thread has arrived at the gate is it certain to be held there.
        // Without this wait it could still take a button's picture first and make the result
        // depend on timing.
        ASSERT_TRUE(mGate.WaitArrived());
    }
    void TearDown() override
    {
        // The gate must open before the wait, or the held step could never finish. The loader has
        // to be idle before the base fixture tears down, as the step still points to mGate, a
        // member of this object.
        mGate.Open();
        EXPECT_TRUE(WaitUntil([] { return !TLoader::Instance()->HasWork(); }));
        ButtonTest::TearDown();
    }

    TGate mGate;
    std::shared_ptr<TFakeAsset> mPacking = TFakeAsset::Create("packing");
};

} // namespace

// What a switch's hold waits for is the picture a button shows at first: a push button's pressed
// and pointed-at pictures are no foreground work, a toggle's are (an "on" toggle shows one).
TEST_F(ButtonLoadThreadTest, OnlyThePicturesShownAtFirstAreForegroundWork)
{
    struct TCase {
        const char* description;
        bool foreground;
    };
    // In the second case the first entry is empty, so only the pressed and pointed-at pictures are
    // queued and nothing counts as foreground. The third has the same empty start, but as a toggle
    // its second entry is the picture of the "on" state.
    const TCase cases[] = {
        {"{ graphics = { 'pics/a', 'pics/b', 'pics/c' } }", true},
        {"{ graphics = { '', 'pics/e', 'pics/f' } }", false},
        {"{ type = 1, graphics = { '', 'pics/g' } }", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.description);
        // Work left over from the case before would make a false result impossible, so the
        // starting point is checked first.
        ASSERT_FALSE(TLoader::Instance()->HasForegroundWork());
        Button(c.description);
        EXPECT_EQ(TLoader::Instance()->HasForegroundWork(), c.foreground);
        TLoader::Instance()->MoveToBackgroundSince(0); // the next case starts with none
    }
}

TEST_F(ButtonTest, GraphicsFillTheStateLayers)
{
    struct TCase {
        const char* description;
        bool on;
        const char* up;
        const char* down;
        const char* rollover;
    };
    // The "on" toggle shows image1 when up, image0 when down and image3 when pointed at. Off, the
    // same four pictures give image0, image1 and image2.
    const TCase cases[] = {
        {"{ graphics = { 'pics/a', 'pics/b', 'pics/c' } }", false, "image0", "image1", "image2"},
        // A missing entry reuses the image window before it.
        {"{ graphics = { 'pics/a', 'pics/b' } }", false, "image0", "image1", "image1"},
        {"{ type = 1, graphics = { 'pics/a', 'pics/b', 'pics/c', 'pics/d' } }", false, "image0", "image1", "image2"},
        {"{ type = 1, graphics = { 'pics/a', 'pics/b', 'pics/c', 'pics/d' } }", true, "image1", "image0", "image3"},
        {"{ type = 2, graphics = { 'pics/a' } }", true, "image0", "image0", "image0"},
        // An empty first entry leaves layer 0 empty.
        {"{ graphics = { '', 'pics/b' } }", false, "", "image1", "image1"},
    };
    for (const TCase& c : cases) {
        // Every button goes straight onto the screen and stays there. They do not disturb each
        // other because states are set directly, without mouse events.
        TButton* button = Button(c.description);
        button->SetOn(c.on);
        const char* expected[] = {c.up, c.down, c.rollover};
        // The state number is also the index into expected, so the array must keep the order up,
        // down, rollover.
        for (int32_t state = 0; state < 3; ++state) {
            button->SetState(state);
            EXPECT_EQ(Shown(button), expected[state]) << c.description << " state " << state;
        }
    }
}

TEST_F(ButtonTest, SizeIsTheLargestOfItsOwnAndTheScaledImages)
{
    // The picture is 40 x 20, and scale 2 makes it 80 x 40 with no size given in the description.
    TButton* scaled = Button("{ type = 1, scale = 2, graphics = { 'pics/a' } }");
    EXPECT_EQ(scaled->GetWidth(), 80);
    EXPECT_EQ(scaled->GetHeight(), 40);
    // Width and height are decided separately: 100 beats the picture's 40, while the picture's 20
    // beats the 10 asked for.
    TButton* larger = Button("{ w = 100, h = 10, graphics = { 'pics/a' } }");
    EXPECT_EQ(larger->GetWidth(), 100);
    EXPECT_EQ(larger->GetHeight(), 20);
}

TEST_F(ButtonTest, ReleaseInsideFiresOnceAndLeavesTheButtonUp)
{
    TProbeWindow* parent = Make("panel", {0, 0, 400, 300});
    TButton* button = Button("{ name = 'ok', x = 10, y = 10, graphics = { 'pics/a', 'pics/b', 'pics/c' } }", parent);
    // The button covers 40 x 20 pixels from (10, 10), so (20, 20) is well inside it.
    Event(kEventMouseMove, 20, 20);
    EXPECT_EQ(button->GetState(), TButton::kRollover);
    Event(kEventButtonDown, 20, 20);
    EXPECT_EQ(button->GetState(), TButton::kDown);
    Event(kEventLeftButtonUp, 20, 20);
    // The state after the release is kUp and not kRollover, although the pointer has not left the
    // button.
    EXPECT_EQ(button->GetState(), TButton::kUp);
    // A press only queues its message. The journal stays empty of messages until the manager hands
    // them out.
    mManager->ProcessMessages();
    EXPECT_EQ(Messages(mJournal), (std::vector<std::string>{"panel:msg 3 ok"}));
}

TEST_F(ButtonTest, LeavingWhilePressedCancelsTheClick)
{
    TProbeWindow* parent = Make("panel", {0, 0, 400, 300});
    TButton* button = Button("{ name = 'ok', x = 10, y = 10, graphics = { 'pics/a', 'pics/b', 'pics/c' } }", parent);
    Event(kEventMouseMove, 20, 20);
    Event(kEventButtonDown, 20, 20);
    // Leaving with the mouse button held drops the press at once and does not wait for the
    // release.
    Event(kEventMouseMove, 200, 200);
    EXPECT_EQ(button->GetState(), TButton::kUp);
    // Coming back with the mouse button still held counts as pointing only, so the state is
    // kRollover and not kDown. The release that follows then has no press to complete.
    Event(kEventMouseMove, 20, 20);
    EXPECT_EQ(button->GetState(), TButton::kRollover);
    EXPECT_EQ(Shown(button), "image2");
    Event(kEventLeftButtonUp, 20, 20);
    EXPECT_EQ(button->GetState(), TButton::kUp);
    mManager->ProcessMessages();
    EXPECT_TRUE(Messages(mJournal).empty());
}

// Pressed when the program loses the focus: that press has no release here, and a release on the
// button once the focus is back presses nothing.
TEST_F(ButtonTest, APressHeldWhenTheFocusGoesNeverFires)
{
    TProbeWindow* parent = Make("panel", {0, 0, 400, 300});
    TButton* button = Button("{ name = 'ok', x = 10, y = 10, graphics = { 'pics/a', 'pics/b', 'pics/c' } }", parent);
    Event(kEventMouseMove, 20, 20);
    Event(kEventButtonDown, 20, 20);
    // The last argument is the new active state, 0 for lost and 1 for regained.
    Event(kEventActiveChanged, 0, 0, 0);
    EXPECT_EQ(button->GetState(), TButton::kUp);
    Event(kEventActiveChanged, 0, 0, 1);
    // The pointer is over the button again when the stray release arrives, so only the forgotten
    // press keeps it from firing.
    Event(kEventMouseMove, 21, 20);
    Event(kEventLeftButtonUp, 21, 20);
    mManager->ProcessMessages();
    EXPECT_TRUE(Messages(mJournal).empty());
    // A complete click must still work, and the single message below also shows that the stray
    // release queued nothing late.
    Click(20, 20);
    mManager->ProcessMessages();
    EXPECT_EQ(Messages(mJournal), (std::vector<std::string>{"panel:msg 3 ok"}));
}

TEST_F(ButtonTest, MaskDecidesWhichPixelsClick)
{
    // 40 x 20 over a 4 x 2 mask: each mask pixel covers 10 x 10.
    struct TCase {
        int32_t x, y;
        bool fires;
    };
    // The point (15, 5) falls on mask pixel (1, 0) and (35, 15) on (3, 1). The case with red at
    // exactly 0x14 shows that the threshold itself counts as inside.
    const TCase cases[] = {
        {5, 5, false},  // black
        {15, 5, false}, // 0x13 in every channel: still below 20
        {25, 5, true},  // white
        {35, 5, true},  // red 0x14 reaches 20
        {35, 15, true}, // 0x14 everywhere
        {5, 15, false}, // black
    };
    TProbeWindow* parent = Make("panel", {0, 0, 400, 300});
    TButton* button = Button("{ name = 'm', mask = 'pics/mask', graphics = { 'pics/a' } }", parent);
    for (const TCase& c : cases) {
        mJournal.clear();
        Click(c.x, c.y);
        // The state must be kUp after a click on a masked pixel as well as after one that fired.
        EXPECT_EQ(button->GetState(), TButton::kUp) << c.x << "," << c.y;
        mManager->ProcessMessages();
        EXPECT_EQ(Messages(mJournal).size(), c.fires ? 1u : 0u) << c.x << "," << c.y;
        // Moving away makes the next click enter the button afresh, so no pointing state carries
        // over between cases.
        Event(kEventMouseMove, 300, 300);
    }
}

TEST_F(ButtonTest, RadioGroupsTurnOffOnlyTheirOwnMembers)
{
    TProbeWindow* parent = Make("panel", {0, 0, 400, 300});
    // beginGroup opens a new group, and the radio buttons made after it under the same parent join
    // it until the next beginGroup. This gives the groups a1, a2 and b1, b2.
    TButton* a1 = Button("{ type = 2, beginGroup = true, on = true }", parent);
    TButton* a2 = Button("{ type = 2 }", parent);
    TButton* b1 = Button("{ type = 2, beginGroup = true, on = true }", parent);
    TButton* b2 = Button("{ type = 2 }", parent);
    EXPECT_TRUE(a1->IsOn());
    EXPECT_TRUE(b1->IsOn());
    // Turning on b2 has to clear b1 and leave a1 alone, although all four are children of one
    // window.
    b2->SetOn(true);
    EXPECT_TRUE(a1->IsOn());
    EXPECT_FALSE(b1->IsOn());
    a2->SetOn(true);
    EXPECT_FALSE(a1->IsOn());
    EXPECT_TRUE(b2->IsOn());
    // A press turns a radio button on; a toggle flips.
    TButton* toggle = Button("{ type = 1, w = 10, h = 10 }", parent);
    // At this point a2 is on, so pressing a1 has to switch both members of the group.
    EXPECT_TRUE(a1->Press());
    EXPECT_TRUE(a1->IsOn());
    EXPECT_FALSE(a2->IsOn());
    toggle->Press();
    EXPECT_TRUE(toggle->IsOn());
    toggle->Press();
    EXPECT_FALSE(toggle->IsOn());
}

// A toggle's command that sets the toggle to the state it switched (a display mode that may
// refuse to change) has the last word; a command that leaves it alone lets the click flip it.
TEST_F(ButtonTest, AToggleWhoseCommandSetsItsOwnStateKeepsIt)
{
    enum TCommand { kLeaves, kSetsOn, kSetsOff, kToggles };
    struct TCase {
        bool on;
        TCommand command;
        bool after;
    };
    // A toggle that is on and set on by its command stays on, where an added flip would turn it
    // off. With kToggles the command's own flip from off to on is the only one that counts.
    const TCase cases[] = {
        {false, kLeaves, true}, {true, kLeaves, false},   {false, kSetsOn, true},
        {true, kSetsOn, true},  {false, kSetsOff, false}, {false, kToggles, true},
    };
    TProbeWindow* parent = Make("panel", {0, 0, 400, 300});
    for (const TCase& c : cases) {
        TButton* toggle =
            Button("{ x = 10, y = 10, type = 1, graphics = { 'pics/a', 'pics/b', 'pics/c', 'pics/d' } }", parent);
        toggle->SetOn(c.on);
        // The lambda refers to c, so the toggle must not outlive this round of the loop. It is
        // destroyed at the end of the body.
        toggle->SetCommand(new TCallAction([&c](TButton* button) {
            if (c.command == kSetsOn || c.command == kSetsOff)
                button->SetOn(c.command == kSetsOn);
            else if (c.command == kToggles)
                button->Toggle();
        }));
        Click(20, 20);
        // With the pointer away the toggle shows its resting picture, image1 for on and image0 for
        // off, not a pointed-at one.
        Event(kEventMouseMove, 300, 300);
        EXPECT_EQ(toggle->IsOn(), c.after) << c.on << " command " << c.command;
        EXPECT_EQ(Shown(toggle), c.after ? "image1" : "image0") << c.on << " command " << c.command;
        // All the toggles lie at the same place, so the old one has to go before the next can be
        // clicked there.
        mManager->SafeDestroyWindow(toggle);
        mManager->DestroyPendingWindows();
    }
}

TEST_F(ButtonTest, CloseButtonPostsCloseBeforePress)
{
    TModalWindow* dialog = Push("dialog", {100, 100, 500, 400});
    TProbeWindow* panel = Make("panel", {0, 0, 400, 300}, dialog);
    TProbeWindow* focus = Make("focus", {0, 0, 1, 1}, dialog);
    // The two messages take different ways: the close message goes to the focused window, the
    // press message to the button's parent. Without this focus window the first one would not
    // reach the journal.
    focus->AllowFocus();
    focus->mTakeMessages = true;
    mManager->SetFocus(focus);
    TButton* button = Button("{ name = 'yes', close = true, w = 50, h = 20 }", panel);
    EXPECT_TRUE(button->Press());
    mManager->ProcessMessages();
    // The close message carries the ID of the dialog and comes first. The press message still
    // arrives after it.
    EXPECT_EQ(Messages(mJournal),
              (std::vector<std::string>{std::string("focus:msg 1 ") + dialog->GetID().CStr(), "panel:msg 3 yes"}));
}

TEST_F(ButtonTest, CommandThatPopsItsModalEndsThePress)
{
    for (const bool toParent : {false, true}) {
        mJournal.clear();
        TModalWindow* dialog = Push("dialog", {0, 0, 500, 400});
        TProbeWindow* panel = Make("panel", {0, 0, 400, 300}, dialog);
        TButton* button = Button(toParent ? "{ name = 'go', sendToParent = true, w = 50, h = 20 }"
                                          : "{ name = 'go', w = 50, h = 20 }",
                                 panel);
        // The command takes away the modal window that holds the button while the press is still
        // running.
        button->SetCommand(new TCallAction([this](TButton*) { mManager->PopModal(); }));
        // The button is brought to kDown first, so that the check for kUp below shows a real
        // change.
        Event(kEventMouseMove, 10, 10);
        Event(kEventButtonDown, 10, 10);
        // The false result tells the caller that the press was cut off by its own command. The
        // button can still be read because popped windows are destroyed only in
        // DestroyPendingWindows.
        EXPECT_FALSE(button->Press()) << toParent;
        EXPECT_EQ(button->GetState(), TButton::kUp) << toParent;
        // With sendToParent the press message is queued in spite of the pop; without it nothing is
        // queued.
        EXPECT_EQ(mManager->GetQueuedMessageCount(), toParent ? 1u : 0u) << toParent;
        // Messages and pending windows are cleared away here so that the second round counts from
        // zero.
        mManager->ProcessMessages();
        mManager->DestroyPendingWindows();
    }
}

TEST_F(ButtonTest, EnterEscapeAndHotKeysFireButtons)
{
    TModalWindow* dialog = Push("dialog", {0, 0, 500, 400});
    TProbeWindow* panel = Make("panel", {0, 0, 400, 300}, dialog);
    Button("{ name = 'ok', default = true, w = 50, h = 20 }", panel);
    Button("{ name = 'cancel', cancel = true, w = 50, h = 20 }", panel);
    Button("{ name = 'one', w = 50, h = 20 }", panel);
    // The key is tied to a button by name, so "one" must match the name in the description above.
    dialog->AddHotKey("@1", "one");
    // Codes 13 and 27 are Enter and Escape and arrive as characters, while the hot key arrives as
    // a key-down event. The three messages must come out in the order of the keys.
    Event(kEventCharacter, 0, 0, 13);
    Event(kEventCharacter, 0, 0, 27);
    Event(kEventKeyDown, 0, 0, '1');
    mManager->ProcessMessages();
    EXPECT_EQ(Messages(mJournal),
              (std::vector<std::string>{"panel:msg 3 ok", "panel:msg 3 cancel", "panel:msg 3 one"}));
}

TEST_F(ButtonTest, SoundsPlayOnEnteringRolloverAndOnFiringOnly)
{
    TProbeWindow* parent = Make("panel", {0, 0, 400, 300});
    TButton* button =
        Button("{ name = 'ok', w = 50, h = 20, sound = 'sounds/second', rolloversound = 'sounds/second' }", parent);
    // Both sounds must have loaded, or the counts below would stay unchanged for the wrong reason.
    ASSERT_TRUE(button->GetSound(TButton::kClickSound));
    ASSERT_TRUE(button->GetSound(TButton::kRolloverSound));
    TSoundManager& sounds = mWorld.Manager();
    Event(kEventMouseMove, 10, 10);
    EXPECT_EQ(sounds.PlayingCount(), 1u);
    // Moving within the button and pressing it add no sound. The count grows from 1 to 2 only with
    // the release that fires.
    Event(kEventMouseMove, 12, 12);
    Event(kEventButtonDown, 12, 12);
    EXPECT_EQ(sounds.PlayingCount(), 1u);
    Event(kEventLeftButtonUp, 12, 12);
    EXPECT_EQ(sounds.PlayingCount(), 2u);
    // Only the parent is disabled here, so the button has to take the windows above it into
    // account before it plays anything.
    parent->ModifyFlags(TWindow::kFlagEnabled, false);
    button->SetState(TButton::kRollover);
    button->Press();
    EXPECT_EQ(sounds.PlayingCount(), 2u);
}

TEST_F(ButtonTest, ButtonNameStatementNeverRunsTheName)
{
    // The names try to end a Lua long string early, add a call after it, and mix quotes, a
    // backslash, line breaks and UTF-8 bytes.
    const char* names[] = {"ok", "a]]b", "x]] os.exit() --[[", "q'\"\\\n\r\t", "\xC3\xA9t\xC3\xA9"};
    for (const char* name : names) {
        // Each name gets a state of its own, so GetButtonName cannot be left over from the name
        // before. No libraries are opened, so a name that ran as code would find no "os" and fail
        // the statement.
        lua_State* L = luaL_newstate();
        const TString statement = TButton::LuaAction::ButtonNameStatement(name);
        ASSERT_EQ(luaL_dostring(L, statement.CStr()), 0) << statement.CStr();
        lua_getglobal(L, "GetButtonName");
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        // The name must come back byte for byte, including the carriage return, which Lua would
        // turn into a newline inside a long string.
        EXPECT_STREQ(lua_tostring(L, -1), name);
        lua_close(L);
    }
}
