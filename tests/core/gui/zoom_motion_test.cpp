// The zoom controller's motion: the pan threshold and its messages, pinch and pan gestures, the
// eased steps of its 10 ms task on an injected clock, the disabled controller, and the input
// window that feeds it.
#include <gtest/gtest.h>

#include <memory>

#include "core/foundation/ttasklist.h"
#include "core/gui/tzoomcontroller.h"
#include "core/gui/tzoomcontrollerwindow.h"
#include "tests/support/clocksupport.h"
#include "tests/support/guisupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

std::shared_ptr<void> Gesture(int32_t kind, int32_t phase, float a = 0.0f, float b = 0.0f)
{
    return std::make_shared<TGesture>(TGesture{kind, phase, a, b});
}

// Untargeted messages reach the focus window, which records them.
class ZoomMotionTest : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        mSink = Make("sink", {0, 0, 1, 1});
        mSink->AllowFocus();
        mSink->mTakeMessages = true;
        mManager->SetFocus(mSink);
        mJournal.clear();
    }
    void TearDown() override
    {
        TZoomController::GetDefault()->Reset();
        TGuiTest::TearDown();
    }

    // Created before the manager, so every task starts on it.
    TManualClock mClock{1000};
    TProbeWindow* mSink = nullptr;
};

} // namespace

TEST_F(ZoomMotionTest, DragBeyondThresholdPansAndDispatchesMessages)
{
    TZoomController zoom(1024, 768);
    zoom.SetZoom(2.0f);
    EXPECT_TRUE(zoom.PointerDown({100, 100}));
    EXPECT_FALSE(zoom.PointerMove({115, 85}));
    EXPECT_EQ(zoom.GetMode(), TZoomController::kPressed);
    EXPECT_TRUE(mJournal.empty());
    EXPECT_TRUE(zoom.PointerMove({100, 116}));
    EXPECT_EQ(zoom.GetMode(), TZoomController::kPanning);
    EXPECT_TRUE(zoom.PointerMove({130, 126}));
    EXPECT_FLOAT_EQ(zoom.GetTargetPan().x, -30.0f);
    EXPECT_FLOAT_EQ(zoom.GetTargetPan().y, -10.0f);
    EXPECT_TRUE(zoom.PointerUp());
    EXPECT_EQ(mJournal, (std::vector<std::string>{"sink:msg 16 ", "sink:msg 17 "}));
    // A press that never moved far enough is a click.
    mJournal.clear();
    zoom.PointerDown({0, 0});
    EXPECT_FALSE(zoom.PointerUp());
    EXPECT_TRUE(mJournal.empty());
    // At zoom 1 a drag changes nothing.
    TZoomController flat(1024, 768);
    flat.PointerDown({0, 0});
    flat.PointerMove({300, 300});
    EXPECT_FLOAT_EQ(flat.GetTargetPan().x, 0.0f);
}

TEST_F(ZoomMotionTest, GesturesZoomAndPan)
{
    TZoomController zoom(1024, 768);
    EXPECT_TRUE(zoom.HandleGesture(Gesture(TGesture::kPan, TGesture::kBegin)));
    EXPECT_TRUE(zoom.HandleGesture(Gesture(TGesture::kPinch, TGesture::kBegin)));
    EXPECT_TRUE(zoom.HandleGesture(Gesture(TGesture::kPinch, TGesture::kChange, 1.4f)));
    EXPECT_FLOAT_EQ(zoom.GetTargetZoom(), 1.2f);
    zoom.Step(0.1f);
    EXPECT_FLOAT_EQ(zoom.GetZoom(), 0.6f + 0.4f * 1.2f);
    zoom.Step(5.0f);
    EXPECT_FLOAT_EQ(zoom.GetZoom(), 1.2f);
    EXPECT_TRUE(zoom.HandleGesture(Gesture(TGesture::kPinch, TGesture::kEnd)));
    // Pan gestures add their offset, unlike the pointer drag.
    zoom.HandleGesture(Gesture(TGesture::kPan, TGesture::kBegin));
    zoom.HandleGesture(Gesture(TGesture::kPan, TGesture::kChange, 40.0f, -20.0f));
    EXPECT_FLOAT_EQ(zoom.GetTargetPan().x, 40.0f);
    EXPECT_FLOAT_EQ(zoom.GetTargetPan().y, -20.0f);
    zoom.HandleGesture(Gesture(TGesture::kPan, TGesture::kEnd));
    EXPECT_FALSE(zoom.HandleGesture(Gesture(7, TGesture::kBegin)));
    EXPECT_EQ(mJournal,
              (std::vector<std::string>{"sink:msg 16 ", "sink:msg 17 ", "sink:msg 18 ", "sink:msg 19 ", "sink:msg 16 ",
                                        "sink:msg 17 "}));
}

TEST_F(ZoomMotionTest, DisabledControllerIgnoresInput)
{
    TZoomController zoom(1024, 768);
    zoom.SetEnabled(0);
    EXPECT_FALSE(zoom.PointerDown({0, 0}));
    EXPECT_FALSE(zoom.PointerMove({100, 100}));
    EXPECT_FALSE(zoom.PointerUp());
    EXPECT_FALSE(zoom.Cancel());
    EXPECT_FALSE(zoom.HandleGesture(Gesture(TGesture::kPinch, TGesture::kBegin)));
    EXPECT_EQ(zoom.GetMode(), TZoomController::kIdle);
    EXPECT_TRUE(mJournal.empty());
}

TEST_F(ZoomMotionTest, TaskStepsOnTheInjectedClock)
{
    TZoomController* zoom = TZoomController::GetDefault();
    ASSERT_NE(zoom->GetAnimTask(), nullptr);
    zoom->SetTargetZoom(2.0f);
    mClock.Advance(10);
    mTasks->Run(0);
    EXPECT_FLOAT_EQ(zoom->GetZoom(), 1.04f);
    // A long pause steps one second at most: the target is reached at once.
    mClock.Advance(5000);
    mTasks->Run(0);
    EXPECT_FLOAT_EQ(zoom->GetZoom(), 2.0f);
    zoom->SetTargetPan({500.0f, 0.0f});
    mClock.Advance(10);
    mTasks->Run(0);
    EXPECT_FLOAT_EQ(zoom->GetPan().x, 75.0f);

    // The timed mode moves by the share of its duration and ends by itself.
    zoom->SetTargetZoom(1.0f);
    zoom->SetPan({0.0f, 0.0f});
    zoom->SetMode(TZoomController::kTimed);
    zoom->SetAnimationDuration(1.0f);
    mClock.Advance(500);
    mTasks->Run(0);
    EXPECT_FLOAT_EQ(zoom->GetZoom(), 1.5f);
    mClock.Advance(600);
    mTasks->Run(0);
    EXPECT_FLOAT_EQ(zoom->GetZoom(), 1.0f);
    EXPECT_EQ(zoom->GetMode(), TZoomController::kIdle);
}

TEST_F(ZoomMotionTest, TaskAndControllerUnlinkEitherWay)
{
    TZoomController* zoom = TZoomController::GetDefault();
    ASSERT_NE(zoom->GetAnimTask(), nullptr);
    zoom->RemoveAnimTask();
    EXPECT_EQ(zoom->GetAnimTask(), nullptr);
    mTasks->Run(0);
    // Made again on the next use; the list going first unlinks it.
    ASSERT_NE(TZoomController::GetDefault()->GetAnimTask(), nullptr);
    mTasks->Clear();
    EXPECT_EQ(zoom->GetAnimTask(), nullptr);
}

TEST_F(ZoomMotionTest, WindowPassesPressesOnAndConsumesPanRelease)
{
    Make("below", {0, 0, 1024, 768});
    auto* window = new TZoomControllerWindow();
    mScreen->AddChild(window, true);
    window->SetSize(1024, 768);
    TZoomController* zoom = TZoomController::GetDefault();
    zoom->SetZoom(2.0f);
    Event(kEventButtonDown, 500, 400);
    EXPECT_EQ(zoom->GetMode(), TZoomController::kPressed);
    EXPECT_EQ(mJournal.back(), "below:down@500,400");
    Event(kEventMouseMove, 540, 400);
    EXPECT_EQ(zoom->GetMode(), TZoomController::kPanning);
    Event(kEventMouseMove, 580, 400);
    Event(kEventLeftButtonUp, 580, 400);
    EXPECT_EQ(zoom->GetMode(), TZoomController::kIdle);
    EXPECT_FLOAT_EQ(zoom->GetTargetPan().x, -40.0f);
    TInputEvent pinch(kEventGesture, 0);
    pinch.mPayloadA = Gesture(TGesture::kPinch, TGesture::kBegin);
    mManager->HandleEvent(pinch);
    EXPECT_EQ(zoom->GetMode(), TZoomController::kZooming);
}
