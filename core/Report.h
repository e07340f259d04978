// What a conversion dropped or changed, kind by kind, with a count and the first station
// concerned. No peer tool tells its user this; ours does.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

struct Notice {
    enum class Kind {
        MissingAddress,  // a station without an address left out of a favourites file
        LineBreaks,      // line breaks in a title or address written as blanks
        NulAsBlank,      // NUL characters, which would make a text file none, written as blanks
        Unencodable,     // characters the code page cannot hold written as "?"
        PercentEncoded,  // an address's characters the code page cannot hold percent-encoded
        WrittenAsUtf16,  // the favourites file written as UTF-16LE to keep such characters
        ReaderLimit,     // stations after the reader's last section left unread
        CountCapped,     // a PLS count above the limit: only numbers with entries read beyond it
        BeyondCount,     // PLS entries numbered above the file's count left unread
        SkippedElement,  // JSON array elements that are not stations left out
        RelativeAddress, // addresses relative to the playlist's folder, kept as written
        StreamVariants,  // an HLS master playlist's variants of one stream, read as stations
        NotXml,          // characters that XML 1.0 cannot hold left out
        NotUtf8,         // unpaired surrogates, which UTF-8 cannot hold, written as U+FFFD
        CommentAddress,  // an address starting with "#", which M3U reads as a comment, left out
        EmptyFileEntry,  // a station without an address kept in PLS as an empty fileN entry
        TitleNotText,    // a JSON title that is neither a string nor a number read as empty
        SameAddress,     // a station whose address an earlier one has, left out (--unique)
        EntryWithoutAddress, // an MPC or ASX playlist entry without an address left unread
        EntryRef,            // an ASX entryref (a reference to another playlist) left unread
        LiteralAmpersand,    // ASX "&" that start no reference read as "&" (firstNumber: line)
        AnsiXml,             // an ASX file without declaration or UTF-8 read as Windows-1252
        BeyondPlayers,       // a favourites section after 999, which the players do not read
        OwnerChanged,        // the replaced file could not keep its owner (firstTitle: the
                             // former one, detail: the new one)
        NoStreamAnswered,    // a dead or not-audio station left out (--drop-dead)
        SlowKept,            // a station that did not answer in time, kept (--drop-dead)
        BusyKept,            // a station whose server was busy, kept (--drop-dead)
        PlaylistResolved,    // a playlist address replaced by its first stream (--resolve)
        NotStation,          // entries of a list that are no stations left out (detail: what)
        TitleNotKept,        // a station's title, which the format cannot hold, not written
        AddressAsTitle,      // a station without a title written with its address as title
        BeyondReaderLine,    // a line longer than the owner's reader takes (detail: its limits)
        NameMadeUnique,      // a repeated name within a group written with " (N)" after it
        UnclosedElement,     // ASX elements left unclosed read closed as Windows Media does
    };
    Kind kind = Kind::MissingAddress;
    QString file;              // the file the notice is about (its name)
    qsizetype count = 0;       // stations concerned
    qsizetype firstNumber = 0; // 1-based number of the first station concerned
    QString firstTitle;
    qint64 value = 0; // CountCapped, BeyondCount: the count the file declared
    QString detail;
};

class Report {
public:
    // Counts one more station of this kind (and detail); the first one counted is the one named.
    void count(Notice::Kind kind, const QString& file, qsizetype number, const QString& title,
               const QString& detail = {})
    {
        countRun(kind, file, number, 1, title, detail);
    }
    // The same for the stations number to number + stations - 1, in one call for a long run.
    void countRun(Notice::Kind kind, const QString& file, qsizetype number, qsizetype stations,
                  const QString& title, const QString& detail = {});
    void add(Notice notice) { m_notices.append(std::move(notice)); }
    // What a report of the stations after the first shift ones counted, as though counted in
    // this one (a list read in parts); a notice added there is joined as a counted one.
    void merge(const Report& later, qsizetype shift);
    const QList<Notice>& notices() const { return m_notices; }
    bool isEmpty() const { return m_notices.isEmpty(); }

    // The stations the target does not hold as the source had them: each one the writer changed
    // or left out once, however many notices name it, and every one the reader left unread.
    qsizetype changedStations() const;
    // What the writer says it wrote: the stations the target holds.
    void wrote(qsizetype stations) { m_written = stations; }
    qsizetype written() const { return m_written; }

private:
    Notice* find(Notice::Kind kind, const QString& file, const QString& detail);
    void markChanged(size_t number, size_t end);
    QList<Notice> m_notices;
    std::vector<bool> m_changed; // by station number, for the writer's notices
    qsizetype m_changedCount = 0;
    qsizetype m_written = 0;
};

// "1 station", "3 stations".
QString stationCount(qsizetype n);

// Text from outside (a title, a path) as one line a terminal shows as it stands: control
// characters (C0, DEL, C1) and those that reorder or break a line (bidi controls, U+2028/U+2029)
// as visible escapes, "\r", "\n", "\t", "\x1b", "\u0085", "\u202e"; a file name's byte that
// is no UTF-8 (kept as U+DC80-U+DCFF) as "\xe9".
QString withVisibleControls(QStringView text);

// One line of English for the user; the titles and file names in it with visible controls.
QString describe(const Notice& notice);
// One line per notice, as the CLI warns and the window's completion message details them.
QStringList describe(const Report& report);
