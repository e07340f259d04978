/*
 * Turns a program file's path into a title; a name without a dot stays whole.
 */
#include "ui/ApplicationTitle.h"

#include <QFileInfo>

QString applicationTitle(const QString& programFile)
{
    QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}
