// Which encoding a profile file is written in, and in which form the profile layer keeps its text,
// decided from the file as read and every text stored in it. A new file is ANSI and a file keeps
// its encoding, but a text that needs more than that encoding holds (the ANSI code page, or UTF-8
// for an unpaired surrogate) makes the whole file UTF-16LE with its mark, and so does ANSI text
// that would read back as UTF-8, or a mark-less UTF-8 file with any non-ASCII character (which
// the Windows functions would read in the ANSI code page).
#pragma once

#include "platform/FileIo.h"
#include "profile/ProfileText.h"

#include <functional>
#include <optional>

class ProfileEncoding {
public:
    using Text = Stations::Text;
    // Every line of the file in the kept form, CR LF after each, in pieces that end at line ends.
    using Lines = std::function<bool(const ByteSink&)>;

    ProfileEncoding() = default;
    explicit ProfileEncoding(const ProfileText& text);

    // The form text is kept in: Windows-1252 bytes, else WTF-8.
    bool isWindows1252() const { return m_windows1252; }
    // From now on the form is WTF-8; the caller converts what it keeps.
    void becomeWtf8() { m_windows1252 = false; }
    // The text in the kept form (maybe a view into scratch); nothing when the form cannot hold
    // it, so that it is in no name of the file either.
    std::optional<QByteArrayView> inForm(Text text, QByteArray& scratch) const;
    // Notes what a text to be stored needs of the file's encoding, for station (counted from 0;
    // -1 for none). False when the form cannot hold it, which must become WTF-8 first.
    bool take(Text text, qsizetype station = -1);

    // The encoding the file is to be written in, with these lines.
    TextEncoding output(const Lines& lines) const;
    // After the file was written so: what was written is the file now.
    void written(TextEncoding encoding, QByteArrayView text);

    // The stations whose texts the file's encoding could not hold (ANSI files only), and the
    // first of them, -1 for none.
    qsizetype unicodeStations() const { return m_unicodeStations; }
    qsizetype firstUnicodeStation() const { return m_firstUnicodeStation; }

private:
    TextEncoding m_encoding = TextEncoding::Ansi; // the file's, as read or last written
    bool m_windows1252 = false;
    bool m_needsUnicode = false;    // a text was taken that the encoding cannot hold
    bool m_mayLookLikeUtf8 = false; // a text was taken whose ANSI bytes could pass for UTF-8
    // The same for the file's own bytes (those of an ANSI file in Windows-1252 that are not
    // ASCII alone), which the model keeps alive; found out when first asked.
    bool baseMayLookLikeUtf8() const;
    QByteArrayView m_base;
    mutable std::optional<bool> m_baseMayLookLikeUtf8;
    qsizetype m_unicodeStations = 0;
    qsizetype m_firstUnicodeStation = -1;
    qsizetype m_lastUnicodeStation = -1;
    QByteArray m_scratch;
};
