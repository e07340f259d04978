/*
 * Runs a piece of work on a second thread while the calling thread spins a local event loop, so
 * windows still repaint but take no input. Progress goes from the working thread through an
 * observer, which words and thins it out, and reaches the box as queued calls. Cancelling travels
 * the other way, as an atomic flag that the observer hands out when asked. An application-wide
 * event filter holds back input for all windows but the box until the work has ended, and an
 * exception from the work is carried over and thrown again to the caller.
 */
#include "ui/BackgroundWork.h"

#include "check/StationCheck.h"
#include "ui/Placement.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

QString progressText(ProgressObserver::Phase phase, const QString& name, qsizetype done,
                     qsizetype total, qint64 secondsLeft)
{
    // Grouped as the texts are written, whatever the system's language.
    const QLocale numbers(QLocale::English, QLocale::UnitedStates);
    switch (phase) {
    case ProgressObserver::Phase::Reading:
        return u"Reading %1: %2 %3"_s.arg(name, numbers.toString(done),
                                          done == 1 ? u"station"_s : u"stations"_s);
    case ProgressObserver::Phase::Writing:
        // Whole percent, rounded down: 2 of 3 gives 66. A total of 0 counts as finished, which
        // also avoids dividing by zero.
        return u"Writing %1: %2 %"_s.arg(name).arg(total > 0 ? done * 100 / total : 100);
    case ProgressObserver::Phase::Checking: {
        QString text =
            u"Checking %1 of %2 stations"_s.arg(numbers.toString(done), numbers.toString(total));
        // The time left is dropped once all stations are done, even when an estimate exists.
        if (secondsLeft >= 0 && done < total)
            text += u", %1 s left"_s.arg(numbers.toString(secondsLeft));
        return text;
    }
    }
    return {};
}

// Told on the working thread, shown on the window's: each phase's first and last text, and
// between them one every 50 ms at most, which is all a box can show.
class WorkObserver : public ProgressObserver {
public:
    explicit WorkObserver(BackgroundWork* work) : m_work(work) { m_clock.start(); }

    void progress(Phase phase, const QString& name, qsizetype done, qsizetype total,
                  bool last) override
    {
        const bool first = done == 0 && !last;
        // A check that starts again at 0 gets a fresh estimate instead of continuing the earlier
        // one.
        if (phase == Phase::Checking && first)
            m_estimate.emplace();
        // Asked before the limit below, so the estimate also sees the calls whose text is dropped.
        const std::optional<qint64> left = phase == Phase::Checking && m_estimate
                                               ? m_estimate->secondsLeft(done, total)
                                               : std::nullopt;
        // After a text told at 100 ms, a call at 130 ms is dropped and one at 150 ms passes. A
        // dropped text is not kept for later.
        if (!first && !last && m_clock.elapsed() - m_told < 50)
            return;
        m_told = m_clock.elapsed();
        const QString text = progressText(phase, name, done, total, left.value_or(-1));
        // The bar: busy while a reader counts, a percentage while writing, the stations checked.
        int value = 0, maximum = 0;
        if (phase == Phase::Writing) {
            value = int(total > 0 ? done * 100 / total : 100);
            maximum = 100;
        } else if (phase == Phase::Checking) {
            value = int(done);
            maximum = int(total);
        }
        // Queued, because widgets may only be touched on their own thread. The values are copied
        // into the call, which therefore needs nothing from this observer when it runs later.
        QMetaObject::invokeMethod(
            m_work, [work = m_work, text, value, maximum] { work->show(text, value, maximum); },
            Qt::QueuedConnection);
    }
    bool cancelled() const override { return m_cancelled; }
    void cancel() { m_cancelled = true; }

private:
    BackgroundWork* m_work;
    // Set on the window's thread and read on the working one, hence atomic. Setting it interrupts
    // nothing: the work goes on until it asks and gives up by itself.
    std::atomic<bool> m_cancelled = false;
    QElapsedTimer m_clock;
    // Far enough back that the very first call passes the 50 ms limit, even at 0 ms.
    qint64 m_told = -1000;
    std::optional<CheckEstimate> m_estimate;
};

namespace {

// While the work runs, the input of every window but the box goes nowhere, as under a modal box
// (which the progress box is not yet for its first half second); closing the window waits too.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(const QWidget* box) : m_box(box) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::Close:
            break;
        // Painting, timers and queued calls pass, so the windows repaint and progress still
        // arrives.
        default:
            return false;
        }
        // The platform's events reach a window before its widgets.
        if (const auto* window = qobject_cast<const QWindow*>(watched);
            window && window == m_box->windowHandle())
            return false;
        // Children of the box, such as its Cancel button, have the box as their window and pass
        // too.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget && widget->window() == m_box)
            return false;
        event->ignore();
        return true;
    }

private:
    const QWidget* m_box;
};

} // namespace

BackgroundWork::BackgroundWork(QWidget* owner, const QString& title)
    : QObject(owner), m_owner(owner), m_title(title)
{
    setObjectName(u"BackgroundWork"_s);
}

void BackgroundWork::show(const QString& text, int value, int maximum)
{
    // Both pointers are set only while run has a box; without one the text is still emitted.
    if (m_label) {
        m_label->setText(text);
        m_bar->setRange(0, maximum);
        m_bar->setValue(value);
    }
    emit told(text);
}

// Call it on the thread this object and its widgets live on. It returns only when the thread has
// ended, also after Cancel, which merely hides the box.
void BackgroundWork::run(const std::function<void()>& work)
{
    WorkObserver observer(this);
    QDialog box(m_owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    box.setObjectName(u"ProgressBox"_s);
    box.setWindowTitle(m_title);
    box.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&box);
    m_label = new QLabel(&box);
    m_label->setObjectName(u"ProgressText"_s);
    m_label->setTextFormat(Qt::PlainText); // a file's name as it is
    m_label->setMinimumWidth(360);
    m_bar = new QProgressBar(&box);
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    auto* cancel = new QPushButton(u"Cancel"_s, &box);
    cancel->setObjectName(u"CancelButton"_s);
    cancel->setDefault(true);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
    // Cancel, Esc and closing the box all reject it.
    connect(&box, &QDialog::rejected, &box, [&observer] { observer.cancel(); });

    // Declared after the box, so that it is destroyed first and its pointer to the box stays
    // valid.
    const InputBlocker blocker(&box);
    std::exception_ptr failure;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        const progress::Observing observing(&observer);
        try {
            work();
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is stored
            // here and thrown again on the calling thread.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // The signal comes from the working thread, so quit is queued: work that ends before exec
    // starts still ends the loop.
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer later;
    later.setSingleShot(true);
    connect(&later, &QTimer::timeout, &box, [&] {
        if (observer.cancelled())
            return;
        box.show();
        centreInWorkArea(&box, m_owner ? m_owner->screen() : QGuiApplication::primaryScreen());
    });
    thread->start();
    // The timer fires only inside the loop below, so work that takes 300 ms never shows a box.
    later.start(kBoxDelayMs);
    loop.exec();
    // The finished signal comes slightly before the thread's real end; after this wait, failure
    // can be read and the observer destroyed.
    thread->wait();
    // The texts told last, before the box goes.
    QCoreApplication::sendPostedEvents(this);
    // The label and the bar go with the box when run is left, so the pointers are cleared before a
    // stored failure can leave it by throwing.
    m_label = nullptr;
    m_bar = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}
