#include "formats/StationsJson.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

bool writeStationsJson(const Stations& stations, QIODevice& out)
{
    bool ok = out.write("[") >= 0;
    for (qsizetype i = 0; ok && i < stations.size(); ++i) {
        const QJsonObject station{{u"title"_s, stations.titel(i)}, {u"url"_s, stations.url(i)}};
        ok = out.write(i == 0 ? "\n" : ",\n") >= 0 &&
             out.write(QJsonDocument(station).toJson(QJsonDocument::Compact)) >= 0;
    }
    return ok && out.write(stations.isEmpty() ? "]\n" : "\n]\n") >= 0;
}
