// What one line of a profile (INI) file is, as the Windows profile functions read it: a "[name]"
// header, a "key=value" entry, a line without "=" (an entry without a value, which hides later
// entries of its name), or a comment (";" first) or blank line, which is nothing. Blanks around
// names and values are trimmed and a NUL ends the line it stands in. For bytes and UTF-16 alike,
// so the model, the readers and format detection share one grammar.
#pragma once

#include "platform/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstring>
#include <optional>

namespace profile {

// A NUL ends the name or value it stands in, and with it the line.
template <typename View> View cutAtNul(View s)
{
    if constexpr (std::is_same_v<View, QByteArrayView>) {
        const qsizetype nul = indexOfByte(s, '\0');
        return nul >= 0 ? s.first(nul) : s;
    } else {
        const qsizetype nul = s.indexOf(QChar(0));
        return nul >= 0 ? s.first(nul) : s;
    }
}

template <typename View> qsizetype indexOfUnit(View s, char c, bool last = false)
{
    if constexpr (std::is_same_v<View, QByteArrayView>) {
        if (!last)
            return indexOfByte(s, c);
        // Back from the end (header lines are short), not through Qt's substring search.
        qsizetype i = s.size();
        while (i > 0 && s[i - 1] != c)
            --i;
        return i - 1;
    } else {
        return last ? s.lastIndexOf(QChar(char16_t(c))) : s.indexOf(QChar(char16_t(c)));
    }
}

// Whether the bytes hold a control character (below 0x20: NUL, CR, LF, TAB, ...), a word at a time.
inline bool hasControl(QByteArrayView s)
{
    const char* p = s.data();
    const char* end = p + s.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if ((word - 0x2020202020202020ULL) & ~word & 0x8080808080808080ULL)
            return true;
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20)
            return true;
    }
    return false;
}

// Whether the rules leave a text as it is, in any form and encoding: ASCII without a control
// character, no blank at either end.
inline bool isPlain(QByteArrayView s)
{
    const char* p = s.data();
    const char* end = p + s.size();
    if (p != end && (*p == ' ' || end[-1] == ' '))
        return false;
    for (; end - p >= 8; p += 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        if ((((w - 0x2020202020202020ULL) & ~w) | w) & 0x8080808080808080ULL)
            return false;
    }
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80)
            return false;
    }
    return true;
}

// A name or value as the profile functions see what they are given: up to a NUL, trimmed.
template <typename View> View asGiven(View s)
{
    return trimmedBlanks(cutAtNul(s));
}

// The name of a "[name]" line: the text between the "[" (after blanks) and the last "]",
// trimmed; nothing for any other line. line is cut at a NUL already.
template <typename View> std::optional<View> headerName(View line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || codeUnit(line[i]) != u'[')
        return std::nullopt;
    const qsizetype close = indexOfUnit(line, ']', true);
    if (close <= i)
        return std::nullopt;
    return trimmedBlanks(line.sliced(i + 1, close - i - 1));
}

template <typename View> struct Entry {
    View key;
    View value;  // trimmed, quotes still on
    bool valued; // false for a line without "="
};

// The entry a line (cut at a NUL, no header) holds; nothing for comment and blank lines.
template <typename View> std::optional<Entry<View>> entry(View line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i < line.size() && codeUnit(line[i]) == u';')
        return std::nullopt;
    const qsizetype eq = indexOfUnit(line, '=');
    if (eq < 0) {
        const View key = trimmedBlanks(line);
        if (key.isEmpty())
            return std::nullopt;
        return Entry<View>{key, {}, false};
    }
    return Entry<View>{trimmedBlanks(line.first(eq)), trimmedBlanks(line.sliced(eq + 1)), true};
}

// A value as a read gives it back: one pair of double or single quotes dropped.
QByteArrayView unquoted(QByteArrayView value);
// A value as it is written: cut at a NUL, each CR LF, CR or LF as one blank, trimmed. The result
// may be a view into scratch.
QByteArrayView storedForm(QByteArrayView value, QByteArray& scratch);

} // namespace profile
