// How profile names compare and are found: without regard to ASCII letter case (and to nothing
// else), through a hash index over ids whose names the caller tells.
#pragma once

#include "core/LargePages.h"

#include <QByteArrayView>
#include <QList>

namespace profile {

constexpr char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

inline bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

inline quint32 hashName(QByteArrayView s)
{
    quint32 h = 2166136261u;
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(foldAscii(c))) * 16777619u;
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

} // namespace profile
