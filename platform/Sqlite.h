// A thin owning layer over the SQLite C API: handles that close themselves, and a check that turns
// every failure into a ConversionError carrying SQLite's own message.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

struct CloseDatabase {
    void operator()(sqlite3* db) const;
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const;
};

class Statement;

class Database {
public:
    // Read-only, by the file's full path: never creates a file, never writes, and sets no busy
    // timeout, so a database another program holds locked fails at once. A WAL database with no
    // live connection is read as it stands, so that no -wal or -shm file appears beside it. One
    // that a crashed writer left (a hot -journal, or a -wal without its -shm) is read from a
    // private copy in a temporary directory, where SQLite recovers it, so that the user's files
    // stay as they are; the copy goes with the Database.
    static Database openReadOnly(const QString& path);

    Statement prepare(QByteArrayView sql);
    // Throws ConversionError(sqlite3_errmsg) unless rc is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
    int check(int rc) const;
    sqlite3* handle() const { return m_db.get(); }

private:
    std::unique_ptr<QTemporaryDir> m_copy; // declared first: removed after the database closes
    std::unique_ptr<sqlite3, CloseDatabase> m_db;
};

class Statement {
public:
    // True while there is a row.
    bool step();
    int columnType(int column) const;
    QByteArrayView text(int column) const; // sqlite3_column_text: SQLite's text of any value
    QByteArrayView blob(int column) const;

private:
    friend class Database;
    Statement(const Database& db, sqlite3_stmt* statement) : m_db(&db), m_statement(statement) {}
    const Database* m_db;
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> m_statement;
};

} // namespace sqlite
