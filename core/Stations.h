// The station list: entry i of titel belongs to entry i of url, in the order the reader met them.
// Texts stay exactly as read: no trimming, duplicates kept, empty texts allowed.
//
// The texts are WTF-8. A list can refer to a source's bytes (a mapped file) for every text that
// already has that form there, and holds only the others in a buffer of its own, so a million
// stations cost little more than their entries.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class Stations {
public:
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    QString titel(qsizetype i) const;
    QString url(qsizetype i) const;
    // The texts as WTF-8: valid UTF-8 unless a text holds an unpaired surrogate. Valid until the
    // list changes; a text kept in Windows-1252 is turned into WTF-8 in scratch, and lives as long
    // as scratch does.
    QByteArrayView titelWtf8(qsizetype i, QByteArray& scratch) const;
    QByteArrayView urlWtf8(qsizetype i, QByteArray& scratch) const;
    // The texts as the list keeps them: WTF-8, or the source's Windows-1252 bytes.
    struct Text {
        QByteArrayView bytes;
        bool windows1252 = false;
    };
    Text titelText(qsizetype i) const;
    Text urlText(qsizetype i) const;

    void append(QStringView titel, QStringView url);
    // The same for texts given as UTF-8 (invalid sequences become U+FFFD), without a QString
    // between: valid UTF-8 already is the form the list keeps.
    void appendUtf8(QByteArrayView titel, QByteArrayView url);
    // Texts in one of the list's own forms: views into the bytes given to referTo are kept as
    // views (a Windows-1252 one turned into WTF-8 when asked for), any other text is copied as
    // WTF-8. The caller knows a WTF-8 text to be one (valid UTF-8 is).
    void append(Text titel, Text url);
    void reserve(qsizetype stations, qsizetype textBytes);

    // Lets the list keep views into bytes, which owner keeps alive as long as the list (or a copy
    // of it) lives.
    void referTo(std::shared_ptr<const void> owner, QByteArrayView bytes);
    // Appends the stations of other that keep (when given) takes, referring to the bytes other
    // refers to (their owners then live as long as this list too), so that lists read from
    // several files make one without copying their texts.
    void appendFrom(const Stations& other, const std::function<bool(qsizetype)>& keep = {});

    friend bool operator==(const Stations& a, const Stations& b);

private:
    // Where a text is, in 64 bits: kInSource when it lies in the source's bytes, else in m_text;
    // kWindows1252 for a text the source holds in that code page; its offset (39 bits); its size
    // (23 bits), or kLongSize for a text of 8 MiB or more, which m_text holds after its size in
    // 8 bytes. A station costs 16 bytes beside its texts.
    static constexpr quint64 kInSource = quint64(1) << 63;
    static constexpr quint64 kWindows1252 = quint64(1) << 62;
    static constexpr int kSizeBits = 23;
    static constexpr quint64 kLongSize = (quint64(1) << kSizeBits) - 1;
    static constexpr quint64 kMaxOffset = (quint64(1) << 39) - 1;
    struct Entry {
        quint64 titel;
        quint64 url;
    };
    bool inSource(QByteArrayView text) const;
    quint64 place(QByteArrayView text);
    quint64 place(Text text);
    quint64 placeWindows1252(QByteArrayView text);
    Text text(quint64 at) const;
    QByteArrayView wtf8(quint64 at, QByteArray& scratch) const;
    quint64 placeOwn(qsizetype offset, qsizetype size);
    QByteArrayView view(quint64 at) const;
    const char* sourceText(qsizetype offset) const;
    const char* furtherSourceText(qsizetype offset) const;
    quint64 rebased(quint64 at, const Stations& from, const std::vector<qsizetype>& bases,
                    qsizetype ownShift) const;

    QByteArray m_text;
    QList<Entry> m_entries;
    std::shared_ptr<const void> m_owner;
    const char* m_source = nullptr;
    qsizetype m_sourceSize = 0;
    // Further sources, from appendFrom: in-source offsets from m_sourceSize on are theirs, each
    // from its base, in the order of their bases.
    struct Source {
        qsizetype base;
        const char* data;
        qsizetype size;
        std::shared_ptr<const void> owner;
    };
    std::vector<Source> m_more;
};

// Inline: the writers ask for every station's texts, and a call apiece costs as much as what
// they do with a short one.
inline Stations::Text Stations::titelText(qsizetype i) const
{
    return text(m_entries.at(i).titel);
}

inline Stations::Text Stations::urlText(qsizetype i) const
{
    return text(m_entries.at(i).url);
}

inline Stations::Text Stations::text(quint64 at) const
{
    return {view(at), (at & kWindows1252) != 0};
}

inline QByteArrayView Stations::view(quint64 at) const
{
    const qsizetype offset = qsizetype((at >> kSizeBits) & kMaxOffset);
    if (at & kInSource)
        return QByteArrayView(sourceText(offset), qsizetype(at & kLongSize));
    qint64 size = qint64(at & kLongSize);
    if (size == qint64(kLongSize))
        std::memcpy(&size, m_text.constData() + offset - 8, 8);
    return QByteArrayView(m_text.constData() + offset, qsizetype(size));
}

inline const char* Stations::sourceText(qsizetype offset) const
{
    return offset < m_sourceSize || m_more.empty() ? m_source + offset : furtherSourceText(offset);
}
