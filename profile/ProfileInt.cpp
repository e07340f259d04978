/*
 * Parses an integer in one pass: blanks, sign and prefix are skipped first, then the digits are
 * gathered in 64 bits and checked against the 32-bit range at the end.
 */
#include "profile/ProfileInt.h"

int parseProfileInt(QStringView text, int defaultValue)
{
    const QStringView s = text;
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, a lone "-" and a bare "0x" end here, with no digit to read.
    if (i == s.size())
        return defaultValue;
    quint64 value = 0;
    int significant = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return defaultValue;
        if (value == 0 && digit == 0)
            continue; // leading zeros do not count
        // Ten decimal digits stay far below the 64-bit limit, so value cannot overflow before the
        // range checks below.
        if (++significant > (base == 16 ? 8 : 10))
            return defaultValue;
        value = value * quint64(base) + quint64(digit);
    }
    if (base == 16) {
        const auto pattern = qint32(quint32(value));
        // Negated as unsigned, since the pattern 80000000 has no positive int: "$FFFFFFFF" gives
        // -1 and "-$FFFFFFFF" gives 1.
        return negative ? qint32(0u - quint32(pattern)) : pattern;
    }
    if (negative)
        return value <= 2147483648ULL ? int(-qint64(value)) : defaultValue;
    return value <= 2147483647ULL ? int(value) : defaultValue;
}
