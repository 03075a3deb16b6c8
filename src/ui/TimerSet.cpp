/*
 * Keeps one QTimer per id, made on first use and then reused. Stopping leaves it in the map, so
 * whether an id runs is asked of the QTimer and not of the map.
 */
#include "ui/TimerSet.h"

#include <QTimer>
#include <utility>

namespace ui
{

TimerSet::TimerSet(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
}

TimerSet::~TimerSet() = default;

int TimerSet::SetTimer(int id, int periodMs)
{
    if (id == 0)
        return 0;
    // A new id gets a null entry here, which the block below fills through the reference.
    QTimer*& t = timers_[id];
    if (!t)
    {
        t = new QTimer(this);
        t->setTimerType(Qt::PreciseTimer);
        // The lambda keeps its own copy of id.
        connect(t, &QTimer::timeout, this, [this, id] { Fire(id); });
    }
    t->start(periodMs < 1 ? 1 : periodMs);
    return id;
}

bool TimerSet::KillTimer(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end() || !it->second->isActive())
        return false;
    it->second->stop();
    return true;
}

void TimerSet::KillAll()
{
    for (auto& [id, t] : timers_)
        t->stop();
}

bool TimerSet::IsRunning(int id) const
{
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

int TimerSet::Period(int id) const
{
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive() ? it->second->interval() : -1;
}

void TimerSet::Fire(int id)
{
    if (handler_)
        handler_(id);
}

} // namespace ui
