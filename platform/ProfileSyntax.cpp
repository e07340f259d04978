/*
 * Takes one matching pair of quotes off a value, or brings a value to a single line.
 */
#include "platform/ProfileSyntax.h"

#include "platform/TextLines.h"

namespace profile {

QByteArrayView unquoted(QByteArrayView value)
{
    // A lone quote is front and back at once, hence the size check.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

QByteArrayView storedForm(QByteArrayView value, QByteArray& scratch)
{
    value = asGiven(value);
    if (!hasLineBreak(value))
        return value;
    // From here the result views scratch, which must stay unchanged while it is used.
    scratch.resize(0);
    appendLineBreaksAsBlanks(scratch, value);
    return trimmedBlanks(QByteArrayView(scratch));
}

} // namespace profile
