/*
 * Keeps two pointers for each thread, the observer in force and the innermost phase, so that code
 * deep in the work can tell its progress without being handed either. Observing and Phase save the
 * pointer they replace and put it back when destroyed, so they nest and must end in reverse order
 * on the thread that made them.
 */
#include "core/Progress.h"

#include "core/ConversionError.h"

using namespace Qt::StringLiterals;

namespace progress {

namespace {
thread_local ProgressObserver* t_observer = nullptr;
thread_local Phase* t_phase = nullptr;
} // namespace

Observing::Observing(ProgressObserver* observer) : m_before(t_observer)
{
    t_observer = observer;
}

Observing::~Observing()
{
    t_observer = m_before;
}

Helping::Helping() : m_caller(t_observer) {}

bool cancelled()
{
    return t_observer && t_observer->cancelled();
}

void throwIfCancelled()
{
    if (cancelled())
        throw ConversionError(u"Nothing was written."_s, ConversionError::Presentation::Cancelled);
}

Phase::Phase(ProgressObserver::Phase phase, QString name, qsizetype total)
    : m_observer(t_observer), m_phase(phase), m_name(std::move(name)), m_total(total),
      m_outer(t_phase)
{
    if (m_observer) {
        throwIfCancelled();
        m_observer->progress(m_phase, m_name, 0, m_total, false);
    }
    // Set last: when throwIfCancelled throws above, the destructor never runs, and t_phase would
    // be left pointing at a dead object.
    t_phase = this;
}

Phase::~Phase()
{
    t_phase = m_outer;
}

void Phase::report(qsizetype done) const
{
    if (m_observer)
        m_observer->progress(m_phase, m_name, done, m_total, false);
}

void Phase::finished(qsizetype done)
{
    if (!m_observer)
        return;
    throwIfCancelled();
    m_observer->progress(m_phase, m_name, done >= 0 ? done : m_total, m_total, true);
}

void tell(qsizetype done, bool reading)
{
    const Phase* phase = t_phase;
    // A count of 0 passes the callers' modulo test, but the constructor has told it already.
    if (!phase || !phase->m_observer || done == 0 ||
        (phase->m_phase == ProgressObserver::Phase::Reading) != reading)
        return;
    throwIfCancelled();
    phase->report(done);
}

} // namespace progress
