// The station list: entry i of titel belongs to entry i of url, in the order the reader met them.
// Texts stay exactly as read: no trimming, duplicates kept, empty texts allowed.
//
// The texts live in one WTF-8 buffer, so a million stations cost about the size of their text
// instead of two heap strings each.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Stations {
public:
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    QString titel(qsizetype i) const;
    QString url(qsizetype i) const;
    // The texts as the list keeps them, WTF-8: valid UTF-8 unless a text holds an unpaired
    // surrogate. Valid until the list changes.
    QByteArrayView titelWtf8(qsizetype i) const;
    QByteArrayView urlWtf8(qsizetype i) const;

    void append(QStringView titel, QStringView url);
    // The same for texts given as UTF-8 (invalid sequences become U+FFFD), without a QString
    // between: valid UTF-8 already is the form the list keeps.
    void appendUtf8(QByteArrayView titel, QByteArrayView url);
    void reserve(qsizetype stations, qsizetype textBytes);

    QStringList titelList() const;
    QStringList urlList() const;
    static Stations fromLists(const QStringList& titel, const QStringList& url);

    friend bool operator==(const Stations& a, const Stations& b);

private:
    struct Entry {
        qint64 offset; // of the title; the address follows it
        quint32 titelSize;
        quint32 urlSize;
    };
    QByteArray m_text;
    QList<Entry> m_entries;
};
