#include "platform/Sqlite.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace sqlite {

void CloseDatabase::operator()(sqlite3* db) const
{
    sqlite3_close(db);
}

void FinalizeStatement::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

namespace {

// A WAL database (SQLite reads in WAL mode when header byte 19, the read version, is 2) that has
// neither a -wal nor a -shm file has no connection open and nothing waiting to be checkpointed:
// its file alone holds the whole database.
bool isIdleWalDatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayView("SQLite format 3\0", 16)) &&
           header[19] == 2 && !QFileInfo::exists(path + u"-wal"_s) &&
           !QFileInfo::exists(path + u"-shm"_s);
}

// What a writer that did not finish leaves beside its database: a rollback journal with content,
// or a WAL file without the -shm of a live connection. SQLite recovers such a database only by
// writing to it (and the journal), which a reader must not do to the user's files.
QString unfinishedWriterFile(const QString& path)
{
    const QFileInfo journal(path + u"-journal"_s);
    if (journal.isFile() && journal.size() > 0)
        return journal.absoluteFilePath();
    const QFileInfo wal(path + u"-wal"_s);
    if (wal.isFile() && !QFileInfo::exists(path + u"-shm"_s))
        return wal.absoluteFilePath();
    return {};
}

QByteArray sqliteName(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return pathToBytes(path);
#endif
}

} // namespace

Database Database::openReadOnly(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    QByteArray name;
    int flags = SQLITE_OPEN_READONLY;
    std::unique_ptr<QTemporaryDir> copy;
    if (const QString left = unfinishedWriterFile(full); !left.isEmpty()) {
        // The database and that file, under the same names, in a directory of our own.
        copy = std::make_unique<QTemporaryDir>();
        const QString copied = copy->filePath(QFileInfo(full).fileName());
        if (!copy->isValid() || !QFile::copy(full, copied) ||
            !QFile::copy(left, copied + left.sliced(full.size())))
            throw ConversionError(openFailureMessage(full, SystemError::posix(EIO)));
        for (const QString& file : {copied, copied + left.sliced(full.size())})
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        name = sqliteName(copied);
        flags = SQLITE_OPEN_READWRITE; // recovery writes, to the copy only
    } else if (isIdleWalDatabase(full)) {
        // Otherwise SQLite would create both files for a reader and leave them behind.
        name = "file:" + QUrl::toPercentEncoding(full, "/") + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    } else {
        name = sqliteName(full);
    }
    sqlite3* db = nullptr;
    // One thread uses a connection: no locking around every call.
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Database database;
    database.m_copy = std::move(copy);
    database.m_db.reset(db);
    if (rc != SQLITE_OK) {
        // A file that went away names itself, like every other reader's open failure.
        const SystemError osError = platformError(db ? sqlite3_system_errno(db) : 0);
        if (osError.isSet())
            throw ConversionError::fromSystem(openFailureMessage(full, osError), osError);
        throw ConversionError(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
    return database;
}

int Database::check(int rc) const
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw ConversionError(QString::fromUtf8(sqlite3_errmsg(m_db.get())));
    return rc;
}

Statement Database::prepare(QByteArrayView sql)
{
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db.get(), sql.data(), int(sql.size()), &statement, nullptr);
    Statement result(*this, statement);
    check(rc);
    return result;
}

bool Statement::step()
{
    return m_db->check(sqlite3_step(m_statement.get())) == SQLITE_ROW;
}

int Statement::columnType(int column) const
{
    return sqlite3_column_type(m_statement.get(), column);
}

QByteArrayView Statement::text(int column) const
{
    const auto* text = sqlite3_column_text(m_statement.get(), column);
    return QByteArrayView(reinterpret_cast<const char*>(text),
                          text ? sqlite3_column_bytes(m_statement.get(), column) : 0);
}

QByteArrayView Statement::blob(int column) const
{
    const void* blob = sqlite3_column_blob(m_statement.get(), column);
    return QByteArrayView(static_cast<const char*>(blob),
                          blob ? sqlite3_column_bytes(m_statement.get(), column) : 0);
}

} // namespace sqlite
