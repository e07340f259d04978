/*
 * Gathers what happened to stations into notices, where countRun joins those of the same kind,
 * file and detail, and turns them into lines of English. Counting does two things at once: it adds
 * to the notice, and for kinds the writer caused it marks the stations' numbers in a list of bits.
 * changedStations draws on both, taking a marked station once and the losses of reader and check
 * by their notices' counts. describe escapes file names and titles on the way out, while the
 * stored notices keep them raw.
 */
#include "core/Report.h"

using namespace Qt::StringLiterals;

namespace {

// What a notice's kind does to the stations it names.
enum class Effect {
    None,    // nothing lost: a choice of encoding, an address kept as written, a count bounded
    Changed, // the writer wrote the station with something changed
    LeftOut, // the writer left the station out
    Unread,  // the reader did not take the station (an element, a title) into the list
    Checked, // the check left the station out or gave it another address before the writer ran
};

// Decides how a notice enters changedStations: Changed and LeftOut through the marked numbers,
// Unread and Checked through the notice's count, None not at all. The switch has no default, so a
// compiler can warn when a new kind is missing from it.
Effect effect(Notice::Kind kind)
{
    switch (kind) {
    case Notice::Kind::WrittenAsUtf16:
    case Notice::Kind::RelativeAddress:
    case Notice::Kind::StreamVariants:
    case Notice::Kind::CountCapped:
    case Notice::Kind::EmptyFileEntry:
    case Notice::Kind::OwnerChanged:
    case Notice::Kind::LiteralAmpersand:
    case Notice::Kind::AnsiXml:
    case Notice::Kind::SlowKept:
    case Notice::Kind::BusyKept:
    case Notice::Kind::BeyondReaderLine:
    case Notice::Kind::UnclosedElement:
        return Effect::None;
    case Notice::Kind::LineBreaks:
    case Notice::Kind::NulAsBlank:
    case Notice::Kind::Unencodable:
    case Notice::Kind::PercentEncoded:
    case Notice::Kind::NotXml:
    case Notice::Kind::NotUtf8:
    case Notice::Kind::BeyondPlayers:
    case Notice::Kind::TitleNotKept:
    case Notice::Kind::AddressAsTitle:
    case Notice::Kind::NameMadeUnique:
        return Effect::Changed;
    case Notice::Kind::MissingAddress:
    case Notice::Kind::CommentAddress:
        return Effect::LeftOut;
    case Notice::Kind::ReaderLimit:
    case Notice::Kind::BeyondCount:
    case Notice::Kind::SkippedElement:
    case Notice::Kind::TitleNotText:
    case Notice::Kind::SameAddress:
    case Notice::Kind::EntryWithoutAddress:
    case Notice::Kind::EntryRef:
    case Notice::Kind::NotStation:
        return Effect::Unread;
    case Notice::Kind::NoStreamAnswered:
    case Notice::Kind::PlaylistResolved:
        return Effect::Checked;
    }
    // Reached only by a value that is no enumerator; it then counts as nothing lost.
    return Effect::None;
}

} // namespace

// An empty run leaves no trace, not even a notice with a count of 0. Otherwise the first call for
// a kind, file and detail fixes the number and title that the notice names, and later calls only
// raise its count.
void Report::countRun(Notice::Kind kind, const QString& file, qsizetype number, qsizetype stations,
                      const QString& title, const QString& detail)
{
    if (stations <= 0)
        return;
    const Effect e = effect(kind);
    // The end is exclusive: number 5 with 3 stations marks 5, 6 and 7. A negative number marks
    // nothing, though the notice still counts its stations.
    if ((e == Effect::Changed || e == Effect::LeftOut) && number >= 0)
        markChanged(size_t(number), size_t(number + stations));
    if (Notice* n = find(kind, file, detail))
        n->count += stations;
    else
        m_notices.append({kind, file, stations, number, title, 0, detail});
}

// Joins notices by the same key as countRun. With a shift of 1000, a notice first seen at station
// 3 of the later part names station 1003 here, and bit 3 there becomes bit 1003. Where this report
// has the notice already, its own first station stays, so parts have to be merged in list order.
// The later report's written count is not taken over.
void Report::merge(const Report& later, qsizetype shift)
{
    for (const Notice& notice : later.m_notices) {
        if (Notice* n = find(notice.kind, notice.file, notice.detail)) {
            n->count += notice.count;
        } else {
            // Appended whole rather than through countRun, so that value and the full count come
            // along. The marks are carried over separately below, since a notice knows only its
            // first station and not which others it counted.
            m_notices.append(notice);
            m_notices.back().firstNumber += shift;
        }
    }
    for (size_t n = 0; n < later.m_changed.size(); ++n) {
        // Goes through markChanged, so a station already marked here is not counted a second time.
        if (later.m_changed[n])
            markChanged(n + size_t(shift), n + size_t(shift) + 1);
    }
}

// A plain search through the notices, which are few because repeats are joined. The pointer leads
// into m_notices and must not be kept across an append, which may move the elements.
Notice* Report::find(Notice::Kind kind, const QString& file, const QString& detail)
{
    for (Notice& n : m_notices) {
        if (n.kind == kind && n.file == file && n.detail == detail)
            return &n;
    }
    return nullptr;
}

// Marks the numbers from number up to but not including end. m_changedCount rises only when a bit
// turns from false to true, so it equals the number of set bits, and a station with two notices
// counts once.
void Report::markChanged(size_t number, size_t end)
{
    // Doubling keeps the cost of many single marks low: with 100 bits, marking number 100 asks for
    // 101 and gets 200. A run that reaches beyond the double gets exactly its end.
    if (end > m_changed.size()) // stations come in order: room for as many more
        m_changed.resize(qMax(end, 2 * m_changed.size()));
    for (size_t n = number; n < end; ++n) {
        if (!m_changed[n]) {
            m_changed[n] = true;
            ++m_changedCount;
        }
    }
}

// If one station has both LineBreaks and Unencodable notices, it adds 1 through its mark; a
// SameAddress notice with a count of 4 adds 4, which makes 5. Unread and Checked stations have no
// marks, so their notices' counts are the only record of them.
qsizetype Report::changedStations() const
{
    qsizetype unread = 0;
    for (const Notice& n : m_notices) {
        if (effect(n.kind) == Effect::Unread || effect(n.kind) == Effect::Checked)
            unread += n.count;
    }
    return m_changedCount + unread;
}

namespace {

// The title is filled in last, so a "%1" inside it is not taken for a marker. Callers add the
// result with + after their own arg calls for the same reason.
QString first(const Notice& n)
{
    return u" (first: #%1 \"%2\")"_s.arg(n.firstNumber).arg(withVisibleControls(n.firstTitle));
}

// The same where the first one has no title to show.
QString firstNumber(const Notice& n)
{
    return u" (first: #%1)"_s.arg(n.firstNumber);
}

// Only exactly 1 takes the singular, so 0 gives "0 stations".
QString counted(qsizetype n, const QString& one, const QString& many)
{
    return n == 1 ? u"1 "_s + one : u"%1 "_s.arg(n) + many;
}

} // namespace

QString stationCount(qsizetype n)
{
    return counted(n, u"station"_s, u"stations"_s);
}

namespace {

// Characters that reorder or break the line they stand in: the bidi embeddings, overrides and
// isolates, and the line and paragraph separators.
bool reordersOrBreaksLine(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
           c == 0x2029;
}

} // namespace

// Works on UTF-16 units, and the order of the tests matters: file name bytes first, then what may
// pass unchanged, then the short escapes, then the hexadecimal ones. A backslash in the text is
// passed on as it stands, so the result is for reading and cannot be turned back reliably.
QString withVisibleControls(QStringView text)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool lowSurrogate = QChar::isLowSurrogate(c);
        // The low half of a proper pair can fall in the range used for file name bytes. U+1F4FB is
        // D83D DCFB, and without this test its second unit would be shown as "\xfb".
        const bool pairedLow = lowSurrogate && i > 0 && text[i - 1].isHighSurrogate();
        // The low eight bits are the original byte: U+DCE9 gives the digits e and 9, so "\xe9".
        if (lowSurrogate && !pairedLow && c >= 0xDC80 && c <= 0xDCFF) {
            // A byte of a file name that is no UTF-8, as pathFromBytes keeps it.
            out.append(u"\\x").append(QChar(kHex[(c >> 4) & 0xF])).append(QChar(kHex[c & 0xF]));
        } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !reordersOrBreaksLine(c)) {
            // Surrogates get this far too: both halves of a pair, which must stay together to form
            // their character, and lone ones outside U+DC80-U+DCFF.
            out.append(QChar(c));
        } else if (c == u'\r') {
            out.append(u"\\r");
        } else if (c == u'\n') {
            out.append(u"\\n");
        } else if (c == u'\t') {
            out.append(u"\\t");
        } else if (c < 0x80) {
            // Only C0 controls and DEL are left below 0x80, so c >> 4 is at most 7 and needs no
            // mask. Escape, 0x1B, gives "\x1b".
            out.append(u"\\x").append(QChar(kHex[c >> 4])).append(QChar(kHex[c & 0xF]));
        } else {
            out.append(u"\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out.append(QChar(kHex[(c >> shift) & 0xF]));
        }
    }
    return out;
}

namespace {

// The notice's line, its file name already made visible.
QString sentence(const Notice& n)
{
    // Strings passed in one arg call are filled in together, so a "%1" in a file name is not
    // replaced by that call. The markers go by number and not by position, which lets a sentence
    // start with %2, the file, while the count stays the first argument.
    switch (n.kind) {
    case Notice::Kind::MissingAddress:
        return u"%1 without an address left out of %2"_s.arg(stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::LineBreaks:
        return u"line breaks written as blanks in %2 for %1"_s.arg(stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::PercentEncoded:
        return u"%1 written to %2 with percent-encoded characters that the ANSI code page cannot "
               u"hold"_s.arg(counted(n.count, u"address"_s, u"addresses"_s), n.file) +
               first(n);
    case Notice::Kind::NulAsBlank:
        return u"NUL characters, which a text file cannot hold, written as blanks in %2 for %1"_s
                   .arg(stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::Unencodable:
        return u"characters that the ANSI code page cannot hold written as \"?\" in %2 for %1"_s
                   .arg(stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::WrittenAsUtf16:
        return u"%2 written as UTF-16LE to keep characters that the ANSI code page cannot hold, "
               u"for %1"_s.arg(stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::ReaderLimit:
        return u"%1 after section 999 of %2 left unread"_s.arg(stationCount(n.count), n.file) +
               first(n);
    // Here count is the number of stations read and value the number the file declared. No first
    // station is named, since the notice is about the whole file.
    case Notice::Kind::CountCapped:
        return u"%2 declares %3 entries; read %1: after station 100000 only the numbers that "
               u"have entries"_s.arg(stationCount(n.count), n.file, QString::number(n.value));
    case Notice::Kind::BeyondCount:
        return u"%1 numbered above the count of %3 in %2 left unread"_s.arg(
                   stationCount(n.count), n.file, QString::number(n.value)) +
               first(n);
    case Notice::Kind::SkippedElement:
        // Such an element has no title to quote, so only its number is given.
        return u"%1 of %2 skipped: not an object with an address"_s.arg(
                   counted(n.count, u"element"_s, u"elements"_s), n.file) +
               firstNumber(n);
    case Notice::Kind::RelativeAddress:
        return u"%1 in %2 with an address relative to its folder, kept as written"_s.arg(
                   stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::StreamVariants:
        return u"%2 is an HLS master playlist: its %1 are variants of one stream, not stations of "
               u"their own"_s.arg(stationCount(n.count), n.file);
    case Notice::Kind::NotXml:
        return u"characters that XML cannot hold left out of %2 for %1"_s.arg(stationCount(n.count),
                                                                              n.file) +
               first(n);
    case Notice::Kind::CommentAddress:
        return u"%1 whose address starts with \"#\", which M3U reads as a comment, left out of %2"_s
                   .arg(stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::EmptyFileEntry:
        return u"%1 without an address written to %2 as an empty file entry, which keeps the "
               u"numbering its readers count on"_s.arg(stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::TitleNotText:
        return u"%1 in %2 whose title is neither text nor a number, read with an empty title"_s.arg(
                   stationCount(n.count), n.file) +
               firstNumber(n);
    case Notice::Kind::SameAddress:
        return u"%1 of %2 left out: an earlier station has the same address"_s.arg(
                   stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::EntryWithoutAddress:
        return u"%1 of %2 without an address left unread"_s.arg(
                   counted(n.count, u"entry"_s, u"entries"_s), n.file) +
               first(n);
    case Notice::Kind::EntryRef:
        return u"%1 of %2 left unread: references to other playlists (entryref)"_s.arg(
                   counted(n.count, u"entry"_s, u"entries"_s), n.file) +
               firstNumber(n);
    case Notice::Kind::BeyondPlayers:
        return u"%1 after station 999 written to %2, which the players do not read"_s.arg(
                   stationCount(n.count), n.file) +
               first(n);
    case Notice::Kind::LiteralAmpersand:
        // firstNumber is a line of the file here, not a station, so the sentence has its own
        // ending instead of first().
        return u"%1 in %2 that start no reference read as a literal \"&\", as Windows Media "
               u"Player reads them (first: line %3)"_s
                   .arg(counted(n.count, u"\"&\""_s, u"\"&\""_s), n.file)
                   .arg(n.firstNumber);
    case Notice::Kind::AnsiXml:
        return u"%1 has no XML declaration and is no UTF-8: read in the ANSI code page "
               u"(Windows-1252), as Windows Media Player reads it"_s.arg(n.file);
    case Notice::Kind::OwnerChanged:
        // describe escapes only the file name, so both owner names, which also come from outside,
        // are escaped here.
        return u"%1 now belongs to %2: its owner %3 could not be kept"_s.arg(
            n.file, withVisibleControls(n.detail), withVisibleControls(n.firstTitle));
    case Notice::Kind::NotUtf8:
        return u"unpaired surrogates, which UTF-8 cannot hold, written as U+FFFD in %2 for %1"_s
                   .arg(stationCount(n.count), n.file) +
               first(n);
    // This kind and the next three speak of the stations' servers or streams, and their sentences
    // leave the file out.
    case Notice::Kind::NoStreamAnswered:
        return u"%1 left out: no stream answered"_s.arg(stationCount(n.count)) + first(n);
    case Notice::Kind::SlowKept:
        return u"%1 kept that did not answer in time: a slow server is not a dead one"_s.arg(
                   stationCount(n.count)) +
               first(n);
    case Notice::Kind::BusyKept:
        return u"%1 kept whose server was busy: a full server is not a dead one"_s.arg(
                   stationCount(n.count)) +
               first(n);
    case Notice::Kind::PlaylistResolved:
        return u"%1 whose address serves a playlist given the stream of it that played"_s.arg(
                   stationCount(n.count)) +
               first(n);
    case Notice::Kind::NotStation:
        return u"%1 of %2 left out: %3"_s.arg(counted(n.count, u"entry"_s, u"entries"_s), n.file,
                                              n.detail) +
               first(n);
    case Notice::Kind::TitleNotKept:
        return u"%2 keeps no station titles: %1 written without theirs"_s.arg(stationCount(n.count),
                                                                              n.file) +
               first(n);
    case Notice::Kind::AddressAsTitle:
        return u"%1 without a title written to %2 with the address as title, since %3 skips a "
               u"bookmark without one"_s.arg(stationCount(n.count), n.file, n.detail) +
               first(n);
    case Notice::Kind::BeyondReaderLine:
        return u"%1 written to %2 with a line longer than %3, which shifts every later bookmark "
               u"there"_s.arg(stationCount(n.count), n.file, n.detail) +
               first(n);
    case Notice::Kind::NameMadeUnique:
        return u"%1 renamed in %2 with a number after the name: %3 finds a station by a name "
               u"that its group holds once"_s.arg(stationCount(n.count), n.file, n.detail) +
               first(n);
    // As with LiteralAmpersand, firstNumber is given as a line and the count is of elements, not
    // stations.
    case Notice::Kind::UnclosedElement:
        return u"%1 in %2 left unclosed, read as closed at the next <ref>, <entry> or </entry>, as "
               u"Windows Media Player reads them (first: line %3)"_s
                   .arg(counted(n.count, u"element"_s, u"elements"_s), n.file)
                   .arg(n.firstNumber);
    }
    return {};
}

} // namespace

QString describe(const Notice& notice)
{
    // Works on a copy, because the report must keep the raw file name: find compares it with the
    // raw names of later calls.
    Notice n = notice;
    n.file = withVisibleControls(n.file);
    return sentence(n);
}

QStringList describe(const Report& report)
{
    // The lines follow the order in which the notices were first added, not their kind or weight.
    QStringList lines;
    for (const Notice& notice : report.notices())
        lines.append(describe(notice));
    return lines;
}
