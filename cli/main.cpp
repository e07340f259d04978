// tunerix: the converter for scripts and batch work, on the same core as the window.
//   tunerix [--from KIND] [--to KIND] [--output-dir DIR | --output FILE] FILE
// Exit status: 0 converted, 1 the conversion failed, FILE names no existing file or its kind
// cannot be told, 2 usage.

#include "conversion/Conversion.h"
#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/StationsJson.h"
#include "platform/FileIo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const char kUsage[] =
    "Usage: tunerix [--from KIND] [--to KIND] [--output-dir DIR | --output FILE] FILE";

class CliUser : public ConversionUser {
public:
    void showMessage(const QString& text, const QStringList&) override { lastMessage = text; }
    QString lastMessage;
};

QString kindNames(const auto& table)
{
    QStringList names;
    for (const auto& format : table)
        names.append(format.cliName);
    return names.join(u", "_s);
}

// One line per kind: its name, its window list index, the files it reads or writes.
QString kindTable(const auto& table, auto files)
{
    QString text;
    for (const auto& format : table) {
        const QString name = format.kind == kCommandLineOnly
                                 ? format.cliName
                                 : u"%1 (%2)"_s.arg(format.cliName).arg(format.kind);
        text += u"  %1%2\n"_s.arg(name.leftJustified(16), files(format));
    }
    return text;
}

QString description()
{
    return u"Converts the internet radio stations of FILE from one player's format into "
           "another's.\n\nSource kinds (--from; told from FILE's content when left out):\n"_s +
           kindTable(sourceFormats(), [](const SourceFormat& f) { return f.files; }) +
           u"Target kinds (--to; told from the extension of --output FILE when left out):\n"_s +
           kindTable(targetFormats(),
                     [](const TargetFormat& f) {
                         return f.fileName.isEmpty() ? u"standard output, or --output FILE"_s
                                                     : f.fileName + u" in DIR, or --output FILE"_s;
                     }) +
           u"\nThe window offers the kinds with a number, its list index; a kind may be given by "
           "either.\n"_s;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tunerix"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(TUNERIX_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption from(u"from"_s, u"The format of FILE."_s, u"KIND"_s);
    const QCommandLineOption to(u"to"_s, u"The format to write."_s, u"KIND"_s);
    const QCommandLineOption outputDir(
        u"output-dir"_s,
        u"Where the target is written under its file name (default: the current directory)."_s,
        u"DIR"_s);
    const QCommandLineOption output(u"output"_s, u"The file to write instead."_s, u"FILE"_s);
    parser.addOptions({from, to, outputDir, output});
    parser.addPositionalArgument(u"FILE"_s, u"The source file."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    auto usageError = [&](const QString& text) {
        err << "tunerix: " << withVisibleControls(text) << '\n'
            << kUsage << "\nTry 'tunerix --help' for more.\n";
        return 2;
    };
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(version)) {
        out << "tunerix " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (parser.positionalArguments().size() != 1)
        return usageError(u"exactly one FILE is needed"_s);
    if (parser.isSet(output) && parser.isSet(outputDir))
        return usageError(u"--output and --output-dir exclude each other"_s);

    const SourceFormat* source = nullptr;
    if (parser.isSet(from)) {
        source = findSourceFormat(parser.value(from));
        if (!source)
            return usageError(u"unknown source kind '%1'; known: %2"_s.arg(
                parser.value(from), kindNames(sourceFormats())));
    }
    const TargetFormat* target = nullptr;
    if (parser.isSet(to)) {
        target = findTargetFormat(parser.value(to));
        if (!target)
            return usageError(u"unknown target kind '%1'; known: %2"_s.arg(
                parser.value(to), kindNames(targetFormats())));
    } else if (parser.isSet(output)) {
        target = targetFormatForFile(parser.value(output));
        if (!target)
            return usageError(u"the name %1 tells no target kind; name one with --to KIND"_s.arg(
                parser.value(output)));
    } else {
        return usageError(u"--to KIND is needed, or --output FILE with a known extension"_s);
    }
    const bool toStandardOutput = target->fileName.isEmpty() && !parser.isSet(output);
    if (toStandardOutput && parser.isSet(outputDir))
        return usageError(u"--to %1 prints on standard output; --output FILE writes a file"_s.arg(
            target->cliName));

    // Absolute before converting: the database reader changes the current directory.
    const QString file = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    // Paths and messages from outside are shown one line each, their control characters visible.
    const QString nativeFile = withVisibleControls(QDir::toNativeSeparators(file));
    if (!namesExistingFile(file)) {
        err << "tunerix: " << nativeFile << ": no such file\n";
        return 1;
    }
    try {
        if (!source) {
            source = detectSourceFormat(readFile(file, kDetectionBytes));
            if (!source) {
                err << "tunerix: cannot tell the kind of " << nativeFile
                    << " from its content; name it with --from KIND (one of "
                    << kindNames(sourceFormats()) << ")\n";
                return 1;
            }
        }
    } catch (const ConversionError& error) {
        err << withVisibleControls(withFullStop(error.message())) << '\n';
        return 1;
    }

    CliUser user;
    Conversion conversion(user, QDir(parser.value(outputDir)).absolutePath());
    conversion.setTunerixe(file);
    const QString targetPath =
        parser.isSet(output) ? QFileInfo(parser.value(output)).absoluteFilePath() : QString();

    Conversion::Outcome outcome;
    try {
        outcome = conversion.convert(source, toStandardOutput ? nullptr : target, targetPath);
    } catch (const ConversionError& error) {
        err << withVisibleControls(withFullStop(error.message())) << '\n';
        return 1;
    } catch (const std::exception& error) {
        err << "tunerix: " << withVisibleControls(QString::fromLocal8Bit(error.what())) << '\n';
        return 1;
    }

    switch (outcome) {
    case Conversion::Outcome::NoSourceFile:
        err << "tunerix: " << nativeFile << ": no such file\n";
        return 1;
    case Conversion::Outcome::Rejected:
        err << user.lastMessage << '\n'; // the program's own text, its line break meant
        return 1;
    case Conversion::Outcome::Completed:
        break;
    }

    qsizetype written = conversion.stations().size();
    for (const Notice& notice : conversion.report().notices()) {
        err << "tunerix: warning: " << describe(notice) << '\n';
        // Stations the writer left out of the target.
        if (notice.kind == Notice::Kind::MissingAddress ||
            notice.kind == Notice::Kind::CommentAddress)
            written -= notice.count;
    }
    err.flush();
    if (toStandardOutput) {
        QFile stdoutFile;
        const bool ok = stdoutFile.open(stdout, QIODevice::WriteOnly) &&
                        writeStationsJson(conversion.stations(),
                                          [&](QByteArrayView bytes) {
                                              return stdoutFile.write(bytes.data(), bytes.size()) ==
                                                     bytes.size();
                                          }) &&
                        stdoutFile.flush();
        if (!ok) {
            err << "tunerix: cannot write to standard output\n";
            return 1;
        }
        return 0;
    }
    out << "Wrote " << written << (written == 1 ? " station to " : " stations to ")
        << withVisibleControls(QDir::toNativeSeparators(conversion.writtenPath())) << " (read as "
        << source->cliName << ")\n";
    return 0;
}
