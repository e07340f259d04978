// How far the work on a thread has come, told to whoever waits for it (the window's progress
// box), and the way to call it off: once the observer says so, the work throws where it is next
// told and ends as by any failure. Without an observer (the command line) a step costs a test of
// a counter.
#pragma once

#include <QString>

class ProgressObserver {
public:
    enum class Phase { Reading, Writing, Checking };
    virtual ~ProgressObserver() = default;
    // done of total; total 0 while it is unknown (a reader counting its stations). last: the
    // phase ended. Called on the working thread; never throws.
    virtual void progress(Phase phase, const QString& name, qsizetype done, qsizetype total,
                          bool last) = 0;
    // Whether the user called the work off. Thread-safe.
    virtual bool cancelled() const = 0;
};

namespace progress {

// The observer of the calling thread's work, for as long as this lives.
class Observing {
public:
    explicit Observing(ProgressObserver* observer);
    ~Observing();
    Observing(const Observing&) = delete;
    Observing& operator=(const Observing&) = delete;

private:
    ProgressObserver* m_before;
};

// An observer for work the calling thread hands to others: called off with the caller's work,
// told nothing (their steps would cross the caller's own). Made on the calling thread, then
// observed (Observing) on the other.
class Helping : public ProgressObserver {
public:
    Helping();
    void progress(Phase, const QString&, qsizetype, qsizetype, bool) override {}
    bool cancelled() const override { return m_caller && m_caller->cancelled(); }

private:
    ProgressObserver* m_caller;
};

// Whether the calling thread's work was called off (for work that cannot throw where it stands,
// as in an event loop's handlers).
bool cancelled();
// Throws the error of work called off ("Nothing was written") when it was.
void throwIfCancelled();

// A phase of the calling thread's work, named by the file it concerns: told when it starts, at
// steps, and when it ends. Where it is told, work called off throws.
class Phase {
public:
    Phase(ProgressObserver::Phase phase, QString name, qsizetype total = 0);
    ~Phase();
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;
    // Told without throwing, at every call: for the handlers of an event loop.
    void report(qsizetype done) const;
    // All done: told once more, with done (the total when not given).
    void finished(qsizetype done = -1);

private:
    friend void tell(qsizetype done, bool reading);
    ProgressObserver* m_observer;
    ProgressObserver::Phase m_phase;
    QString m_name;
    qsizetype m_total;
    Phase* m_outer;
};

inline constexpr qsizetype kStepsBetweenTellings = 4096;

void tell(qsizetype done, bool reading);

// A writer's station done, of the phase's total.
inline void advance(qsizetype done)
{
    if (done % kStepsBetweenTellings == 0)
        tell(done, false);
}

// A list grown to count stations: told to a reading phase only, as a reader's count.
inline void stationsRead(qsizetype count)
{
    if (count % kStepsBetweenTellings == 0)
        tell(count, true);
}

} // namespace progress
