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

    // A recording suspended now stays stopped: no guard open now and no delayed restart armed
    // now starts it again (the document before it installs a log it read).
    static void CancelRestarts(CVMRAppCore* app);
    // Whether a restart noted at `cancelledBefore` (the app's count of cancellations then)
    // may still happen.
    static bool RestartAllowed(const CVMRAppCore* app, std::uint32_t cancelledBefore);

private:
    std::int32_t m_stopped = 0;
    std::uint32_t m_cancelledBefore = 0;
    std::uint32_t m_delayMs = 0;
    CVMRAppCore* m_app = nullptr;
};
