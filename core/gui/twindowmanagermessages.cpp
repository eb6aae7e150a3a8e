// Message delivery: the queue, the dispatch to the target chain, the focus window or the top
// modal, and the hand-over to the window script.
#include "core/foundation/tlog.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/tmessage.h"

namespace LF50 {

void TWindowManager::PostMessage(TMessage* message)
{
    if (message == nullptr)
        return;
    // No message may reach a window that is about to be deleted.
    if (message->GetTarget() != nullptr && IsGoingAway(message->GetTarget()))
        message->SetTarget(nullptr);
    mMessages.push_back(message);
}

void TWindowManager::ProcessMessages()
{
    mQuitting = false;
    while (!mMessages.empty() && !mQuitting) {
        TMessage* message = mMessages.front();
        mMessages.pop_front();
        DispatchMessage(message);
    }
}

void TWindowManager::DispatchMessage(TMessage* message)
{
    if (message->GetType() == TMessage::kQuitNow) {
        delete message;
        mQuitting = true;
        if (mLinks.mQuit)
            mLinks.mQuit();
        return;
    }
    if (TWindow* target = message->GetTarget()) {
        target->SendMessage(message);
        return;
    }
    if (mFocus != nullptr)
        mFocus->SendMessage(message);
    else if (TModalWindow* top = GetTopModal())
        top->SendMessage(message);
    else
        delete message;
}

void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* command)
{
    if (mScript != nullptr) {
        mScript->PostMessage(message, command);
        return;
    }
    LogLine(TString::Format("TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing [no "
                            "script]",
                            static_cast<void*>(message), static_cast<void*>(command)));
    delete message;
}

} // namespace LF50
