// tunerix: the converter for scripts and batch work, on the same core as the window.
//   tunerix --from KIND --to KIND [--output-dir DIR] FILE
// Exit status: 0 converted, 1 the conversion failed or FILE names no existing file, 2 usage.

#include "conversion/Conversion.h"
#include "core/ConversionError.h"
#include "conversion/Formats.h"
#include "formats/StationsJson.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kJsonTarget = -1;

class CliUser : public ConversionUser {
public:
    void showMessage(const QString& text) override { lastMessage = text; }
    QString lastMessage;
};

template <typename Table> QString kindList(const Table& table)
{
    QStringList names;
    for (const auto& format : table)
        names.append(u"%1 (%2)"_s.arg(format.cliName).arg(format.kind));
    return names.join(u", "_s);
}

QString targetKindList()
{
    QStringList names;
    for (const TargetFormat& format : targetFormats())
        names.append(u"%1 (%2, %3)"_s.arg(format.cliName).arg(format.kind).arg(format.fileName));
    names.append(u"json (the stations as JSON on standard output)"_s);
    return names.join(u", "_s);
}

// A kind by its name or by its list index; -2 when neither.
template <typename Table> int findKind(const Table& table, const QString& text)
{
    for (const auto& format : table) {
        if (format.cliName == text || QString::number(format.kind) == text)
            return format.kind;
    }
    return -2;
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
    parser.setApplicationDescription(
        u"Converts the internet radio stations of FILE from one player's format into "
        "another's.\n\nSource kinds: "_s +
        kindList(sourceFormats()) + u"\nTarget kinds: "_s + targetKindList());
    const QCommandLineOption from(u"from"_s, u"The format of FILE."_s, u"KIND"_s);
    const QCommandLineOption to(u"to"_s, u"The format to write."_s, u"KIND"_s);
    const QCommandLineOption outputDir(
        u"output-dir"_s, u"Where the target file is written (default: the current directory)."_s,
        u"DIR"_s, u"."_s);
    parser.addOptions({from, to, outputDir});
    parser.addPositionalArgument(u"FILE"_s, u"The source file."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    auto usageError = [&](const QString& text) {
        err << "tunerix: " << text << "\nUsage: tunerix --from KIND --to KIND [--output-dir DIR] "
            << "FILE\nTry 'tunerix --help' for more.\n";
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
    if (!parser.isSet(from) || !parser.isSet(to))
        return usageError(u"both --from and --to are needed"_s);
    if (parser.positionalArguments().size() != 1)
        return usageError(u"exactly one FILE is needed"_s);

    const int sourceKind = findKind(sourceFormats(), parser.value(from));
    if (sourceKind < 0)
        return usageError(u"unknown source kind '%1'; known: %2"_s.arg(parser.value(from),
                                                                       kindList(sourceFormats())));
    const bool json = parser.value(to) == u"json"_s;
    const int targetKind = json ? kJsonTarget : findKind(targetFormats(), parser.value(to));
    if (targetKind == -2)
        return usageError(
            u"unknown target kind '%1'; known: %2"_s.arg(parser.value(to), targetKindList()));
    if (!sourceFormat(sourceKind)->read) {
        err << "tunerix: reading " << sourceFormat(sourceKind)->cliName
            << " is not supported yet\n";
        return 1;
    }
    if (!json && !targetFormat(targetKind)->write) {
        err << "tunerix: writing " << targetFormat(targetKind)->cliName
            << " is not supported yet\n";
        return 1;
    }

    // Absolute before converting: the database reader changes the current directory.
    const QString source = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    CliUser user;
    Conversion conversion(user, QDir(parser.value(outputDir)).absolutePath());
    conversion.setTunerixe(source);

    Conversion::Outcome outcome;
    try {
        outcome = conversion.convert(sourceKind, targetKind);
    } catch (const ConversionError& error) {
        err << withFullStop(error.message()) << '\n';
        return 1;
    } catch (const std::exception& error) {
        err << "tunerix: " << error.what() << '\n';
        return 1;
    }

    switch (outcome) {
    case Conversion::Outcome::NoSourceFile:
        err << "tunerix: " << QDir::toNativeSeparators(source) << ": no such file\n";
        return 1;
    case Conversion::Outcome::Rejected:
        err << user.lastMessage << '\n';
        return 1;
    case Conversion::Outcome::Completed:
        break;
    }

    qsizetype written = conversion.stations().size();
    for (const Notice& notice : conversion.report().notices()) {
        err << "tunerix: warning: " << describe(notice) << '\n';
        if (notice.kind == Notice::Kind::MissingAddress)
            written -= notice.count;
    }
    err.flush();
    if (json) {
        QFile stdoutFile;
        if (!stdoutFile.open(stdout, QIODevice::WriteOnly) ||
            !writeStationsJson(conversion.stations(), stdoutFile)) {
            err << "tunerix: cannot write to standard output\n";
            return 1;
        }
        return 0;
    }
    out << "Wrote " << written << (written == 1 ? " station to " : " stations to ")
        << QDir::toNativeSeparators(conversion.writtenPath()) << '\n';
    return 0;
}
