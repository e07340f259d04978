// A profile (INI) file's text in the form the profile layer keeps text in: the file's own bytes
// where they have it already (UTF-8, or Windows-1252 for an ANSI file where that is the code
// page), so values can be handed out as views into the file; any other file (UTF-16, broken
// UTF-8 after a mark, another code page) converted to WTF-8 once. Readers go through it in file
// order (forEachLine); the model indexes it for lookups and writes.
#pragma once

#include "core/Stations.h"
#include "platform/TextCodec.h"
#include "platform/TextLines.h"
#include "profile/ProfileSyntax.h"

#include <QString>

#include <memory>

class ProfileText {
public:
    using Text = Stations::Text;
    // Larger files are not profile files: they read as empty and cannot be updated.
    static constexpr qint64 kMaxFileSize = 0x7fffffff;

    ProfileText() = default;
    // keeper keeps the bytes alive. A text larger than maxTextSize once it has the kept form
    // reads as empty, and tooLarge() says so.
    static ProfileText decode(QByteArrayView bytes, std::shared_ptr<const void> keeper,
                              qsizetype maxTextSize);
    static ProfileText fromBytes(QByteArray bytes, qsizetype maxTextSize = kMaxFileSize);
    // The file's text; a file that is missing or cannot be read is empty, and *unreadable (when
    // given) tells whether it could not be read or was larger than a profile file may be.
    static ProfileText open(const QString& path, qsizetype maxTextSize = kMaxFileSize,
                            bool* unreadable = nullptr);

    QByteArrayView text() const { return m_text; }
    // Keeps text() alive; the model and any list that refers to its values share it.
    const std::shared_ptr<const void>& keeper() const { return m_keeper; }
    bool isWindows1252() const { return m_windows1252; }
    TextEncoding encoding() const { return m_encoding; }
    bool tooLarge() const { return m_tooLarge; }
    // An ANSI file of ASCII alone.
    bool isAscii() const { return m_ascii; }
    // A value found in the text (trimmed, quotes still on), as a read gives it back.
    Text value(QByteArrayView value) const { return {profile::unquoted(value), m_windows1252}; }
    static QString decoded(Text text);

    // take(line) for every line in file order, cut at a NUL.
    template <typename Take> void forEachLine(Take&& take) const
    {
        bool nul = false;
        const char* p = m_text.data();
        ::forEachLine(
            p, m_text.size(),
            [&](qsizetype b, qsizetype e) {
                const QByteArrayView line(p + b, e - b);
                take(nul ? profile::cutAtNul(line) : line);
            },
            &nul);
    }

private:
    std::shared_ptr<const void> m_keeper;
    QByteArrayView m_text;
    bool m_windows1252 = false;
    TextEncoding m_encoding = TextEncoding::Ansi;
    bool m_tooLarge = false;
    bool m_ascii = false;
};
