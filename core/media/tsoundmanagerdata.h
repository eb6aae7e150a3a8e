// TSoundManagerData: the OpenAL device and context of the sound manager.
#pragma once

#include <AL/alc.h>

namespace LF50 {

class TSoundManagerData {
public:
    TSoundManagerData() = default;
    ~TSoundManagerData();
    TSoundManagerData(const TSoundManagerData&) = delete;
    TSoundManagerData& operator=(const TSoundManagerData&) = delete;

    // Opens the default device and makes a current context with no distance attenuation;
    // false (logged) when there is no device or no context.
    bool Open();
    // True (logged) when the device reports an error.
    bool IsALCError();
    void Close();
    // The engine-wide pause with the context.
    void Suspend();
    void Resume();

    ALCdevice* GetDevice() const { return mDevice; }
    ALCcontext* GetContext() const { return mContext; }

private:
    ALCdevice* mDevice = nullptr;
    ALCcontext* mContext = nullptr;
};

} // namespace LF50
