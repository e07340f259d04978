// The conversion state and the Convert operation: the existence test, the reader the source kind
// selects, the writer the target kind selects, and the completion message.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"

#include <QString>
#include <QStringList>

#include <functional>

struct SourceFormat;
struct TargetFormat;
class ConversionError;

extern const QString kFinishedMessage;

// A message box as the driver asks for it.
struct UserMessage {
    QString text;
    // Below the text: for the completion message, what was written where.
    QString informative;
    // One line for each thing the conversion dropped or changed, or empty.
    QStringList details;
    // The conversion changed or left out stations.
    bool warning = false;
};

// What the driver tells its user: the window shows message boxes, the CLI prints.
class ConversionUser {
public:
    virtual ~ConversionUser() = default;
    // A modal message box: the completion message, the semicolon list's format message.
    virtual void showMessage(const UserMessage& message) = 0;
};

// One of the files a conversion reads, and its kind (null: nothing is read from it).
struct ConversionSource {
    QString path;
    const SourceFormat* format = nullptr;
};

class Conversion {
public:
    enum class Outcome {
        NoSourceFile, // the path names no existing file: nothing ran, nothing was shown
        Rejected,     // the reader's message was shown; no target was written
        Completed,    // reader and writer ran, the completion message was shown
    };
    // How messages name a kind: the window by its list entry, the command line by --from's name.
    enum class KindNames { WindowEntries, CommandLine };

    Conversion(ConversionUser& user, const QString& targetDirectory,
               KindNames names = KindNames::WindowEntries);

    // The window's Convert: the kinds are its lists' indices. Failures of readers and writers
    // leave as ConversionError, after which no writer has run and no completion message has been
    // shown; the next call starts afresh. A source that yields no station is such a failure:
    // writing an empty list would empty the target.
    Outcome convert(int sourceKind, int targetKind);
    // The same with formats of any kind; either may be null (nothing read, nothing written). The
    // target goes to targetPath, or when that is empty to its file name in the target directory.
    Outcome convert(const SourceFormat* source, const TargetFormat* target,
                    const QString& targetPath = {});
    // Several files read in the order given into one list, each of them as its own source: one
    // that fails, or yields no station, ends the conversion before anything is written. With
    // unique, a station whose address (trimmed of blanks) an earlier station has is left out and
    // counted.
    Outcome convert(const QList<ConversionSource>& sources, const TargetFormat* target,
                    const QString& targetPath = {}, bool unique = false);

    // A step between reading and writing, given the list read and the report (the command line's
    // check of the stations); it may change the list, or throw ConversionError, after which
    // nothing is written.
    using Step = std::function<void(Stations& stations, Report& report)>;
    void setBeforeWriting(Step step) { m_beforeWriting = std::move(step); }
    // Of several files, one that yields no station is named in the completion message rather
    // than ending the conversion (the window's dropped files); only all of them yielding none
    // does.
    void setEmptySourcesNamed(bool named) { m_emptySourcesNamed = named; }

    const QString& tunerixe() const { return m_tunerixe; }
    void setTunerixe(const QString& path) { m_tunerixe = path; }
    const QString& targetDirectory() const { return m_targetDirectory; }
    void setTargetDirectory(const QString& directory);
    const Stations& stations() const { return m_stations; }
    // Of the last conversion: how many stations its files gave, before --unique left any out.
    qsizetype readStations() const { return m_readStations; }
    // Of the last conversion: the sources whose content looks like another kind than they were
    // read as.
    struct LookAlike {
        QString path;
        const SourceFormat* readAs;
        const SourceFormat* looksLike;
    };
    const QList<LookAlike>& lookAlikes() const { return m_lookAlikes; }
    // The file whose reader's message ended the last conversion (Outcome::Rejected).
    const QString& rejectedPath() const { return m_rejectedPath; }
    bool mpc() const { return m_mpc; }
    // Of the last conversion: what it dropped or changed, the file it wrote (or empty) and how
    // many stations that file holds.
    const Report& report() const { return m_report; }
    const QString& writtenPath() const { return m_writtenPath; }
    qsizetype writtenStations() const { return m_report.written(); }
    // "Wrote 3 stations to PATH", the path as the system writes it.
    QString writtenSummary() const;
    // The same sentence for any place the stations went ("standard output").
    static QString wroteTo(qsizetype stations, const QString& where);

private:
    Stations read(const ConversionSource& source, bool* rejected);
    QString noStationMessage(const ConversionSource& source) const;
    QString kindName(const SourceFormat* format) const;
    // errorText: the error's text the hint follows, or null after a message that ends here.
    QString lookAlikeHint(const SourceFormat* looksLike, const QString& errorText = {}) const;
    static bool anyUsableAddress(const Stations& stations, const QString& listPath);
    static const SourceFormat* otherKindItLooksLike(const ConversionSource& source);
    ConversionError noAddressError(const QList<ConversionSource>& sources, qsizetype found) const;

    ConversionUser& m_user;
    QString m_targetDirectory; // ends with "/"
    KindNames m_names;
    Stations m_stations; // titel and url
    bool m_mpc = false;
    QString m_tunerixe;
    Report m_report;
    QString m_writtenPath;
    qsizetype m_readStations = 0;
    QString m_rejectedPath;
    QList<LookAlike> m_lookAlikes;
    Step m_beforeWriting;
    bool m_emptySourcesNamed = false;
    bool m_severalSources = false;
    QList<ConversionSource> m_emptySources; // of the last conversion, when named
};
