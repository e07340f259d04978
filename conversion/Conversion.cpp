#include "conversion/Conversion.h"

#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "platform/FileIo.h"

#include <QDir>

using namespace Qt::StringLiterals;

const QString kFinishedMessage = u"I have finished, please check the new tunerix"_s;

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
    m_report = Report();
    m_writtenPath.clear();
    if (!namesExistingFile(m_tunerixe))
        return Outcome::NoSourceFile;

    if (source && source->read) {
        try {
            m_stations = source->read(m_tunerixe, m_report);
        } catch (ConversionError& error) {
            m_stations = Stations();
            if (error.presentation() != ConversionError::Presentation::MessageBox) {
                error.setPathUnlessSet(m_tunerixe);
                throw;
            }
            m_user.showMessage({error.message(), {}, {}, false});
            return Outcome::Rejected;
        } catch (...) {
            m_stations = Stations();
            throw;
        }
        if (m_stations.isEmpty()) {
            ConversionError error(noStationMessage(*source));
            error.setPathUnlessSet(m_tunerixe);
            throw error;
        }
    }

    m_mpc = false;
    if (target && target->write) {
        m_mpc = target->mpc;
        const QString path =
            targetPath.isEmpty() ? m_targetDirectory + target->fileName : targetPath;
        try {
            target->write(m_stations, path, m_report);
        } catch (ConversionError& error) {
            error.setPathUnlessSet(path);
            throw;
        }
        m_writtenPath = path;
    }

    UserMessage finished{kFinishedMessage, {}, describe(m_report), false};
    if (!m_writtenPath.isEmpty()) {
        finished.informative = writtenSummary();
        if (const qsizetype changed = m_report.changedStations(); changed > 0) {
            finished.warning = true;
            finished.informative +=
                u"\n%1 changed or left out; the details say how."_s.arg(stationCount(changed));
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

// A source read as the wrong kind yields nothing; the file's content may tell the right one.
QString Conversion::noStationMessage(const SourceFormat& source) const
{
    const bool window = m_names == KindNames::WindowEntries;
    QString message = u"No station found in %1 read as %2; nothing was written"_s.arg(
        QDir::toNativeSeparators(m_tunerixe), window ? source.entry : source.cliName);
    // By content alone: the name is what may have misled.
    const SourceFormat* looksLike = nullptr;
    try {
        looksLike = detectSourceFormat(readFile(m_tunerixe, kDetectionBytes));
    } catch (const ConversionError&) {
        // Unreadable now: no hint, the message stands without one.
    }
    if (!looksLike || looksLike->read == source.read)
        return message + u'.';
    if (window)
        return message + u". It looks like %1."_s.arg(looksLike->entry);
    return message + u"; it looks like %1; try --from %1"_s.arg(looksLike->cliName);
}
