// tunerix run as a process, for the tests of the command line.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Run {
    int status; // -1 when it did not end normally
    QString out;
    QString err;
    QByteArray outBytes;
};

inline Run tunerix(const QStringList& arguments, const QString& workingDirectory,
                   const QByteArray& input = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(TUNERIX_CLI), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(out), QString::fromUtf8(process.readAllStandardError()), out};
}
