// What the tests of the playlist formats share: parsing and serialising through a format's own
// functions, and the error a parser throws.
#pragma once

#include "TestSupport.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/StationsJson.h"

using namespace Qt::StringLiterals;

using Parser = Stations (*)(QByteArrayView, const QString&, Report&);
using Serializer = bool (*)(const Stations&, const QString&, Report&,
                            const std::function<bool(QByteArrayView)>&);

inline Stations parse(Parser parser, const QByteArray& bytes, Report* report = nullptr)
{
    Report ignored;
    return parser(bytes, u"/some/dir/list.x"_s, report ? *report : ignored);
}

inline QByteArray serialize(Serializer serializer, const Stations& stations,
                            Report* report = nullptr)
{
    return serialized(serializer, stations, u"out.x"_s, report);
}

inline bool writeJson(const Stations& stations, const QString& fileName, Report& report,
                      const std::function<bool(QByteArrayView)>& sink)
{
    return writeStationsJson(stations, fileName, report, sink);
}

inline QString errorOf(Parser parser, const QByteArray& bytes)
{
    try {
        parse(parser, bytes);
    } catch (const ConversionError& error) {
        return error.message();
    }
    return u"<no error>"_s;
}

inline Stations stationsOf(const QStringList& pairs)
{
    Stations stations;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        stations.append(pairs[i], pairs[i + 1]);
    return stations;
}

inline QList<Notice::Kind> kindsOf(const Report& report)
{
    QList<Notice::Kind> kinds;
    for (const Notice& n : report.notices())
        kinds.append(n.kind);
    return kinds;
}

inline const QChar kLoneSurrogate(char16_t(0xD800));

// The kind detection names for bytes in a file of that name, "<none>" when it names none.
inline QString detectedKind(const QByteArray& bytes, const QString& name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    const SourceFormat* format = detectSourceFile(path);
    return format ? format->cliName : u"<none>"_s;
}

// A file's stations as its kind's reader reads them, and what the reader said.
inline QStringList readFixture(Stations (*read)(const QString&, Report&), const QString& name,
                               QList<Notice::Kind>* said = nullptr)
{
    Report report;
    const QStringList pairs = pairsOf(read(fixture(name), report));
    if (said)
        *said = kindsOf(report);
    return pairs;
}
