/*
 * Stops a running recording in the constructor and starts it again in the destructor.
 * CancelRestarts raises a counter in the app, and each guard notes the count before it stops
 * anything. The destructor restarts only while the count is unchanged: noted 3, now 4, means no
 * restart.
 */
#include "app/RecordingSuspendGuard.h"

#include "app/AppCore.h"
#include "app/UserInterface.h"

namespace
{
bool RecordingRuns(const CVMRAppCore* app)
{
    // A null app counts as not recording, so such a guard stops and restarts nothing.
    return app && app->recordingThreadCount.load(std::memory_order_acquire) != 0;
}
} // namespace

CRecordingSuspendGuard::CRecordingSuspendGuard(CVMRAppCore* app, std::uint32_t delayMs)
    : m_delayMs(delayMs), m_app(app)
{
    if (m_app)
        m_cancelledBefore = m_app->recordingRestartsCancelled.load(std::memory_order_acquire);
    IUserInterface& ui = GetUserInterface();
    if (RecordingRuns(m_app))
    {
        // Without a view (tools, tests) the thread is stopped directly: the guarded work must
        // never run beside it.
        if (ui.HasView())
            ui.StopRecording();
        else
            StopRecordingThread(*m_app);
        m_stopped = 1;
    }
    if (m_stopped && ui.HasView() && m_delayMs != 0)
    {
        ui.ArmRecordingRestart(m_delayMs);
        // The timer owns the restart from here; with m_stopped cleared the destructor does not
        // start a second one.
        m_stopped = 0;
    }
}

CRecordingSuspendGuard::~CRecordingSuspendGuard()
{
    IUserInterface& ui = GetUserInterface();
    if (!RecordingRuns(m_app) && ui.HasView())
        ui.ShowIdleHint();
    if (!m_stopped || !RestartAllowed(m_app, m_cancelledBefore))
        return;
    if (ui.HasView())
        ui.StartRecording();
    else
        StartRecordingThread(*m_app);
}

void CRecordingSuspendGuard::CancelRestarts(CVMRAppCore* app)
{
    if (app)
        app->recordingRestartsCancelled.fetch_add(1, std::memory_order_acq_rel);
}

bool CRecordingSuspendGuard::RestartAllowed(const CVMRAppCore* app, std::uint32_t cancelledBefore)
{
    return app && app->recordingRestartsCancelled.load(std::memory_order_acquire) == cancelledBefore;
}
