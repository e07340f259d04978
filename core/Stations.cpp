#include "core/Stations.h"

#include "core/Wtf8.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

quint32 checkedSize(qsizetype size)
{
    if (size > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("station text longer than 4 GiB");
    return quint32(size);
}

} // namespace

QString Stations::titel(qsizetype i) const
{
    return fromWtf8(titelWtf8(i));
}

QString Stations::url(qsizetype i) const
{
    return fromWtf8(urlWtf8(i));
}

QByteArrayView Stations::view(quint64 at, quint32 size) const
{
    if (at & kInSource)
        return QByteArrayView(m_source + (at & ~kInSource), size);
    return QByteArrayView(m_text.constData() + at, size);
}

QByteArrayView Stations::titelWtf8(qsizetype i) const
{
    const Entry& e = m_entries.at(i);
    return view(e.titel, e.titelSize);
}

QByteArrayView Stations::urlWtf8(qsizetype i) const
{
    const Entry& e = m_entries.at(i);
    return view(e.url, e.urlSize);
}

quint64 Stations::place(QByteArrayView text)
{
    const std::less_equal<const char*> notAfter;
    if (m_source && notAfter(m_source, text.data()) &&
        notAfter(text.data() + text.size(), m_source + m_sourceSize))
        return quint64(text.data() - m_source) | kInSource;
    const quint64 at = quint64(m_text.size());
    m_text.append(text);
    return at;
}

void Stations::append(QStringView titel, QStringView url)
{
    const quint64 t = quint64(m_text.size());
    ::appendWtf8(m_text, titel);
    const quint64 u = quint64(m_text.size());
    ::appendWtf8(m_text, url);
    m_entries.append(
        {t, u, checkedSize(qsizetype(u - t)), checkedSize(m_text.size() - qsizetype(u))});
}

void Stations::appendUtf8(QByteArrayView titel, QByteArrayView url)
{
    if (!isValidUtf8(titel) || !isValidUtf8(url)) {
        append(fromUtf8KeepingMark(titel), fromUtf8KeepingMark(url));
        return;
    }
    appendWtf8(titel, url);
}

void Stations::appendWtf8(QByteArrayView titel, QByteArrayView url)
{
    const quint32 titelSize = checkedSize(titel.size()), urlSize = checkedSize(url.size());
    const quint64 t = place(titel);
    const quint64 u = place(url);
    m_entries.append({t, u, titelSize, urlSize});
}

void Stations::reserve(qsizetype stations, qsizetype textBytes)
{
    m_entries.reserve(stations);
    m_text.reserve(textBytes);
}

void Stations::referTo(std::shared_ptr<const void> owner, QByteArrayView bytes)
{
    m_owner = std::move(owner);
    m_source = bytes.data();
    m_sourceSize = bytes.size();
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
        if (a.titelWtf8(i) != b.titelWtf8(i) || a.urlWtf8(i) != b.urlWtf8(i))
            return false;
    }
    return true;
}
