/*
 * Brings a profile file's bytes into one of two kept forms, WTF-8 or Windows-1252, copying only
 * when the bytes are in neither. Both open() and fromBytes() end in decode(), which detects the
 * encoding and then either refers to the given bytes or holds a converted copy. The keeper stored
 * with the view owns whichever bytes it points into.
 */
#include "profile/ProfileText.h"

#include "platform/FileIo.h"

ProfileText ProfileText::decode(QByteArrayView bytes, std::shared_ptr<const void> keeper,
                                qsizetype maxTextSize)
{
    ProfileText t;
    t.m_encoding = detectEncoding(bytes, &t.m_ascii);
    const qsizetype mark = byteOrderMarkSize(t.m_encoding);
    QByteArray converted;
    bool referred = false;
    switch (t.m_encoding) {
    case TextEncoding::Ansi:
        t.m_windows1252 = ansiIsWindows1252();
        referred = t.m_windows1252;
        if (!referred)
            converted = ansiToWtf8(bytes.toByteArray());
        break;
    case TextEncoding::Utf8:
        referred = true;
        break;
    case TextEncoding::Utf8Bom:
        referred = bytes.sliced(mark).isValidUtf8();
        if (!referred)
            appendWtf8(converted, fromUtf8KeepingMark(bytes.sliced(mark)));
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        appendWtf8(converted,
                   decodeUtf16(bytes.sliced(mark), t.m_encoding == TextEncoding::Utf16Be));
        break;
    }
    if (referred) {
        t.m_keeper = std::move(keeper);
        t.m_text = bytes.sliced(mark);
    } else {
        auto holder = std::make_shared<const QByteArray>(std::move(converted));
        // The view stays valid when holder is moved below, since the array itself does not move.
        t.m_text = *holder;
        t.m_keeper = std::move(holder);
    }
    // Checked after conversion: 1000 euro signs are 2000 bytes in UTF-16 but 3000 in WTF-8.
    if (t.m_text.size() > maxTextSize) { // UTF-16 grows when it becomes WTF-8
        t.m_text = {};
        t.m_keeper.reset();
        t.m_tooLarge = true;
    }
    return t;
}

ProfileText ProfileText::fromBytes(QByteArray bytes, qsizetype maxTextSize)
{
    auto holder = std::make_shared<const QByteArray>(std::move(bytes));
    return decode(*holder, holder, maxTextSize);
}

ProfileText ProfileText::open(const QString& path, qsizetype maxTextSize, bool* unreadable)
{
    // Mapped where the platform allows; the probe tells a missing file from one that cannot be
    // read or is too large.
    bool failed = false;
    std::shared_ptr<const SourceBytes> bytes;
    QByteArray probe;
    const ReadStatus status = tryReadFile(path, &probe, kMaxFileSize, 0);
    failed = status == ReadStatus::Unreadable;
    if (status == ReadStatus::Ok) {
        bytes = SourceBytes::tryOpen(path);
        // The probe and this opening are separate steps, so the size is checked again in case the
        // file changed between them.
        failed = !bytes || bytes->bytes().size() > kMaxFileSize;
        if (failed)
            bytes.reset();
    }
    if (unreadable)
        *unreadable = failed;
    // A missing or failed file is decoded as empty bytes without a keeper.
    return decode(bytes ? bytes->bytes() : QByteArrayView(), bytes, maxTextSize);
}

QString ProfileText::decoded(Text text)
{
    if (!text.windows1252)
        return fromWtf8(text.bytes);
    QByteArray wtf8;
    appendWindows1252AsWtf8(wtf8, text.bytes);
    return fromWtf8(wtf8);
}
