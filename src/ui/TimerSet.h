#pragma once
// Window timers by id: SetTimer (id, period) starts or restarts the timer of that id, KillTimer
// stops it, and every expiry calls the owner's handler with the id, until it is killed, as the
// timers of a window do. A timer belongs to its owner object and ends with it.
#include <QObject>
#include <functional>
#include <map>

class QTimer;

namespace ui
{

class TimerSet : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(int id)>;
    explicit TimerSet(Handler handler, QObject* parent = nullptr);
    ~TimerSet() override;

    // Starts (or restarts with the new period) timer id; a period below 1 is taken as 1 ms.
    // Returns id, or 0 when id is 0.
    int SetTimer(int id, int periodMs);
    // Stops timer id; false when it was not running.
    bool KillTimer(int id);
    void KillAll();
    bool IsRunning(int id) const;
    // The period of a running timer, or -1.
    int Period(int id) const;
    // Runs the handler for id as an expiry would (for tests and for a first tick at once).
    void Fire(int id);

private:
    Handler handler_;
    std::map<int, QTimer*> timers_;
};

} // namespace ui
