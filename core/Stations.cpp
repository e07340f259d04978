#include "core/Stations.h"

#include "core/Wtf8.h"

#include <limits>
#include <stdexcept>

QString Stations::titel(qsizetype i) const
{
    return fromWtf8(titelWtf8(i));
}

QString Stations::url(qsizetype i) const
{
    return fromWtf8(urlWtf8(i));
}

QByteArrayView Stations::titelWtf8(qsizetype i) const
{
    const Entry& e = m_entries.at(i);
    return QByteArrayView(m_text.constData() + e.offset, e.titelSize);
}

QByteArrayView Stations::urlWtf8(qsizetype i) const
{
    const Entry& e = m_entries.at(i);
    return QByteArrayView(m_text.constData() + e.offset + e.titelSize, e.urlSize);
}

void Stations::append(QStringView titel, QStringView url)
{
    const qint64 offset = m_text.size();
    appendWtf8(m_text, titel);
    const qint64 titelSize = m_text.size() - offset;
    appendWtf8(m_text, url);
    const qint64 urlSize = m_text.size() - offset - titelSize;
    constexpr qint64 limit = std::numeric_limits<quint32>::max();
    if (titelSize > limit || urlSize > limit)
        throw std::length_error("station text longer than 4 GiB");
    m_entries.append({offset, quint32(titelSize), quint32(urlSize)});
}

void Stations::appendUtf8(QByteArrayView titel, QByteArrayView url)
{
    if (!isValidUtf8(titel) || !isValidUtf8(url)) {
        append(fromUtf8KeepingMark(titel), fromUtf8KeepingMark(url));
        return;
    }
    constexpr qint64 limit = std::numeric_limits<quint32>::max();
    if (titel.size() > limit || url.size() > limit)
        throw std::length_error("station text longer than 4 GiB");
    const qint64 offset = m_text.size();
    m_text.append(titel).append(url);
    m_entries.append({offset, quint32(titel.size()), quint32(url.size())});
}

void Stations::reserve(qsizetype stations, qsizetype textBytes)
{
    m_entries.reserve(stations);
    m_text.reserve(textBytes);
}

QStringList Stations::titelList() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(titel(i));
    return list;
}

QStringList Stations::urlList() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(url(i));
    return list;
}

Stations Stations::fromLists(const QStringList& titel, const QStringList& url)
{
    Stations stations;
    for (qsizetype i = 0; i < qMin(titel.size(), url.size()); ++i)
        stations.append(titel.at(i), url.at(i));
    return stations;
}

bool operator==(const Stations& a, const Stations& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Stations::Entry &x = a.m_entries.at(i), &y = b.m_entries.at(i);
        if (x.titelSize != y.titelSize || x.urlSize != y.urlSize)
            return false;
        const qint64 n = qint64(x.titelSize) + x.urlSize;
        if (QByteArrayView(a.m_text.constData() + x.offset, n) !=
            QByteArrayView(b.m_text.constData() + y.offset, n))
            return false;
    }
    return true;
}
