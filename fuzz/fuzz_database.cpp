// The database reader on any bytes, written to a temporary database file.
#include "FuzzSupport.h"

#include "formats/FoobarDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

// Every input opens a connection; its lookaside slots would be fresh memory each time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where the system has it: the file is written anew for every input.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_database-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_database-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("fuzz.db"));
    const QByteArray bytes = bytesOf(data, size);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }
    Report report;
    try {
        ReadFoobarDatabase(path, report);
    } catch (const ConversionError& error) {
        FUZZ_CHECK(!error.message().isEmpty());
    }
    // The read never changes the file and leaves nothing beside it.
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == bytes);
    FUZZ_CHECK(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1);
    return 0;
}
