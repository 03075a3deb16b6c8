#pragma once
// Stops a running recording for the length of a scope (a device command, a load or save of a
// log) and starts it again at the end; with a delay the restart is left to the view's one-shot
// timer instead.
#include <cstdint>

class CVMRAppCore;

class CRecordingSuspendGuard
{
public:
    CRecordingSuspendGuard(CVMRAppCore* app, std::uint32_t delayMs);
    ~CRecordingSuspendGuard();
    CRecordingSuspendGuard(const CRecordingSuspendGuard&) = delete;
    CRecordingSuspendGuard& operator=(const CRecordingSuspendGuard&) = delete;

    // Whether this guard stopped the recording and starts it again at its end.
    bool StoppedRecording() const { return m_stopped != 0; }

private:
    std::int32_t m_stopped = 0;
    std::uint32_t m_delayMs = 0;
    CVMRAppCore* m_app = nullptr;
};
