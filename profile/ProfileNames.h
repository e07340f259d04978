// How profile names compare and are found: without regard to ASCII letter case (and to nothing
// else), through indexes over ids whose names the caller tells.
#pragma once

#include "core/LargePages.h"
#include "platform/TextCodec.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <vector>

namespace profile {

inline bool sameName(QByteArrayView a, QByteArrayView b)
{
    return equalsAsciiCi(a, b);
}

inline quint32 hashName(QByteArrayView s)
{
    quint32 h = 2166136261u;
    for (const char c : s)
        h = (h ^ foldAscii(codeUnit(c))) * 16777619u;
    return h;
}

// Open addressing over ids (section or line numbers) with their names' hashes, so that a lookup
// compares names only where the hashes agree.
class NameIndex {
public:
    template <typename Equal> qint32 find(quint32 hash, Equal&& equal) const
    {
        if (m_slots.isEmpty())
            return -1;
        const qsizetype mask = m_slots.size() - 1;
        for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.id < 0)
                return -1;
            if (slot.hash == hash && equal(slot.id))
                return slot.id;
        }
    }
    // Adds the id unless one of the same name is there already; true when it was added.
    template <typename Equal> bool add(quint32 hash, qint32 id, Equal&& equal)
    {
        return put(hash, id, equal, false);
    }
    // Replaces the id stored for the same name, or adds it.
    template <typename Equal> void replace(quint32 hash, qint32 id, Equal&& equal)
    {
        put(hash, id, equal, true);
    }
    void reserve(qsizetype ids)
    {
        qsizetype size = qMax<qsizetype>(16, m_slots.size());
        while (ids * 4 > size * 3)
            size *= 2;
        if (size > m_slots.size())
            grow(size);
    }

private:
    struct Slot {
        quint32 hash;
        qint32 id;
    };
    template <typename Equal> bool put(quint32 hash, qint32 id, Equal&& equal, bool replacing)
    {
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            grow(qMax<qsizetype>(16, m_slots.size() * 2));
        const qsizetype mask = m_slots.size() - 1;
        for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.id < 0) {
                slot = {hash, id};
                ++m_used;
                return true;
            }
            if (slot.hash == hash && equal(slot.id)) {
                if (replacing)
                    slot.id = id;
                return false;
            }
        }
    }
    void grow(qsizetype size)
    {
        QList<Slot> old = std::move(m_slots);
        m_slots = QList<Slot>(size, Slot{0, -1});
        adviseLargePages(m_slots.constData(), m_slots.size() * qsizetype(sizeof(Slot)));
        const qsizetype mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id < 0)
                continue;
            qsizetype i = slot.hash & mask;
            while (m_slots[i].id >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    QList<Slot> m_slots;
    qsizetype m_used = 0;
};

// The names of a parsed file, found without a hash table's scattered stores: the ids in id order
// with their names' hashes, sorted by hash once (ids ascending within a hash), searched by
// bisection. Parsing fills it in passing; readers and writers that go through a file in order
// rarely search it at all.
class SortedNames {
public:
    void reserve(qsizetype ids)
    {
        m_entries.reserve(size_t(ids));
        adviseLargePages(m_entries.data(), ids * qsizetype(sizeof(Entry)));
    }
    void add(quint32 hash, qint32 id) { m_entries.push_back({hash, id}); }
    // Sorts, and calls shadowed(id) for every id that an earlier id's name hides.
    template <typename Equal, typename Shadowed> void sort(Equal&& equal, Shadowed&& shadowed)
    {
        sortByHash();
        for (size_t run = 0; run < m_entries.size();) {
            size_t end = run + 1;
            while (end < m_entries.size() && m_entries[end].hash == m_entries[run].hash)
                ++end;
            for (size_t i = run + 1; i < end; ++i) {
                for (size_t j = run; j < i; ++j) {
                    if (equal(m_entries[j].id, m_entries[i].id)) {
                        shadowed(m_entries[i].id);
                        break;
                    }
                }
            }
            run = end;
        }
    }
    // The first id whose name equal accepts, or -1.
    template <typename Equal> qint32 find(quint32 hash, Equal&& equal) const
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), hash,
                                   [](const Entry& e, quint32 h) { return e.hash < h; });
        for (; it != m_entries.end() && it->hash == hash; ++it) {
            if (equal(it->id))
                return it->id;
        }
        return -1;
    }

private:
    struct Entry {
        quint32 hash;
        qint32 id;
    };
    // Two stable passes of 16 bits, so ids stay ascending within a hash; small lists by sort.
    void sortByHash()
    {
        if (m_entries.size() < (size_t(1) << 14)) {
            std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
                return a.hash != b.hash ? a.hash < b.hash : a.id < b.id;
            });
            return;
        }
        std::vector<Entry> other;
        other.reserve(m_entries.size());
        adviseLargePages(other.data(), qsizetype(m_entries.size() * sizeof(Entry)));
        other.resize(m_entries.size());
        for (const int shift : {0, 16}) {
            std::vector<size_t> start(size_t(1) << 16);
            for (const Entry& e : m_entries)
                ++start[(e.hash >> shift) & 0xFFFF];
            size_t sum = 0;
            for (size_t& s : start)
                sum += std::exchange(s, sum);
            for (const Entry& e : m_entries)
                other[start[(e.hash >> shift) & 0xFFFF]++] = e;
            m_entries.swap(other);
        }
    }

    std::vector<Entry> m_entries;
};

} // namespace profile
