#include "platform/ProgramDirectory.h"

#include <QCoreApplication>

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
