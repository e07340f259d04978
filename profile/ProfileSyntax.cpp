#include "profile/ProfileSyntax.h"

#include "platform/TextLines.h"

namespace profile {

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

QByteArrayView storedForm(QByteArrayView value, QByteArray& scratch)
{
    // Most values hold no control character at all: no NUL to cut at, no line break; then only
    // blanks at the ends can go.
    if (!hasControl(value))
        return trimmedBlanks(value);
    value = asGiven(value);
    if (!hasLineBreak(value))
        return value;
    scratch.resize(0);
    appendLineBreaksAsBlanks(scratch, value);
    return trimmedBlanks(QByteArrayView(scratch));
}

} // namespace profile
