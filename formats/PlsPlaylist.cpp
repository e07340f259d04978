#include "formats/PlsPlaylist.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kPlaylist = u"playlist"_s;

// The station number of a "file<n>" or "title<n>" key, as the reader would ask for it; 0 for
// any other key.
qint64 entryNumber(QStringView key)
{
    QStringView digits;
    if (startsWithAsciiCi(key, u"file"))
        digits = key.sliced(4);
    else if (startsWithAsciiCi(key, u"title"))
        digits = key.sliced(5);
    if (digits.isEmpty() || digits.size() > 10 || digits[0] == u'0')
        return 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    return digits.toLongLong();
}

void appendStation(const ProfileFile& file, qint64 n, Stations& stations)
{
    const QString number = QString::number(n);
    const QString url = file.read(kPlaylist, QString(u"file"_s + number));
    stations.append(file.read(kPlaylist, QString(u"title"_s + number)), url);
}

} // namespace

Stations readPls(const ProfileFile& file, const QString& fileName, Report& report,
                  int countLimit)
{
    Stations stations;
    const QString countText = file.read(kPlaylist, u"numberofentries");
    // Without a count the file's own numbered entries are its stations.
    const bool counted = !countText.isEmpty();
    const int count = counted ? parseProfileInt(countText, 0) : 0;
    // Every number up to the count adds a station, with or without entries, up to the limit.
    const qint64 limit = qBound(0, count, countLimit);
    stations.reserve(limit, 0);
    for (qint64 n = 1; n <= limit; ++n)
        appendStation(file, n, stations);

    // Beyond the limit, and without a count, only the numbers the file has entries for, so that
    // the stations are bounded by the file's size whatever the count says.
    QList<qint64> numbers, unread;
    file.forEachKey(kPlaylist, [&](const QString& key) {
        const qint64 n = entryNumber(key);
        if (n <= limit || n > std::numeric_limits<int>::max())
            return;
        (!counted || n <= count ? numbers : unread).append(n);
    });
    auto sortUnique = [](QList<qint64>& list) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    };
    sortUnique(numbers);
    for (const qint64 n : numbers)
        appendStation(file, n, stations);
    if (counted && count > countLimit && numbers.size() < count - countLimit) {
        Notice notice;
        notice.kind = Notice::Kind::CountCapped;
        notice.file = fileName;
        notice.count = stations.size();
        notice.value = count;
        report.add(notice);
    }
    if (!unread.isEmpty()) {
        sortUnique(unread);
        Notice notice;
        notice.kind = Notice::Kind::BeyondCount;
        notice.file = fileName;
        notice.count = unread.size();
        notice.firstNumber = unread.first();
        notice.firstTitle =
            file.read(kPlaylist, QString(u"title"_s + QString::number(unread.first())));
        notice.value = count;
        report.add(notice);
    }
    return stations;
}

bool writePls(const Stations& stations, const QString& fileName, Report& report,
              const std::function<bool(QByteArrayView)>& sink)
{
    QByteArray chunk =
        "[playlist]\r\nnumberofentries=" + QByteArray::number(stations.size()) + "\r\n";
    for (qsizetype i = 0; i < stations.size(); ++i) {
        QString url = stations.url(i);
        QString titel = stations.titel(i);
        if (hasLineBreak(url) || hasLineBreak(titel)) {
            report.count(Notice::Kind::LineBreaks, fileName, i + 1, titel);
            url = lineBreaksAsBlanks(url);
            titel = lineBreaksAsBlanks(titel);
        }
        bool lostUrl = false, lostTitel = false;
        const QByteArray n = QByteArray::number(i + 1);
        chunk.append("file").append(n).append('=').append(encodeAnsi(url, &lostUrl));
        chunk.append("\r\ntitle").append(n).append('=').append(encodeAnsi(titel, &lostTitel));
        chunk.append("\r\n");
        if (lostUrl || lostTitel)
            report.count(Notice::Kind::Unencodable, fileName, i + 1, titel);
        if (chunk.size() >= (1 << 20)) {
            if (!sink(chunk))
                return false;
            chunk.resize(0);
        }
    }
    return sink(chunk);
}

Stations ReadPlsPlaylist(const QString& path, Report& report)
{
    return readPls(ProfileFile::open(path), QFileInfo(path).fileName(), report);
}

void WritePlsPlaylist(const Stations& stations, const QString& path, Report& report)
{
    if (QDir::toNativeSeparators(path).size() > kPlsMaxPathLength)
        throw ConversionError(ioErrorMessage(3));
    writeFileAtomically(path, [&](const ByteSink& sink) {
        return writePls(stations, QFileInfo(path).fileName(), report, sink);
    });
}
