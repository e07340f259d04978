/*
 * Stores a list of stations compactly: each entry is two 64-bit places, one for the title and one
 * for the address, that pack a size, an offset and flags. A place points either into m_text, the
 * list's own bytes, or into source bytes that referTo lent and a shared owner keeps alive.
 * Appending refers to the source where it can and copies otherwise; reading turns a place back
 * into a view. appendFrom joins lists by taking over the sources and shifting the offsets.
 */
#include "core/Stations.h"

#include "core/LargePages.h"
#include "core/Progress.h"
#include "core/Wtf8.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

QString Stations::titel(qsizetype i) const
{
    QByteArray scratch;
    return fromWtf8(titelWtf8(i, scratch));
}

QString Stations::url(qsizetype i) const
{
    QByteArray scratch;
    return fromWtf8(urlWtf8(i, scratch));
}

// Unflagged text is returned as a view of the stored bytes and scratch stays untouched. Flagged
// text is converted into scratch, so that view holds only until scratch is next changed or
// destroyed.
QByteArrayView Stations::wtf8(quint64 at, QByteArray& scratch) const
{
    if (!(at & kWindows1252))
        return view(at);
    scratch.resize(0);
    appendWindows1252AsWtf8(scratch, view(at));
    return scratch;
}

// Finds the last source whose base is not above offset, which needs m_more sorted by base and an
// offset no lower than its first base. With bases 100 and 250, offset 260 is byte 10 of the
// second.
const char* Stations::furtherSourceText(qsizetype offset) const
{
    const auto more = std::prev(
        std::upper_bound(m_more.begin(), m_more.end(), offset,
                         [](qsizetype at, const Source& source) { return at < source.base; }));
    return more->data + (offset - more->base);
}

// A place of from's, as it stands here: its sources at the bases given (its own first), its own
// text ownShift bytes further on.
quint64 Stations::rebased(quint64 at, const Stations& from, const std::vector<qsizetype>& bases,
                          qsizetype ownShift) const
{
    const qsizetype offset = qsizetype((at >> kSizeBits) & kMaxOffset);
    qsizetype moved;
    if (!(at & kInSource)) {
        moved = offset + ownShift;
    } else if (offset < from.m_sourceSize || from.m_more.empty()) {
        moved = bases[0] + offset;
    } else {
        const auto more = std::prev(
            std::upper_bound(from.m_more.begin(), from.m_more.end(), offset,
                             [](qsizetype o, const Source& source) { return o < source.base; }));
        // bases[0] belongs to from's first source, so the entry for m_more[k] is at k + 1.
        moved = bases[size_t(more - from.m_more.begin()) + 1] + (offset - more->base);
    }
    if (quint64(moved) > kMaxOffset)
        throw std::length_error("station list larger than 512 GiB");
    // Only the offset bits are replaced; the size and the flags stay as they were.
    return (at & ~(kMaxOffset << kSizeBits)) | quint64(moved) << kSizeBits;
}

void Stations::appendFrom(const Stations& other, const std::function<bool(qsizetype)>& keep)
{
    if (&other == this) {
        const Stations copy = other; // shares the texts, not the vectors appended to below
        appendFrom(copy, keep);
        return;
    }
    // other's sources after every offset this list's sources use.
    qsizetype end = m_more.empty() ? m_sourceSize : m_more.back().base + m_more.back().size;
    std::vector<qsizetype> bases;
    auto adopt = [&](const char* data, qsizetype size, const std::shared_ptr<const void>& owner) {
        // Recorded even for an empty source, which is not stored, so that the positions in bases
        // still match other's sources.
        bases.push_back(end);
        if (size > 0)
            m_more.push_back({end, data, size, owner});
        end += size;
    };
    adopt(other.m_source, other.m_sourceSize, other.m_owner);
    for (const Source& source : other.m_more)
        adopt(source.data, source.size, source.owner);
    const qsizetype ownShift = m_text.size();
    // Taken over whole, including the text of stations that keep rejects, so one shift fits every
    // place in it.
    m_text.append(other.m_text);
    m_entries.reserve(m_entries.size() + other.size());
    for (qsizetype i = 0; i < other.size(); ++i) {
        if (keep && !keep(i))
            continue;
        const Entry& e = other.m_entries[i];
        m_entries.append(
            {rebased(e.titel, other, bases, ownShift), rebased(e.url, other, bases, ownShift)});
    }
}

QByteArrayView Stations::titelWtf8(qsizetype i, QByteArray& scratch) const
{
    return wtf8(m_entries.at(i).titel, scratch);
}

QByteArrayView Stations::urlWtf8(qsizetype i, QByteArray& scratch) const
{
    return wtf8(m_entries.at(i).url, scratch);
}

// The text at the end of m_text from offset, as a place; a long one gets its size before it.
quint64 Stations::placeOwn(qsizetype offset, qsizetype size)
{
    if (quint64(size) < kLongSize) {
        if (quint64(offset) > kMaxOffset)
            throw std::length_error("station list larger than 512 GiB");
        return quint64(offset) << kSizeBits | quint64(size);
    }
    // The text is copied out first because the truncation drops it. At offset 40 the size then
    // takes bytes 40 to 47 and the text starts at 48, the offset returned; kLongSize in the size
    // bits tells that the true size stands before it.
    const QByteArray text = m_text.sliced(offset);
    m_text.truncate(offset);
    const qint64 longSize = size;
    m_text.append(reinterpret_cast<const char*>(&longSize), 8);
    const qsizetype at = m_text.size();
    m_text.append(text);
    if (quint64(at) > kMaxOffset)
        throw std::length_error("station list larger than 512 GiB");
    return quint64(at) << kSizeBits | kLongSize;
}

// std::less_equal gives a total order even for pointers into unrelated buffers, where the built-in
// operator promises none. A long text is refused, as its size does not fit in a place and the
// source has no room for one before it.
bool Stations::inSource(QByteArrayView text) const
{
    const std::less_equal<const char*> notAfter;
    return m_source && quint64(text.size()) < kLongSize && notAfter(m_source, text.data()) &&
           notAfter(text.data() + text.size(), m_source + m_sourceSize) &&
           quint64(text.data() - m_source) <= kMaxOffset;
}

quint64 Stations::place(QByteArrayView text)
{
    if (inSource(text))
        return kInSource | quint64(text.data() - m_source) << kSizeBits | quint64(text.size());
    const qsizetype offset = m_text.size();
    m_text.append(text);
    return placeOwn(offset, text.size());
}

// ASCII has the same bytes in both encodings and needs no flag. Other text in the source stays as
// it is, flagged for conversion at each reading; text from elsewhere is converted now, so its size
// is measured from how far m_text grew.
quint64 Stations::placeWindows1252(QByteArrayView text)
{
    if (isAscii(text))
        return place(text);
    if (inSource(text))
        return place(text) | kWindows1252;
    const qsizetype offset = m_text.size();
    appendWindows1252AsWtf8(m_text, text);
    return placeOwn(offset, m_text.size() - offset);
}

quint64 Stations::place(Text text)
{
    return text.windows1252 ? placeWindows1252(text.bytes) : place(text.bytes);
}

void Stations::append(Text titel, Text url)
{
    const quint64 t = place(titel);
    m_entries.append({t, place(url)});
    progress::stationsRead(m_entries.size());
}

void Stations::append(QStringView titel, QStringView url)
{
    qsizetype offset = m_text.size();
    ::appendWtf8(m_text, titel);
    const quint64 t = placeOwn(offset, m_text.size() - offset);
    // Measured anew, since placeOwn puts 8 more bytes before a long title.
    offset = m_text.size();
    ::appendWtf8(m_text, url);
    m_entries.append({t, placeOwn(offset, m_text.size() - offset)});
    progress::stationsRead(m_entries.size());
}

void Stations::appendUtf8(QByteArrayView titel, QByteArrayView url)
{
    // One invalid text sends both through UTF-16, as the two are appended together.
    if (!titel.isValidUtf8() || !url.isValidUtf8()) {
        append(fromUtf8KeepingMark(titel), fromUtf8KeepingMark(url));
        return;
    }
    append(Text{titel}, Text{url});
}

void Stations::reserve(qsizetype stations, qsizetype textBytes)
{
    m_entries.reserve(stations);
    m_text.reserve(textBytes);
    // Comes after the reservations and uses the capacity, because the advice concerns the memory
    // about to be filled, not what is used so far.
    adviseLargePages(m_entries.constData(), m_entries.capacity() * qsizetype(sizeof(Entry)));
    adviseLargePages(m_text.constData(), m_text.capacity());
}

// Places in the source are offsets from m_source, so this belongs before the first append: entries
// that already refer to a source would read from the new bytes.
void Stations::referTo(std::shared_ptr<const void> owner, QByteArrayView bytes)
{
    m_owner = std::move(owner);
    m_source = bytes.data();
    m_sourceSize = bytes.size();
}

// Compares the texts and not the places, so lists that store equal text differently are equal.
// Each side has its own scratch because both views are needed at once.
bool operator==(const Stations& a, const Stations& b)
{
    if (a.size() != b.size())
        return false;
    QByteArray sa, sb;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.titelWtf8(i, sa) != b.titelWtf8(i, sb) || a.urlWtf8(i, sa) != b.urlWtf8(i, sb))
            return false;
    }
    return true;
}
