#include "conversion/Conversion.h"

#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "platform/FileIo.h"

using namespace Qt::StringLiterals;

const QString kFinishedMessage = u"I have finished, please check the new tunerix"_s;

Conversion::Conversion(ConversionUser& user, const QString& targetDirectory)
    : m_user(user), m_targetDirectory(targetDirectory)
{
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
        } catch (const ConversionError& error) {
            m_stations = Stations();
            if (error.presentation() != ConversionError::Presentation::MessageBox)
                throw;
            m_user.showMessage(error.message(), {});
            return Outcome::Rejected;
        } catch (...) {
            m_stations = Stations();
            throw;
        }
    }

    m_mpc = false;
    if (target && target->write) {
        m_mpc = target->mpc;
        const QString path =
            targetPath.isEmpty() ? m_targetDirectory + target->fileName : targetPath;
        target->write(m_stations, path, m_report);
        m_writtenPath = path;
    }

    m_user.showMessage(kFinishedMessage, describe(m_report));
    return Outcome::Completed;
}
