#include "platform/ProgramDirectory.h"

#include <QCoreApplication>

QString programDirectory()
{
    return QCoreApplication::applicationDirPath() + u'/';
}
