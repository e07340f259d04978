#include "formats/FoobarDatabase.h"

#include "platform/Sqlite.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

const char kFoobarQuery[] = "SELECT name,url FROM radio";

namespace {

QString valueText(const sqlite::Statement& row, int column)
{
    // The storage class first: asking for text converts a number in place.
    switch (row.columnType(column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_BLOB: {
        const QByteArrayView bytes = row.blob(column);
        return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeAnsi(bytes);
    }
    default: // TEXT as stored; INTEGER and REAL as SQLite's own text of the number
        return QString::fromUtf8(row.text(column));
    }
}

} // namespace

Stations ReadFoobarDatabase(const QString& path, Report&)
{
    const QFileInfo file(path);
    QDir::setCurrent(file.absolutePath());
    sqlite::Database db = sqlite::Database::openReadOnly(file.absoluteFilePath());
    sqlite::Statement row = db.prepare(kFoobarQuery);
    Stations stations;
    while (row.step())
        stations.append(valueText(row, 0), valueText(row, 1));
    return stations;
}
