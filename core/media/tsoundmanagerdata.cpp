// The OpenAL device and context.
#include "core/media/tsoundmanagerdata.h"

#include <AL/al.h>

#include "core/foundation/tlog.h"
#include "core/foundation/tstring.h"
#include "core/media/tsoundmanager.h"

namespace LF50 {

// Owns the OpenAL device and the context made on it, and sets up a fixed listener for the voices.
// Open leaves both pointers for the manager to read, and Close gives them back in reverse order.
// Suspend and Resume pair the context's state with the manager's pause, also in mirrored order.
TSoundManagerData::~TSoundManagerData()
{
    Close();
}

bool TSoundManagerData::Open()
{
    mDevice = alcOpenDevice(nullptr);
    if (mDevice == nullptr) {
        LogLine("[TSoundManagerData] Cannot create OpenAL device!");
        return false;
    }
    mContext = alcCreateContext(mDevice, nullptr);
    if (IsALCError() || mContext == nullptr)
        return false;
    alcMakeContextCurrent(mContext);
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    // Drops an error left by the listener setup, so that a later check does not take it for its
    // own.
    alGetError();
    return true;
}

bool TSoundManagerData::IsALCError()
{
    const ALCenum error = alcGetError(mDevice);
    if (error == ALC_NO_ERROR)
        return false;
    LogLine(TString::Format("[TSoundManagerData::IsALCError] Error: %s", alcGetString(mDevice, error)));
    return true;
}

void TSoundManagerData::Close()
{
    if (mContext != nullptr) {
        // A context must not be current when it is destroyed, and a device cannot close while it
        // has contexts. Clearing both pointers makes a second Close harmless.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(mContext);
        mContext = nullptr;
    }
    if (mDevice != nullptr) {
        alcCloseDevice(mDevice);
        mDevice = nullptr;
    }
}

void TSoundManagerData::Suspend()
{
    if (TSoundManager* manager = TSoundManager::Instance())
        manager->SetPaused(true);
    if (mContext != nullptr)
        alcSuspendContext(mContext);
}

void TSoundManagerData::Resume()
{
    if (mContext != nullptr)
        alcProcessContext(mContext);
    if (TSoundManager* manager = TSoundManager::Instance())
        manager->SetPaused(false);
}

} // namespace LF50
