#include "formats/PlsPlaylist.h"

#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kPlaylist = u"playlist"_s;

// The station number of a "file<n>" or "title<n>" key, as the reader would ask for it; 0 for
// any other key.
qint64 entryNumber(const QString& key)
{
    QStringView digits;
    if (key.startsWith(u"file"_s, Qt::CaseInsensitive))
        digits = QStringView(key).sliced(4);
    else if (key.startsWith(u"title"_s, Qt::CaseInsensitive))
        digits = QStringView(key).sliced(5);
    if (digits.isEmpty() || digits.size() > 10 || digits[0] == u'0')
        return 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    return digits.toLongLong();
}

} // namespace

Stations readPls(const ProfileFile& file, const QString& fileName, Report& report)
{
    Stations stations;
    const int count = file.readInt(kPlaylist, u"numberofentries", 0);
    if (count <= 0)
        return stations;
    qint64 last = count;
    if (count > kPlsCountLimit) {
        qint64 highest = 0;
        file.forEachKey(kPlaylist, [&](const QString& key) {
            const qint64 n = entryNumber(key);
            if (n <= count)
                highest = qMax(highest, n);
        });
        last = qMax<qint64>(kPlsCountLimit, highest);
        if (last < count) {
            Notice notice;
            notice.kind = Notice::Kind::CountCapped;
            notice.file = fileName;
            notice.count = last;
            notice.value = count;
            report.add(notice);
        }
    }
    stations.reserve(last, 0);
    for (qint64 n = 1; n <= last; ++n) {
        const QString number = QString::number(n);
        const QString url = file.read(kPlaylist, QString(u"file"_s + number));
        stations.append(file.read(kPlaylist, QString(u"title"_s + number)), url);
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
    AtomicFile file(path);
    const bool ok = file.open() &&
                    writePls(stations, QFileInfo(path).fileName(), report,
                             [&](QByteArrayView bytes) { return file.write(bytes); }) &&
                    file.commit();
    if (!ok)
        throw ConversionError(ioFailureMessage(file.error()));
}
