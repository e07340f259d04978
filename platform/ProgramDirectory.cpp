/*
 * Finds the folders around the running program and chooses one for output by trying the program's,
 * the source's and the documents folder in that order. The source folder is also the last resort,
 * returned even when it may not be written.
 */
#include "platform/ProgramDirectory.h"

#include "platform/FileIo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <QDir>

#ifdef Q_OS_WIN
#include "platform/win32/Files.h"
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

QString documentsDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString targetDirectoryFor(const QString& programDirectory, const QString& sourcePath,
                           const QString& installedDirectory, const QString& documents)
{
    const auto withSlash = [](const QString& d) { return d.endsWith(u'/') ? d : d + u'/'; };
    const QString installed = QFileInfo(installedDirectory).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; without the isEmpty check two
    // missing folders would compare as the same one.
    const bool isInstalled =
        (!installed.isEmpty() && QFileInfo(programDirectory).canonicalFilePath() == installed) ||
        pathKind(QDir(programDirectory).filePath(QString::fromUtf16(kUninstallerName))) ==
            PathKind::RegularFile;
    // An installed copy is passed over even where its folder may be written.
    if (!isInstalled && mayWriteIn(programDirectory))
        return withSlash(programDirectory);
    const QString sourceFolder = QFileInfo(sourcePath).absolutePath();
    // A USB stick, a shared folder, another user's files: the user's own documents then, made
    // where a new account has none yet.
    if (!mayWriteIn(sourceFolder) && !documents.isEmpty()) {
        if (pathKind(documents) == PathKind::Missing)
            QDir().mkpath(documents);
        // This check decides, whether or not mkpath succeeded.
        if (mayWriteIn(documents))
            return withSlash(documents);
    }
    return withSlash(sourceFolder);
}
