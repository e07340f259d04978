// Small helpers shared by the tests: real files in a temporary directory.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/FileIo.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A path as messages show it, and the system's reason for a missing file in them: errno's text
// here, the Windows one there.
inline QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

inline QString missingFileReason()
{
#ifdef Q_OS_WIN
    return systemReason(SystemError::windows(2)); // ERROR_FILE_NOT_FOUND
#else
    return QStringLiteral("No such file or directory");
#endif
}

// The list's texts as string lists, and a list from two, for comparing with what a test expects.
inline QStringList titelList(const Stations& stations)
{
    QStringList list;
    for (qsizetype i = 0; i < stations.size(); ++i)
        list.append(stations.titel(i));
    return list;
}

inline QStringList urlList(const Stations& stations)
{
    QStringList list;
    for (qsizetype i = 0; i < stations.size(); ++i)
        list.append(stations.url(i));
    return list;
}

// Title, address, title, address, ...
inline QStringList pairsOf(const Stations& stations)
{
    QStringList pairs;
    for (qsizetype i = 0; i < stations.size(); ++i)
        pairs << stations.titel(i) << stations.url(i);
    return pairs;
}

inline Stations stationsFromLists(const QStringList& titel, const QStringList& url)
{
    Stations stations;
    for (qsizetype i = 0; i < qMin(titel.size(), url.size()); ++i)
        stations.append(titel.at(i), url.at(i));
    return stations;
}

inline QString fixture(const QString& name)
{
    return QStringLiteral(TUNERIX_TEST_DATA) + u'/' + name;
}

// The names in a directory, so a test can see that nothing was left behind.
inline QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Everything a writer's serializer hands its sink.
template <typename Serializer>
QByteArray serialized(Serializer serializer, const Stations& stations, const QString& fileName,
                      Report* report = nullptr)
{
    Report ignored;
    QByteArray bytes;
    serializer(stations, fileName, report ? *report : ignored, [&](QByteArrayView b) {
        bytes.append(b);
        return true;
    });
    return bytes;
}

inline QByteArray utf16le(const QString& text, bool mark = true)
{
    QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

inline QByteArray utf16be(const QString& text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}
