// The database reader on any bytes, written to a temporary database file.
#include "FuzzSupport.h"

#include "formats/FoobarDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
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
