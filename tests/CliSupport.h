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

// program: tunerix itself, or another that runs it (a shell that sets a limit first).
inline Run tunerix(const QStringList& arguments, const QString& workingDirectory,
                   const QByteArray& input = {},
                   const QString& program = QStringLiteral(TUNERIX_CLI))
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(out), QString::fromUtf8(process.readAllStandardError()), out};
}
