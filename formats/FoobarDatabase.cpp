#include "formats/FoobarDatabase.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/Sqlite.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>

using namespace Qt::StringLiterals;

const char kFoobarQuery[] = "SELECT name,url FROM radio";

namespace {

// A value's text as UTF-8, by its own storage class. `scratch` holds it where SQLite's buffer will
// not do.
QByteArrayView valueText(const sqlite::Statement& row, int column, QByteArray& scratch)
{
    // The storage class first: asking for text converts a number in place.
    switch (row.columnType(column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB: {
        const QByteArrayView bytes = row.blob(column);
        if (bytes.isValidUtf8())
            return bytes;
        scratch = decodeAnsi(bytes).toUtf8();
        return scratch;
    }
    default: // TEXT as stored; INTEGER and REAL as SQLite's own text of the number
        return row.text(column);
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
    // The texts take about the database's size; what is reserved and not used costs nothing.
    const qint64 size = qMax<qint64>(fileSize(path), 0);
    stations.reserve(size / 64, size);
    // A table's rows and texts are in its file; a view may make more of them without end, which
    // no station list needs.
    const qint64 rowLimit = size + 1024, byteLimit = 4 * size + (1 << 20);
    qint64 bytes = 0;
    QByteArray titelScratch, urlScratch;
    while (row.step()) {
        // Both views stay valid until the next step: SQLite keeps each column's text apart.
        const QByteArrayView titel = valueText(row, 0, titelScratch);
        const QByteArrayView url = valueText(row, 1, urlScratch);
        bytes += titel.size() + url.size();
        if (stations.size() >= rowLimit || bytes > byteLimit)
            throw ConversionError(
                u"%1: the table radio gives more than a database of %2 bytes can hold (a view "
                u"without end?); nothing was read"_s.arg(QDir::toNativeSeparators(path))
                    .arg(size));
        stations.appendUtf8(titel, url);
    }
    return stations;
}

bool looksLikeSqliteDatabase(const SourceHead& head)
{
    static const char kHeader[] = "SQLite format 3"; // with its NUL: 16 bytes
    return head.bytes().size() >= 16 && std::memcmp(head.bytes().data(), kHeader, 16) == 0;
}
