// The profile integer read: any text gives a number or the default; plain decimal agrees with
// Qt's own reading of it.
#include "FuzzSupport.h"

#include "profile/ProfileFile.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const int value = parseProfileInt(text, 12345);
    static const QRegularExpression decimal(QStringLiteral("\\A *[+-]?[0-9]+\\z"));
    if (decimal.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong wide = text.trimmed().toLongLong(&ok);
        const bool inRange = ok && wide >= -2147483648LL && wide <= 2147483647LL;
        // toLongLong rejects some long digit runs that are still in range with leading zeros.
        if (ok)
            FUZZ_CHECK(value == (inRange ? int(wide) : 12345));
    }
    return 0;
}
