#include "platform/ProgramDirectory.h"

#include "platform/FileIo.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "platform/win32/Files.h"

#include <QDir>
#endif

QString programDirectory()
{
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(QString::fromStdWString(win32::programDirectory()));
#else
    return QCoreApplication::applicationDirPath() + u'/';
#endif
}

QString installedProgramDirectory()
{
    return QStringLiteral(TUNERIX_INSTALLED_BINDIR);
}

QString targetDirectoryFor(const QString& programDirectory, const QString& sourcePath,
                           const QString& installedDirectory)
{
    const QString installed = QFileInfo(installedDirectory).canonicalFilePath();
    const bool isInstalled =
        !installed.isEmpty() && QFileInfo(programDirectory).canonicalFilePath() == installed;
    if (!isInstalled && mayWriteIn(programDirectory))
        return programDirectory.endsWith(u'/') ? programDirectory : programDirectory + u'/';
    return QFileInfo(sourcePath).absolutePath() + u'/';
}
