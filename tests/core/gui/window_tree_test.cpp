// The window tree: flags, the name index, depth order, visitors and the opaque bookkeeping.
#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "core/gui/twindowspider.h"
#include "tests/support/guisupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

using WindowTreeTest = TGuiTest;

TEST_F(WindowTreeTest, SetFlagsChangesOnlyTheChangeableBitsAndWarnsAboutTheOthers)
{
    struct TCase {
        // XORed into the current flags, so a bit is flipped whether it starts set or clear.
        uint32_t toggle;
        bool changes;
        const char* warned; // empty: no warning
    };
    // 0x00800000 is the highest bit below the id byte and may change; 0x01000000 is the lowest bit
    // of that byte and may not. The last row mixes both kinds: the changeable bit must still go
    // through, and the warning names the refused one alone.
    const TCase cases[] = {
        {TWindow::kFlagModal, false, "00000001"},
        {TWindow::kFlagFocusable, false, "00000002"},
        {TWindow::kFlagPicture, false, "00000004"},
        {0x80, false, "00000080"},
        {TWindow::kFlagRadioGroup, true, ""},
        {TWindow::kFlagVisible, true, ""},
        {TWindow::kFlagCancel, true, ""},
        {0x00800000, true, ""},
        {0x01000000, false, "01000000"},
        {TWindow::kFlagOpaque | TWindow::kFlagModal, true, "00000001"},
    };
    for (const TCase& c : cases) {
        TProbeWindow* window = Make("w", {0, 0, 10, 10});
        const uint32_t before = window->GetFlags();
        // Capturing starts after the window is made, so that messages from its creation cannot be
        // counted as warnings of SetFlags.
        TLogCapture log;
        window->SetFlags(before ^ c.toggle);
        const uint32_t changed = before ^ window->GetFlags();
        EXPECT_EQ(changed, c.toggle & TWindow::kChangeableFlags) << std::hex << c.toggle;
        EXPECT_EQ(changed != 0, c.changes) << std::hex << c.toggle;
        const auto warnings = log.Matching("will ignore your attempt to change these unchangeable flags");
        if (*c.warned == '\0') {
            EXPECT_TRUE(warnings.empty()) << std::hex << c.toggle;
        } else {
            ASSERT_EQ(warnings.size(), 1u) << std::hex << c.toggle;
            // The refused bits are printed as eight hexadecimal digits after a colon and a space;
            // the prefix keeps the match from starting in the middle of another number.
            EXPECT_NE(warnings[0].find(std::string(": ") + c.warned), std::string::npos) << warnings[0];
        }
    }
}

TEST_F(WindowTreeTest, TheIdByteSitsInTheTopBitsAndTheIdTextIsPadded)
{
    TProbeWindow* window = Make("w", {0, 0, 1, 1});
    // The byte is the low end of the serial, so a serial of 0x1a3 gives 0xa3, and serials 256
    // apart share it. It cannot serve as a unique key.
    EXPECT_EQ(window->GetFlags() >> 24, static_cast<uint32_t>(window->GetSerial() & 0xFF));
    EXPECT_EQ(window->GetID().Length(), 8);
    // The padding is blanks on the left, not zeros: 0x1a3 becomes five blanks and then 1a3.
    EXPECT_EQ(window->GetID(), TString::Format("%8x", window->GetSerial()));
}

TEST_F(WindowTreeTest, FindByNamePrefersTheShallowestAndAmongEqualsTheLastRegistered)
{
    TProbeWindow* root = Make("root", {0, 0, 100, 100});
    TProbeWindow* first = Make("ok", {0, 0, 1, 1}, root);
    TProbeWindow* second = Make("ok", {0, 0, 1, 1}, root);
    TProbeWindow* holder = Make("holder", {0, 0, 1, 1}, root);
    Make("ok", {0, 0, 1, 1}, holder);
    Make("ok", {0, 0, 1, 1}); // outside root: never a candidate
    struct TCase {
        int32_t maxDepth;
        TWindow* expected;
    };
    // Depth counts from root, which is 0. The two direct children are at 1 and the one inside
    // holder is at 2. A maximum of -1 sets no limit, and 0 leaves root alone as a candidate, whose
    // name does not match.
    for (const TCase& c : {TCase{-1, second}, TCase{1, second}, TCase{0, nullptr}}) {
        EXPECT_EQ(root->FindByName("ok", c.maxDepth), c.expected) << c.maxDepth;
        // By view: the text is the view's two bytes, not the NUL-terminated "okay".
        EXPECT_EQ(root->FindByNameView(std::string_view("okay", 2), c.maxDepth), c.expected) << c.maxDepth;
    }
    first->SetName("ok"); // registered again: now the last of the depth-1 pair
    EXPECT_EQ(root->FindByName("ok"), first);
    EXPECT_EQ(root->FindByNameView("ok"), first);
    // The starting window is itself a candidate, so it is found even at depth 0.
    EXPECT_EQ(root->FindByName("root", 0), root);
    EXPECT_EQ(root->FindByName("missing"), nullptr);
    // A name has to match in full; the first letter of "ok" finds nothing.
    EXPECT_EQ(root->FindByNameView("o"), nullptr);
    std::vector<TWindow*> all;
    root->FindAllByName(all, "ok", 1);
    EXPECT_EQ(all.size(), 2u);
    // The vector still holds two entries from the call above. A size of 3, not 5, shows that the
    // earlier results are not counted twice.
    root->FindAllByName(all, "ok", -1);
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(WindowTreeTest, SetDepthReordersAmongSiblings)
{
    struct TCase {
        const char* moved;
        int32_t mode;
        const char* sibling;
        const char* order; // front first, from "dcba"
    };
    // Forward and backward move by one place and do nothing at the end of the list: b passes c in
    // "dcba" to give "dbca", while d is already in front. Above puts the window directly before
    // its sibling, so a above c gives "dacb". Without a sibling that mode sends the window to the
    // back.
    const TCase cases[] = {
        {"c", TWindow::kDepthBack, nullptr, "dbac"},     {"a", TWindow::kDepthFront, nullptr, "adcb"},
        {"b", TWindow::kDepthForward, nullptr, "dbca"},  {"d", TWindow::kDepthForward, nullptr, "dcba"},
        {"c", TWindow::kDepthBackward, nullptr, "dbca"}, {"a", TWindow::kDepthBackward, nullptr, "dcba"},
        {"a", TWindow::kDepthAbove, "c", "dacb"},        {"d", TWindow::kDepthAbove, nullptr, "cbad"},
    };
    for (const TCase& c : cases) {
        TProbeWindow* parent = Make("parent", {0, 0, 10, 10});
        std::map<std::string, TWindow*> byName;
        // A new child goes to the front, so creating a, b, c, d gives the starting order "dcba".
        for (const char* name : {"a", "b", "c", "d"})
            byName[name] = Make(name, {0, 0, 1, 1}, parent);
        byName[c.moved]->SetDepth(c.mode, c.sibling != nullptr ? byName[c.sibling] : nullptr);
        std::string order;
        for (TWindow* child : parent->GetChildren())
            order += child->GetName().CStr();
        EXPECT_EQ(order, c.order) << c.moved << " mode " << c.mode;
    }
}

namespace {

// Takes each visited child out of the parent whose children are being walked. This works because
// the walk has already stepped to the next child before it calls Visit. The removed windows are
// kept in a list, since the test has to delete them itself.
class TRemoveEach : public TWindowSpider {
public:
    explicit TRemoveEach(TWindow* parent) : mParent(parent) { }
    bool Visit(TWindow* child) override
    {
        mParent->RemoveChild(child);
        mRemoved.push_back(child);
        return true;
    }
    TWindow* mParent;
    std::vector<TWindow*> mRemoved;
};

// Collects names in visiting order, descending into a child straight after its name is added. The
// name to stop at is recorded before false is returned, and that child's own children are skipped.
// The result of the nested walk is not passed on, so a stop inside one level leaves the level
// above running.
class TNames : public TWindowSpider {
public:
    explicit TNames(const char* stopAt = "") : mStopAt(stopAt) { }
    bool Visit(TWindow* child) override
    {
        mNames += child->GetName().CStr();
        if (child->GetName() == mStopAt.c_str())
            return false;
        child->WalkChildren(*this);
        return true;
    }
    std::string mStopAt;
    std::string mNames;
};

} // namespace

TEST_F(WindowTreeTest, WalksAdvanceBeforeVisitingAndAFalseVisitStopsOnlyItsLevel)
{
    TProbeWindow* parent = Make("p", {0, 0, 10, 10});
    TProbeWindow* a = Make("a", {0, 0, 1, 1}, parent);
    Make("b", {0, 0, 1, 1}, parent);
    Make("c", {0, 0, 1, 1}, parent);
    Make("x", {0, 0, 1, 1}, a);
    Make("y", {0, 0, 1, 1}, a);

    // Each walk gets its own visitor because the names pile up in it. From the front, the parent
    // holds c, b, a, and a holds y, x.
    TNames forward, reverse, stopped("y");
    parent->WalkChildren(forward);
    parent->WalkChildren(reverse, true);
    parent->WalkChildren(stopped);
    EXPECT_EQ(forward.mNames, "cbayx");
    EXPECT_EQ(reverse.mNames, "ayxbc"); // the visitor itself descends front first
    EXPECT_EQ(stopped.mNames, "cbay");  // y stops a's level; the top level had ended anyway

    TRemoveEach removeAll(parent);
    parent->WalkChildren(removeAll);
    EXPECT_EQ(removeAll.mRemoved.size(), 3u);
    EXPECT_TRUE(parent->GetChildren().empty());
    for (TWindow* w : removeAll.mRemoved)
        delete w;
}

TEST_F(WindowTreeTest, DeleteChildrenQueuesEveryChildAndTheQueueDeletesThem)
{
    TProbeWindow* parent = Make("p", {0, 0, 10, 10});
    // These handles expire with their windows, so the test can ask whether a window still exists
    // without touching a pointer that may be dangling.
    std::vector<std::weak_ptr<const bool>> alive;
    for (const char* name : {"a", "b", "c"})
        alive.push_back(Make(name, {0, 0, 1, 1}, parent)->GetAliveHandle());
    // The children leave the list at once but stay alive until the pending windows are destroyed,
    // so a pointer held across this call is still good until then.
    parent->DeleteChildren();
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_FALSE(alive[0].expired());
    mManager->DestroyPendingWindows();
    for (const auto& handle : alive)
        EXPECT_TRUE(handle.expired());
}

TEST_F(WindowTreeTest, PoppedNotificationsReachGrandchildrenBeforeChildren)
{
    TModalWindow* dialog = Push("dialog", {0, 0, 100, 100});
    TProbeWindow* child = Make("child", {0, 0, 10, 10}, dialog);
    Make("grandchild", {0, 0, 5, 5}, child);
    mManager->PopModal();
    EXPECT_EQ(mJournal, (std::vector<std::string>{"grandchild:popped", "child:popped"}));
}

TEST_F(WindowTreeTest, GetLargestGrowsOnlyAndFitNeverShrinks)
{
    TProbeWindow* parent = Make("p", {0, 0, 100, 50});
    Make("a", {0, 0, 80, 20}, parent);
    Make("b", {10, 30, 60, 70}, parent);
    // The measure is the right and bottom edge, not the width and height. The child b is 40 high
    // but ends at 70, which raises the bottom from 50; no right edge passes the starting 100.
    GetLargest largest(100, 50);
    parent->WalkChildren(largest);
    EXPECT_EQ(largest.mRight, 100);
    EXPECT_EQ(largest.mBottom, 70);
}

TEST_F(WindowTreeTest, AnOpaqueChildCoveringItsModalMarksTheModalUntilItShrinks)
{
    TModalWindow* dialog = Push("dialog", {100, 100, 300, 300});
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagOpaque));
    // The rectangle is relative to the dialog, which is 200 x 200, so this covers it exactly. Any
    // loss, 50 on the right or a strip of 10 on the left, must clear the dialog's flag again.
    TProbeWindow* cover = Make("cover", {0, 0, 200, 200}, dialog);
    cover->ModifyFlags(TWindow::kFlagOpaque, true);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kFlagOpaque));
    cover->SetSize(150, 200);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagOpaque));
    cover->SetSize(200, 200);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kFlagOpaque));
    cover->SetPosition(10, 0);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagOpaque));
    cover->SetPosition(0, 0);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kFlagOpaque));
    cover->ModifyFlags(TWindow::kFlagVisible, false); // hidden windows still count by rectangle
    dialog->RemoveChild(cover);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagOpaque));
    // Once removed, the window no longer belongs to the tree, so the test frees it.
    delete cover;
}

TEST_F(WindowTreeTest, HidingAWindowSendsLeaveToTrackedDescendantsFirst)
{
    TProbeWindow* panel = Make("panel", {0, 0, 100, 100});
    TProbeWindow* inner = Make("inner", {0, 0, 50, 50}, panel);
    TProbeWindow* deep = Make("deep", {0, 0, 10, 10}, inner);
    Make("untracked", {0, 0, 10, 10}, panel);
    // The panel is tracked first and still hears last, so the order of the leaves does not follow
    // the order of tracking. The fourth window lies under the hidden panel too but gets nothing,
    // as it is not tracked.
    panel->SetMouseTracking(true);
    deep->SetMouseTracking(true);
    inner->SetMouseTracking(true);
    panel->ModifyFlags(TWindow::kFlagVisible, false);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"inner:leave", "deep:leave", "panel:leave"}));
    EXPECT_TRUE(mScreen->IsTracked(panel)); // hiding does not untrack
    mJournal.clear();
    panel->ModifyFlags(TWindow::kFlagEnabled, false); // already inactive: nothing more
    EXPECT_TRUE(mJournal.empty());
}

TEST_F(WindowTreeTest, ActivityNeedsEveryWindowUpToTheModalEnabledAndVisible)
{
    TProbeWindow* outer = Make("outer", {0, 0, 10, 10});
    TProbeWindow* inner = Make("inner", {0, 0, 5, 5}, outer);
    EXPECT_TRUE(inner->IsActive());
    outer->ModifyFlags(TWindow::kFlagEnabled, false);
    EXPECT_FALSE(inner->IsActive());
    outer->ModifyFlags(TWindow::kFlagEnabled, true);
    // Hiding the screen at the root makes inner inactive although its own flags and those of outer
    // are untouched.
    mScreen->ModifyFlags(TWindow::kFlagVisible, false);
    EXPECT_FALSE(inner->IsActive());
    mScreen->ModifyFlags(TWindow::kFlagVisible, true);
    TWindow detached;
    EXPECT_FALSE(detached.IsActive()); // no modal at the end of the chain
}

TEST_F(WindowTreeTest, AWindowDestroyedWhileStillAChildLeavesItsParentsListAndAMovedOneLeavesTheOld)
{
    TProbeWindow* parent = Make("parent", {0, 0, 100, 100});
    TProbeWindow* other = Make("other", {0, 0, 100, 100});
    TProbeWindow* child = Make("child", {0, 0, 10, 10}, parent);
    other->AddChild(child, true);
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_EQ(child->GetParent(), other);
    // The request and the deletion are separate steps; the window goes away in the second, while
    // the parent still lists it.
    mManager->SafeDestroyWindow(child); // without taking it out first
    mManager->DestroyPendingWindows();
    EXPECT_TRUE(other->GetChildren().empty());
    // The destroyed child covered this point. The lookup must now answer its former parent, which
    // lies in front of the other window of the same size because it was made later.
    EXPECT_EQ(mScreen->ChildAtPoint(TPoint(5, 5)), other);
}
