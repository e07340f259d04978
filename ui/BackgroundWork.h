// Work that may take long (reading, checking and writing a million stations) on a thread of its
// own, while the window waits as it does for a modal box: none of its events starts meanwhile,
// and it repaints. When the work takes longer than half a second, a modal box titled with the
// application title says what is being done and how far it has come; its Cancel (Esc, closing
// it) calls the work off, which then ends as by a failure: "Nothing was written."
#pragma once

#include "core/Progress.h"

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QWidget;

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    static constexpr int kBoxDelayMs = 500;

    BackgroundWork(QWidget* owner, const QString& title);
    // Runs work on its thread, with its progress told to the box, and returns when it ended;
    // what work threw is thrown here.
    void run(const std::function<void()>& work);

signals:
    // Each text the box is given, in order, whether it shows yet or not.
    void told(const QString& text);

private:
    friend class WorkObserver;
    void show(const QString& text, int value, int maximum);

    QWidget* m_owner;
    QString m_title;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};

// The box's texts: "Reading radio.txt: 420,000 stations", "Writing favorites.cfg: 61 %",
// "Checking 1,200 of 5,000 stations, 3 s left" (secondsLeft negative: not known yet).
QString progressText(ProgressObserver::Phase phase, const QString& name, qsizetype done,
                     qsizetype total, qint64 secondsLeft = -1);
