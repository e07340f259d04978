// The conversion state and the Convert operation: the existence test, the reader the source kind
// selects, the writer the target kind selects, and the completion message.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"

#include <QString>
#include <QStringList>

struct SourceFormat;
struct TargetFormat;

extern const QString kFinishedMessage;

// What the driver tells its user: the window shows message boxes, the CLI prints.
class ConversionUser {
public:
    virtual ~ConversionUser() = default;
    // A modal message box: the completion message, the semicolon list's format message. details:
    // one line for each thing the conversion dropped or changed, or empty.
    virtual void showMessage(const QString& text, const QStringList& details) = 0;
};

class Conversion {
public:
    enum class Outcome {
        NoSourceFile, // the path names no existing file: nothing ran, nothing was shown
        Rejected,     // the reader's message was shown; no target was written
        Completed,    // reader and writer ran, the completion message was shown
    };

    Conversion(ConversionUser& user, const QString& targetDirectory);

    // The window's Convert: the kinds are its lists' indices. Failures of readers and writers
    // leave as ConversionError, after which no writer has run and no completion message has been
    // shown; the next call starts afresh.
    Outcome convert(int sourceKind, int targetKind);
    // The same with formats of any kind; either may be null (nothing read, nothing written). The
    // target goes to targetPath, or when that is empty to its file name in the target directory.
    Outcome convert(const SourceFormat* source, const TargetFormat* target,
                    const QString& targetPath = {});

    const QString& tunerixe() const { return m_tunerixe; }
    void setTunerixe(const QString& path) { m_tunerixe = path; }
    const QString& targetDirectory() const { return m_targetDirectory; }
    const Stations& stations() const { return m_stations; }
    bool mpc() const { return m_mpc; }
    // Of the last conversion: what it dropped or changed, and the file it wrote (or empty).
    const Report& report() const { return m_report; }
    const QString& writtenPath() const { return m_writtenPath; }

private:
    ConversionUser& m_user;
    QString m_targetDirectory; // ends with "/"
    Stations m_stations;       // titel and url
    bool m_mpc = false;
    QString m_tunerixe;
    Report m_report;
    QString m_writtenPath;
};
