#include "conversion/Conversion.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "core/Progress.h"
#include "formats/Address.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "profile/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <future>
#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;

const QString kFinishedMessage = u"I have finished, please check the new tunerix"_s;

namespace {

// The file an updating writer changes, opened on a second thread while the sources are read.
// It is taken only if it looks as it did before it was opened: a reader's question, or the
// step before writing, may have waited long enough for someone to change it.
class TargetAhead {
public:
    explicit TargetAhead(const QString& path)
        : m_path(path), m_stamp(stamp(path)),
          m_file(
              std::async(std::launch::async, [path] { return ProfileFile::openForUpdate(path); }))
    {
    }
    // Throws what opening it throws.
    ProfileFile take()
    {
        if (stamp(m_path) != m_stamp) {
            // The old one goes first: its bytes, cut short, would fail the commit.
            try {
                (void)m_file.get();
            } catch (...) { // whatever it was, it is opened again
            }
            return ProfileFile::openForUpdate(m_path);
        }
        return m_file.get();
    }

private:
    using Stamp = std::tuple<bool, qint64, QDateTime, QDateTime>;
    static Stamp stamp(const QString& path)
    {
        const QFileInfo info(path);
        return {info.exists(), info.size(), info.lastModified(), info.metadataChangeTime()};
    }

    QString m_path;
    Stamp m_stamp;
    std::future<ProfileFile> m_file; // waits for the thread when it goes
};

} // namespace

Conversion::Conversion(ConversionUser& user, const QString& targetDirectory, KindNames names)
    : m_user(user), m_names(names)
{
    setTargetDirectory(targetDirectory);
}

void Conversion::setTargetDirectory(const QString& directory)
{
    m_targetDirectory = directory;
    if (!m_targetDirectory.endsWith(u'/'))
        m_targetDirectory.append(u'/');
}

Conversion::Outcome Conversion::convert(int sourceKind, int targetKind)
{
    return convert(sourceFormat(sourceKind), targetFormat(targetKind));
}

Conversion::Outcome Conversion::convert(const SourceFormat* source, const TargetFormat* target,
                                        const QString& targetPath)
{
    return convert({{m_tunerixe, source}}, target, targetPath);
}

// One source's stations; *rejected when the reader's message box ended the conversion.
Stations Conversion::read(const ConversionSource& source, bool* rejected)
{
    Stations stations;
    try {
        progress::Phase reading(ProgressObserver::Phase::Reading, sourceName(source.path));
        stations = source.format->read(source.path, m_report);
        reading.finished(stations.size());
    } catch (ConversionError& error) {
        if (error.presentation() == ConversionError::Presentation::Cancelled)
            throw;
        if (error.presentation() != ConversionError::Presentation::MessageBox) {
            // A reader's refusal of what it cannot read: the kind the content tells, if another.
            if (!error.systemError().isSet()) {
                if (const SourceFormat* looksLike = otherKindItLooksLike(source))
                    error.append(lookAlikeHint(looksLike, error.message()));
            }
            error.setPathUnlessSet(source.path);
            throw;
        }
        // The text stays; below it, where the file went wrong and what it may be instead.
        QString text = error.message();
        const SourceFormat* looksLike = otherKindItLooksLike(source);
        const bool window = m_names == KindNames::WindowEntries;
        QStringList extra;
        if (error.line() > 0)
            extra.append((window ? u"Line %1."_s : u"line %1"_s).arg(error.line()));
        if (looksLike)
            extra.append(window ? u"It looks like %1."_s.arg(looksLike->entry)
                                : u"it looks like %1; try --from %1"_s.arg(looksLike->cliName));
        if (!extra.isEmpty())
            text += u"\r\n"_s + extra.join(window ? u" "_s : u"; "_s);
        m_user.showMessage({text, {}, {}, false});
        m_rejectedPath = source.path;
        *rejected = true;
        return {};
    }
    if (stations.isEmpty() && m_emptySourcesNamed && m_severalSources) {
        m_emptySources.append(source);
        return stations;
    }
    if (stations.isEmpty()) {
        ConversionError error(noStationMessage(source));
        error.setPathUnlessSet(source.path);
        throw error;
    }
    // A wrong kind may parse all the same (a semicolon list read as M3U): worth a word, and
    // nothing written when not one of its "stations" is an address a player opens.
    if (const SourceFormat* looksLike = otherKindItLooksLike(source)) {
        if (!anyUsableAddress(stations, source.path)) {
            ConversionError error(u"%1 read as %2 gives %3 without a usable address; it looks like "
                                  u"%4; nothing was written"_s.arg(
                                      QDir::toNativeSeparators(source.path),
                                      kindName(source.format), stationCount(stations.size()),
                                      kindName(looksLike)));
            error.setPathUnlessSet(source.path);
            throw error;
        }
        m_lookAlikes.append({source.path, source.format, looksLike});
    }
    return stations;
}

Conversion::Outcome Conversion::convert(const QList<ConversionSource>& sources,
                                        const TargetFormat* target, const QString& targetPath,
                                        bool unique)
{
    m_report = Report();
    m_writtenPath.clear();
    m_lookAlikes.clear();
    m_emptySources.clear();
    for (const ConversionSource& source : sources) {
        if (!namesExistingFile(source.path))
            return Outcome::NoSourceFile;
    }
    // What the last conversion read is not this one's (and its mapped files may be gone).
    m_stations = Stations();
    const QString path = !target                ? QString()
                         : targetPath.isEmpty() ? m_targetDirectory + target->fileName
                                                : targetPath;
    std::optional<TargetAhead> ahead;
    if (target && target->update)
        ahead.emplace(path);

    // A failure leaves no half-read list behind.
    bool rejected = false;
    const qsizetype reading = std::count_if(sources.begin(), sources.end(),
                                            [](const ConversionSource& s) { return s.format; });
    m_severalSources = reading > 1;
    try {
        if (reading == 1 && !unique) {
            for (const ConversionSource& source : sources) {
                if (source.format)
                    m_stations = read(source, &rejected);
            }
        } else if (reading > 0) {
            // The merged list refers to every file's bytes, as each one read does.
            Stations merged;
            QSet<QByteArray> addresses;
            QByteArray scratch;
            for (const ConversionSource& source : sources) {
                if (!source.format)
                    continue;
                const Stations stations = read(source, &rejected);
                if (rejected)
                    break;
                const QString fileName = sourceName(source.path);
                const auto firstOfItsAddress = [&](qsizetype i) {
                    const qsizetype seen = addresses.size();
                    addresses.insert(trimmedBlanks(stations.urlWtf8(i, scratch)).toByteArray());
                    if (addresses.size() > seen)
                        return true;
                    m_report.count(Notice::Kind::SameAddress, fileName, i + 1, stations.titel(i));
                    return false;
                };
                merged.appendFrom(
                    stations, unique ? std::function<bool(qsizetype)>(firstOfItsAddress) : nullptr);
            }
            m_stations = std::move(merged);
        }
    } catch (...) {
        m_stations = Stations();
        throw;
    }
    if (rejected) {
        m_stations = Stations();
        return Outcome::Rejected;
    }
    if (m_stations.isEmpty() && !m_emptySources.isEmpty()) {
        const ConversionSource& first = m_emptySources.first();
        ConversionError error(
            u"No station found in the %1 files read as %2; nothing was written."_s.arg(
                QString::number(m_emptySources.size()), kindName(first.format)));
        error.setPathUnlessSet(first.path);
        throw error;
    }
    try {
        throwIfSourceChanged();
    } catch (...) {
        m_stations = Stations();
        throw;
    }
    m_readStations = m_stations.size();
    if (unique) {
        for (const Notice& notice : m_report.notices()) {
            if (notice.kind == Notice::Kind::SameAddress)
                m_readStations += notice.count;
        }
    }

    // Stations that all lack an address would empty the target as surely as no station.
    if (!m_stations.isEmpty()) {
        bool anyAddress = false;
        for (qsizetype i = 0; i < m_stations.size() && !anyAddress; ++i)
            anyAddress = !hasNoAddress(m_stations.urlText(i).bytes);
        if (!anyAddress) {
            const qsizetype found = m_stations.size();
            m_stations = Stations();
            throw noAddressError(sources, found);
        }
    }

    if (m_beforeWriting) {
        try {
            m_beforeWriting(m_stations, m_report);
        } catch (...) {
            m_stations = Stations();
            throw;
        }
    }

    m_mpc = false;
    if (target && target->write) {
        m_mpc = target->mpc;
        try {
            progress::Phase writing(ProgressObserver::Phase::Writing, QFileInfo(path).fileName(),
                                    m_stations.size());
            if (ahead) {
                ProfileFile file = ahead->take();
                target->update(m_stations, file, m_report);
            } else {
                target->write(m_stations, path, m_report);
            }
            writing.finished();
        } catch (ConversionError& error) {
            error.setPathUnlessSet(path);
            throw;
        }
        m_writtenPath = path;
    }

    UserMessage finished{kFinishedMessage, {}, describe(m_report), false};
    for (const LookAlike& file : m_lookAlikes)
        finished.details.append(u"%1, read as %2, looks like %3"_s.arg(
            withVisibleControls(sourceName(file.path)), file.readAs->entry, file.looksLike->entry));
    if (!m_writtenPath.isEmpty()) {
        finished.informative = writtenSummary();
        if (reading > 1)
            finished.informative += u" from %1 files"_s.arg(reading);
        for (const ConversionSource& empty : m_emptySources)
            finished.informative +=
                u"\n%1 gave no station."_s.arg(withVisibleControls(sourceName(empty.path)));
        if (const qsizetype changed = m_report.changedStations(); changed > 0) {
            finished.warning = true;
            finished.informative +=
                u"\n%1 changed or left out; the details say how."_s.arg(stationCount(changed));
        } else if (!m_lookAlikes.isEmpty()) {
            finished.warning = true;
            finished.informative +=
                u"\nThe source may be of another kind; the details say which."_s;
        }
    }
    m_user.showMessage(finished);
    return Outcome::Completed;
}

QString Conversion::writtenSummary() const
{
    return wroteTo(writtenStations(), withVisibleControls(QDir::toNativeSeparators(m_writtenPath)));
}

QString Conversion::wroteTo(qsizetype stations, const QString& where)
{
    return u"Wrote %1 to %2"_s.arg(stationCount(stations), where);
}

ConversionError Conversion::noAddressError(const QList<ConversionSource>& sources,
                                           qsizetype found) const
{
    QList<const ConversionSource*> read;
    for (const ConversionSource& source : sources) {
        if (source.format)
            read.append(&source);
    }
    QString where;
    if (read.size() == 1) {
        where = u"%1 read as %2"_s.arg(QDir::toNativeSeparators(read.first()->path),
                                       kindName(read.first()->format));
    } else {
        where = u"%1 files"_s.arg(read.size());
    }
    ConversionError error(u"%1 found in %2, but none has an address; nothing was written"_s.arg(
        stationCount(found), where));
    error.setPathUnlessSet(read.first()->path);
    return error;
}

// By content alone (the name is what may have misled): another kind than the one read, or null.
const SourceFormat* Conversion::otherKindItLooksLike(const ConversionSource& source)
{
    const SourceFormat* looksLike = nullptr;
    try {
        looksLike = detectSourceFormat(readFile(source.path, kDetectionBytes));
    } catch (const ConversionError&) {
        // Unreadable now: no hint.
    }
    return looksLike && looksLike->read != source.format->read ? looksLike : nullptr;
}

// A source read as the wrong kind yields nothing; the file's content may tell the right one.
QString Conversion::noStationMessage(const ConversionSource& source) const
{
    QString message = u"No station found in %1 read as %2; nothing was written"_s.arg(
        QDir::toNativeSeparators(source.path), kindName(source.format));
    const SourceFormat* looksLike = otherKindItLooksLike(source);
    return looksLike ? message + lookAlikeHint(looksLike) : message + u'.';
}

// A kind as the messages name it: the window's list entry, or --from's name.
QString Conversion::kindName(const SourceFormat* format) const
{
    return m_names == KindNames::WindowEntries ? format->entry : format->cliName;
}

// What a file looks like, after a message: in the window a sentence of its own (on a line of
// its own after an error's text, whose full stop it then needs), at the command line the option
// to try.
QString Conversion::lookAlikeHint(const SourceFormat* looksLike, const QString& errorText) const
{
    if (m_names != KindNames::WindowEntries)
        return u"; it looks like %1; try --from %1"_s.arg(looksLike->cliName);
    const QString sentence = u"It looks like %1."_s.arg(looksLike->entry);
    if (errorText.isNull())
        return u". "_s + sentence;
    return withFullStop(errorText).sliced(errorText.size()) + u"\r\n"_s + sentence;
}

// Whether any station has an address a player can open: a scheme, or a path to a file that
// exists (beside the list, when relative).
bool Conversion::anyUsableAddress(const Stations& stations, const QString& listPath)
{
    const QDir folder = QFileInfo(listPath).absoluteDir();
    QByteArray scratch;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QByteArrayView url = trimmedBlanks(stations.urlWtf8(i, scratch));
        if (url.isEmpty())
            continue;
        if (schemeLength(url) >= 2)
            return true;
        const QString path = stations.url(i).trimmed();
        if (pathKind(QDir::isAbsolutePath(path) ? path : folder.filePath(path)) !=
            PathKind::Missing)
            return true;
    }
    return false;
}
