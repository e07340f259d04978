// tunerix: the converter for scripts and batch work, on the same core as the window.
//   tunerix [-f KIND] [-t KIND] [-d DIR | -o FILE] [-u] [-q] FILE...   (FILE or -o: "-" for the
//   standard streams)
//   tunerix --check [--drop-dead] [--resolve] [--jobs N] [--timeout S] [-t KIND ...] FILE...
// Exit status: 0 converted (or every station asked), 1 the conversion failed, FILE names no
// existing file or its kind cannot be told, 2 usage.

#include "check/StationCheck.h"
#include "conversion/Conversion.h"
#include "conversion/Detect.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "formats/FavoritesList.h"
#include "platform/FileIo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <variant>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const char kUsage[] = "Usage: tunerix [-f KIND] [-t KIND] [-d DIR | -o FILE] [-u] [-q] FILE...\n"
                      "       tunerix --check [--drop-dead] [--resolve] [--jobs N] [--timeout S]\n"
                      "               [-t KIND ...] FILE...";

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Standard input and the sources that are pipes, each copied whole for the readers, which map
// their sources; messages name each as the user did.
std::vector<std::unique_ptr<StreamCopy>> g_streams;

// A text for the user: each copy named as its stream (the longer paths first, so that
// /proc/self/fd/5 takes nothing of /proc/self/fd/50).
QString forUser(QString text)
{
    std::vector<const StreamCopy*> copies;
    for (const auto& copy : g_streams)
        copies.push_back(copy.get());
    std::sort(copies.begin(), copies.end(), [](const StreamCopy* a, const StreamCopy* b) {
        return a->path().size() > b->path().size();
    });
    for (const StreamCopy* copy : copies)
        text.replace(QDir::toNativeSeparators(copy->path()), copy->name());
    return text;
}

// A path from outside as the system writes it, one line, its control characters visible.
QString shown(const QString& path)
{
    return withVisibleControls(forUser(QDir::toNativeSeparators(path)));
}

// ---- Parsing --------------------------------------------------------------------------------

struct Options {
    const SourceFormat* source = nullptr; // null: told from the file's content
    const TargetFormat* target = nullptr;
    QString outputDir; // empty: the current directory
    QString output;    // empty: the target's own name in the directory
    bool toStandardOutput = false;
    bool unique = false;
    bool quiet = false;
    bool noClobber = false; // cp -n: an existing target stays, nothing is written
    bool backup = false;    // cp --backup: the old target kept as NAME~
    QStringList files;      // absolute, or "-" for standard input
    // --to names another kind than --output's extension: the extension's kind.
    const TargetFormat* extensionSays = nullptr;
    // The check of the stations: its report (--check), what it does to the list written.
    bool report = false;
    bool dropDead = false;
    bool resolve = false;
    CheckSettings check;
    bool checking() const { return report || dropDead || resolve; }
};

struct Usage {
    QString error; // empty for --help
};
struct Version {};
using Parsed = std::variant<Options, Usage, Version>;

QString kindNames(const auto& table)
{
    QStringList names;
    for (const auto& format : table)
        names.append(format.cliName);
    return names.join(u", "_s);
}

// Edit distance, for "did you mean".
qsizetype distance(QStringView a, QStringView b)
{
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            const bool same = a[i - 1].toLower() == b[j - 1].toLower();
            row[j] = qMin(qMin(row[j] + 1, row[j - 1] + 1), diagonal + (same ? 0 : 1));
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "unknown source kind 'x'" with the nearest known name, or the list of them.
QString unknownKind(const char* which, const QString& given, const auto& table)
{
    QString nearest;
    qsizetype best = 0;
    for (const auto& format : table) {
        const qsizetype d = distance(given, format.cliName);
        if (nearest.isEmpty() || d < best) {
            nearest = format.cliName;
            best = d;
        }
    }
    const QString text = u"unknown %1 kind '%2'"_s.arg(QLatin1StringView(which), given);
    if (!nearest.isEmpty() && best <= qMax<qsizetype>(2, nearest.size() / 3))
        return text + u"; did you mean %1?"_s.arg(nearest);
    return text + u"; known: %1"_s.arg(kindNames(table));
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

QString helpText()
{
    return QString::fromLatin1(kUsage) +
           u"\n\nConverts the internet radio stations of FILE from one player's format into "
           "another's;\nthe stations of several FILEs, in the order given, go into one target.\n\n"
           "A FILE of - reads standard input (its kind from --from or its content).\n\n"
           "Options:\n"
           "  -f, --from KIND        the kind of every FILE (told from each one's content, else\n"
           "                         its extension, when left out)\n"
           "  -t, --to KIND          the kind to write (told from the extension of --output FILE\n"
           "                         when left out)\n"
           "  -d, --output-dir DIR   where the target is written under its own name (default:\n"
           "                         the current directory)\n"
           "  -o, --output FILE      the file to write instead; - for standard output\n"
           "  -u, --unique           leave out a station whose address an earlier one has\n"
           "  -q, --quiet            no line for what was written, no progress or summary of\n"
           "                         a check (warnings stay)\n"
           "  -n, --no-clobber       write nothing where the target exists\n"
           "      --backup           keep the target as it was as NAME~ before replacing it\n"
           "      --check            ask every station's address over the network and print a\n"
           "                         line for each on standard output as soon as it is known:\n"
           "                         number, status (ok, dead, busy, timeout, not-audio,\n"
           "                         skipped), detail, title, address, tab-separated; with\n"
           "                         --to, write the list too\n"
           "      --drop-dead        with --to: leave out the stations that are dead or not\n"
           "                         audio, each asked once more after the rest (busy and slow\n"
           "                         servers are kept)\n"
           "      --resolve          with --to: give a station whose address serves a playlist\n"
           "                         the playlist's stream that played\n"
           "  -j, --jobs N           addresses asked at once (default 16)\n"
           "      --timeout S        seconds each station has to answer (default 10)\n"
           "  -h, --help             this help\n"
           "  -v, --version          the version\n\n"
           "Source kinds:\n"_s +
           kindTable(sourceFormats(), [](const SourceFormat& f) { return f.files; }) +
           u"Target kinds:\n"_s +
           kindTable(targetFormats(),
                     [](const TargetFormat& f) {
                         return f.standardOutputByDefault
                                    ? u"standard output, %1 in DIR, or --output FILE"_s.arg(
                                          f.fileName)
                                    : f.fileName + u" in DIR, or --output FILE"_s;
                     }) +
           u"\nThe number is the kind's place in the window's list; a kind may be given by its "
           "name, in any letter case, or its number.\n\n"
           "Examples:\n"
           "  tunerix --to kavelo radio.txt                 favorites.cfg from a semicolon list\n"
           "  tunerix --from pls --to m3u --output-dir out stations.pls\n"
           "  tunerix stations.pls --output radio.xspf      the kinds from content and name\n"
           "  tunerix a.pls b.m3u8 --unique --output all.xspf  two lists into one\n"
           "  curl -s URL | tunerix -t m3u -o - -            a list from the network, as M3U\n"
           "  tunerix --check stations.pls                  which stations still play\n"
           "  tunerix --drop-dead --resolve -t pls -d out stations.m3u\n\n"
           "A check sends one GET to each distinct http: or https: address of the list, follows\n"
           "its redirects (at most 10), and for a playlist its first entries (at most 3) until\n"
           "one plays; nothing goes anywhere else, through no proxy, with no cookies. The\n"
           "credentials an address holds go to its own scheme, host and port only. At most 64\n"
           "KiB of each answer are read; a stream counts only when its bytes are audio or "
           "video.\n\n"
           "Exit status: 0 converted (with --check: every station asked, whatever it answered),\n"
           "1 the conversion failed, 2 a usage error.\n"_s;
}

// By the strings alone: Qt's own file paths would pass a name's bytes through UTF-8 and back.
QString absolute(const QString& path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : currentDirectory() + u'/' + path);
}

Parsed parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption from({u"f"_s, u"from"_s}, QString(), u"KIND"_s);
    const QCommandLineOption to({u"t"_s, u"to"_s}, QString(), u"KIND"_s);
    const QCommandLineOption outputDir({u"d"_s, u"output-dir"_s}, QString(), u"DIR"_s);
    const QCommandLineOption output({u"o"_s, u"output"_s}, QString(), u"FILE"_s);
    const QCommandLineOption unique({u"u"_s, u"unique"_s}, QString());
    const QCommandLineOption quiet({u"q"_s, u"quiet"_s}, QString());
    const QCommandLineOption help({u"h"_s, u"help"_s}, QString());
    const QCommandLineOption version({u"v"_s, u"version"_s}, QString());
    const QCommandLineOption check(u"check"_s, QString());
    const QCommandLineOption dropDead(u"drop-dead"_s, QString());
    const QCommandLineOption resolve(u"resolve"_s, QString());
    const QCommandLineOption jobs({u"j"_s, u"jobs"_s}, QString(), u"N"_s);
    const QCommandLineOption timeout(u"timeout"_s, QString(), u"S"_s);
    const QCommandLineOption noClobber({u"n"_s, u"no-clobber"_s}, QString());
    const QCommandLineOption backup(u"backup"_s, QString());
    parser.addOptions({from, to, outputDir, output, unique, quiet, help, version, check, dropDead,
                       resolve, jobs, timeout, noClobber, backup});
    if (!parser.parse(arguments))
        return Usage{parser.errorText()};
    if (parser.isSet(help))
        return Usage{};
    if (parser.isSet(version))
        return Version{};
    if (parser.positionalArguments().isEmpty())
        return Usage{u"a FILE is needed"_s};
    if (parser.positionalArguments().count(u"-"_s) > 1)
        return Usage{u"standard input (-) can be read once"_s};
    if (parser.isSet(output) && parser.isSet(outputDir))
        return Usage{u"--output and --output-dir exclude each other"_s};
    // An unset variable must not quietly mean "here, under the fixed name".
    for (const auto* option : {&output, &outputDir}) {
        if (parser.isSet(*option) && parser.value(*option).isEmpty())
            return Usage{u"--%1 needs a name; it was given an empty one"_s.arg(option->names()[1])};
    }
    const bool toDash = parser.isSet(output) && parser.value(output) == u"-"_s;

    Options options;
    options.report = parser.isSet(check);
    options.dropDead = parser.isSet(dropDead);
    options.resolve = parser.isSet(resolve);
    if (!options.checking() && (parser.isSet(jobs) || parser.isSet(timeout)))
        return Usage{u"--%1 is for --check, --drop-dead and --resolve"_s.arg(
            parser.isSet(jobs) ? u"jobs"_s : u"timeout"_s)};
    if (parser.isSet(jobs)) {
        bool number = false;
        options.check.jobs = parser.value(jobs).toInt(&number);
        if (!number || options.check.jobs < 1 || options.check.jobs > 256)
            return Usage{
                u"--jobs takes a number from 1 to 256, not '%1'"_s.arg(parser.value(jobs))};
    }
    if (parser.isSet(timeout)) {
        bool number = false;
        const double s = parser.value(timeout).toDouble(&number);
        if (!number || !(s >= 0.1 && s <= 3600))
            return Usage{
                u"--timeout takes seconds from 0.1 to 3600, not '%1'"_s.arg(parser.value(timeout))};
        options.check.timeoutMs = int(std::lround(s * 1000));
    }
    if (parser.isSet(from)) {
        options.source = findSourceFormat(parser.value(from));
        if (!options.source)
            return Usage{unknownKind("source", parser.value(from), sourceFormats())};
    }
    if (parser.isSet(to)) {
        options.target = findTargetFormat(parser.value(to));
        if (!options.target)
            return Usage{unknownKind("target", parser.value(to), targetFormats())};
    } else if (toDash) {
        return Usage{u"--output - needs --to KIND: standard output has no extension"_s};
    } else if (options.report && !parser.isSet(output) && !parser.isSet(outputDir)) {
        // The report alone: nothing is written.
    } else if (parser.isSet(output)) {
        options.target = targetFormatForFile(parser.value(output));
        if (!options.target)
            return Usage{u"the name %1 tells no target kind; name one with --to KIND"_s.arg(
                parser.value(output))};
    } else {
        return Usage{u"--to KIND is needed, or --output FILE with a known extension"_s};
    }
    if ((options.dropDead || options.resolve) && !options.target)
        return Usage{u"--%1 changes the list written: give --to KIND"_s.arg(
            options.dropDead ? u"drop-dead"_s : u"resolve"_s)};
    options.toStandardOutput =
        options.target && (toDash || (options.target->standardOutputByDefault &&
                                      !parser.isSet(output) && !parser.isSet(outputDir)));
    if (options.report && options.toStandardOutput)
        return Usage{u"--check prints its report on standard output; write the list with "
                     "--output FILE or --output-dir DIR"_s};
    // Absolute before converting: the database reader changes the current directory.
    for (const QString& file : parser.positionalArguments())
        options.files.append(file == u"-"_s ? file : absolute(file));
    // Nothing is left out on one look: a server between two sources, a stream between two
    // songs, answers a few seconds later.
    if (options.dropDead)
        options.check.secondLookMs = kDropDeadSecondLookMs;
    options.unique = parser.isSet(unique);
    options.quiet = parser.isSet(quiet);
    options.noClobber = parser.isSet(noClobber);
    options.backup = parser.isSet(backup);
    if (options.noClobber && options.backup)
        return Usage{u"--no-clobber and --backup exclude each other"_s};
    if ((options.noClobber || options.backup) && (!options.target || options.toStandardOutput))
        return Usage{
            u"--%1 is for a target file"_s.arg(options.noClobber ? u"no-clobber"_s : u"backup"_s)};
    options.outputDir = absolute(parser.value(outputDir));
    if (parser.isSet(output) && !toDash) {
        options.output = absolute(parser.value(output));
        const TargetFormat* named = targetFormatForFile(options.output);
        if (named && options.target && named->write != options.target->write)
            options.extensionSays = named;
    }
    return options;
}

// ---- Reporting ------------------------------------------------------------------------------

// "tunerix: PATH: the window's message (the system's reason)", one line. The error box's full
// stop comes with errors, not with the message box that ends a conversion (the semicolon list's
// format message, whose last word is the format itself).
QString failureLine(const ConversionError& error, const QString& fallbackPath)
{
    const QString path = error.path().isEmpty() ? fallbackPath : error.path();
    QString message = error.presentation() == ConversionError::Presentation::ErrorBox
                          ? withFullStop(error.message())
                          : error.message();
    message.replace(u"\r\n"_s, u" "_s); // two lines in the window
    QString line = u"tunerix: "_s;
    if (!path.isEmpty() && !message.contains(QDir::toNativeSeparators(path)))
        line += QDir::toNativeSeparators(path) + u": "_s;
    line += message;
    if (error.systemError().isSet()) {
        const QString reason = systemReason(error.systemError());
        if (!reason.isEmpty() && !message.contains(reason))
            line += u" ("_s + reason + u')';
    }
    return withVisibleControls(forUser(line));
}

int fail(const QString& path, const QString& text)
{
    err() << "tunerix: " << shown(path) << ": " << text << '\n';
    return 1;
}

void warn(const Report& report)
{
    for (const Notice& notice : report.notices())
        err() << "tunerix: warning: " << forUser(describe(notice)) << '\n';
}

// What was read: its kind, or for several files how many stations they gave; and the kind a file
// looks like when it is another than it was read as.
QString readFrom(const Conversion& conversion, const QList<ConversionSource>& sources)
{
    QString text = sources.size() == 1
                       ? u"read as "_s + sources.first().format->cliName
                       : u"%1 read from %2 files"_s.arg(stationCount(conversion.readStations()))
                             .arg(sources.size());
    for (const Conversion::LookAlike& file : conversion.lookAlikes()) {
        text += sources.size() == 1
                    ? u"; it looks like %1"_s.arg(file.looksLike->cliName)
                    : u"; %1 looks like %2"_s.arg(shown(file.path), file.looksLike->cliName);
    }
    return text;
}

int reportSuccess(const Conversion& conversion, const Options& options,
                  const QList<ConversionSource>& sources)
{
    warn(conversion.report());
    if (options.extensionSays)
        err() << "tunerix: warning: " << shown(QFileInfo(options.output).fileName()) << " gets "
              << options.target->noun << "; its extension says " << options.extensionSays->cliName
              << '\n';
    if (!options.toStandardOutput) {
        // Written into standard output (/dev/stdout), the stations keep it to themselves; so
        // does the check's report.
        QTextStream& line =
            isStandardOutput(conversion.writtenPath()) || options.report ? err() : out();
        if (!options.quiet)
            line << forUser(conversion.writtenSummary()) << " (" << readFrom(conversion, sources)
                 << ")\n";
        return 0;
    }
    QFile stdoutFile;
    Report written;
    bool ok = false;
    try {
        ok = stdoutFile.open(stdout, QIODevice::WriteOnly) &&
             options.target->serialize(conversion.stations(), u"standard output"_s, written,
                                       [&](QByteArrayView bytes) {
                                           return stdoutFile.write(bytes.data(), bytes.size()) ==
                                                  bytes.size();
                                       }) &&
             stdoutFile.flush();
    } catch (const ConversionError& error) {
        // A favourites file refuses addresses it cannot hold, here as into a file.
        err() << failureLine(error, u"-"_s) << '\n';
        return 1;
    }
    if (!ok) {
        err() << "tunerix: cannot write to standard output\n";
        return 1;
    }
    warn(written);
    // Standard output holds the stations; the line that says so goes beside the warnings.
    if (!options.quiet)
        err() << Conversion::wroteTo(written.written(), u"standard output"_s) << " ("
              << readFrom(conversion, sources) << ")\n";
    return 0;
}

// A stream (standard input, a pipe) copied whole, the path the readers then read.
QString takeStream(int descriptor, const QString& name)
{
    g_streams.push_back(std::make_unique<StreamCopy>(descriptor, name));
    return g_streams.back()->path();
}

// Whether writing the target would overwrite a source: refused (as cp refuses), but for the
// favourites file's update in place, which keeps what it does not write.
const ConversionSource* sourceAsTarget(const QList<ConversionSource>& sources,
                                       const TargetFormat* target, const QString& targetPath)
{
    for (const ConversionSource& source : sources) {
        if (sameFile(source.path, targetPath) &&
            !(source.format->read == ReadFavoritesList && target->write == WriteFavoritesList))
            return &source;
    }
    return nullptr;
}

// ---- Checking -------------------------------------------------------------------------------

bool isTerminal(FILE* stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream));
#else
    return isatty(fileno(stream));
#endif
}

// "checked 1200/5000 stations, 3 s left" on one line of a terminal, a few times a second; the
// estimate from the rate of the stations asked so far, once there is one.
class Progress {
public:
    explicit Progress(bool shown) : m_shown(shown) {}
    ~Progress() { clear(); }
    void clear()
    {
        if (m_width > 0)
            err() << '\r' << QString(m_width, u' ') << '\r' << Qt::flush;
        m_width = 0;
    }
    void operator()(qsizetype done, qsizetype total)
    {
        const std::optional<qint64> left = m_estimate.secondsLeft(done, total);
        if (!m_shown || (done < total && m_estimate.elapsedMs() - m_last < 200))
            return;
        m_last = m_estimate.elapsedMs();
        QString line = u"checked %1/%2 stations"_s.arg(done).arg(total);
        if (left)
            line += u", %1 s left"_s.arg(*left);
        err() << '\r' << line.leftJustified(m_width) << Qt::flush;
        m_width = qMax(m_width, line.size());
    }

private:
    bool m_shown;
    CheckEstimate m_estimate;
    qint64 m_last = -1000;
    qsizetype m_width = 0;
};

// The report's standard output failed: exit 1 and say so, once.
bool g_reportLost = false;

// The check between reading and writing: the report on standard output (--check), the summary,
// then what --drop-dead and --resolve make of the list.
Conversion::Step checkStep(const Options& options)
{
    return [&options](Stations& stations, Report& report) {
        const int jobs = jobsAllowed(options.check.jobs);
        if (jobs < options.check.jobs)
            err() << "tunerix: warning: " << jobs << " jobs at once, not " << options.check.jobs
                  << ": the system lets this process open too few files for more\n";
        const auto line = [&](qsizetype i, const CheckResult& result) {
            return u"%1\t%2\t%3\t%4\t%5"_s.arg(i + 1).arg(
                statusName(result.status), withVisibleControls(result.detail),
                withVisibleControls(stations.titel(i)),
                withVisibleControls(withoutPassword(stations.url(i))));
        };
        QList<CheckResult> results;
        qsizetype known = 0;
        Progress progress(!options.quiet && isTerminal(stderr));
        CheckEvents events;
        events.progress = std::ref(progress);
        events.known = [&](qsizetype i, const CheckResult& result) {
            known = i + 1;
            if (!options.report || g_reportLost)
                return;
            progress.clear();
            out() << line(i, result) << '\n' << Qt::flush;
            if (out().status() != QTextStream::Ok)
                g_reportLost = true;
        };
        events.stop = [] { return interruptCame(); };
        deferInterrupt(true);
        results = checkStations(stations, options.check, events);
        deferInterrupt(false);
        progress.clear();
        if (interruptCame()) {
            // What was known, then the summary of it; the process ends as SIGINT ends it.
            err() << checkSummary(results.first(known)) << "; interrupted, "
                  << stationCount(stations.size() - known) << " not checked\n"
                  << Qt::flush;
            endAsInterrupted();
        }
        if (g_reportLost)
            throw ConversionError(u"cannot write to standard output"_s);
        if (!options.quiet)
            err() << checkSummary(results) << '\n';
        if (!options.dropDead && !options.resolve)
            return;
        // Each station left out, named, after its second look.
        if (options.dropDead) {
            for (qsizetype i = 0; i < stations.size(); ++i) {
                if (isDeadEnd(results[i].status))
                    err() << "tunerix: left out: " << line(i, results[i]) << '\n';
            }
        }
        const QString name =
            options.files.size() == 1 ? sourceName(options.files.first()) : u"the list"_s;
        stations = applyCheck(stations, results, options.dropDead, options.resolve, name, report);
    };
}

// ---- Running --------------------------------------------------------------------------------

// cp --backup: the target as it was, as NAME~ (replaced atomically itself), once the stations to
// write are known.
void keepBackup(const QString& target)
{
    if (pathKind(target) != PathKind::RegularFile)
        return;
    const QByteArray old = readFile(target);
    writeFileAtomically(target + u'~', [&](const ByteSink& sink) { return sink(old); });
}

class CliUser : public ConversionUser {
public:
    void showMessage(const UserMessage& message) override { lastMessage = message.text; }
    QString lastMessage;
};

// Before minutes of checking: the folder the target goes to takes files (made when it is
// --output-dir's and missing).
std::optional<int> refuseUnwritableTarget(const Options& options)
{
    if (!options.target || options.toStandardOutput)
        return std::nullopt;
    const QString folder =
        options.output.isEmpty() ? options.outputDir : QFileInfo(options.output).absolutePath();
    const PathKind kind = pathKind(folder);
    if (kind == PathKind::Missing)
        return fail(folder, u"no such folder"_s);
    if (kind != PathKind::Directory)
        return fail(folder, u"is not a folder"_s);
    if (!mayWriteIn(folder))
        return fail(folder, u"is a folder that takes no new files"_s);
    return std::nullopt;
}

int run(Options options)
{
    try {
        for (QString& file : options.files) {
            if (file == u"-"_s) {
                file = takeStream(0, u"standard input"_s);
                continue;
            }
            // A pipe (<(curl …), /dev/stdin) read as standard input is.
            if (pathKind(file) == PathKind::Other) {
                const int descriptor = openStream(file);
                if (descriptor < 0)
                    return fail(file, u"is not a regular file"_s);
                file = takeStream(descriptor, QDir::toNativeSeparators(file));
            }
        }
    } catch (const ConversionError& error) {
        err() << "tunerix: " << withVisibleControls(error.message()) << '\n';
        return 1;
    }
    for (const QString& file : options.files) {
        const PathKind kind = pathKind(file);
        if (kind == PathKind::Directory)
            return fail(file, u"is a directory, not a station list"_s);
        if (kind == PathKind::Other)
            return fail(file, u"is not a regular file"_s);
        if (!namesExistingFile(file))
            return fail(file, u"no such file"_s);
    }
    // --output-dir names a folder to write into: made when missing, as mkdir -p makes it (where
    // it cannot be, the writer says why).
    if (options.target && !options.toStandardOutput && options.output.isEmpty() &&
        pathKind(options.outputDir) == PathKind::Missing)
        QDir().mkpath(options.outputDir);
    if (options.checking()) {
        if (const std::optional<int> refused = refuseUnwritableTarget(options))
            return *refused;
    }

    CliUser user;
    Conversion conversion(user, options.outputDir, Conversion::KindNames::CommandLine);
    conversion.setTunerixe(options.files.first());
    if (options.checking())
        conversion.setBeforeWriting(checkStep(options));
    QList<ConversionSource> sources;
    Conversion::Outcome outcome;
    try {
        for (const QString& file : options.files) {
            const SourceFormat* format = options.source ? options.source : detectSourceFile(file);
            if (!format)
                return fail(file,
                            u"cannot tell its kind from its content; name it with --from KIND "
                            "(one of %1)"_s.arg(kindNames(sourceFormats())));
            sources.append({file, format});
        }
        if (options.target && !options.toStandardOutput) {
            const QString targetPath = options.output.isEmpty()
                                           ? options.outputDir + u'/' + options.target->fileName
                                           : options.output;
            if (sourceAsTarget(sources, options.target, targetPath))
                return fail(targetPath, options.output.isEmpty()
                                            ? u"is the source too; give --output"_s
                                            : u"is the source too; give another --output"_s);
            if (options.noClobber && pathKind(targetPath) != PathKind::Missing)
                return fail(targetPath, u"exists; nothing was written (--no-clobber)"_s);
            if (options.backup)
                conversion.setBeforeWriting(
                    [check = options.checking() ? checkStep(options) : Conversion::Step(),
                     targetPath](Stations& stations, Report& report) {
                        if (check)
                            check(stations, report);
                        keepBackup(targetPath);
                    });
        }
        outcome = conversion.convert(sources, options.toStandardOutput ? nullptr : options.target,
                                     options.output, options.unique);
    } catch (const ConversionError& error) {
        err() << failureLine(error, options.files.first()) << '\n';
        return 1;
    } catch (const std::exception& error) {
        return fail(options.files.first(),
                    withVisibleControls(forUser(QString::fromLocal8Bit(error.what()))));
    }

    switch (outcome) {
    case Conversion::Outcome::NoSourceFile:
        return fail(options.files.first(), u"no such file"_s);
    case Conversion::Outcome::Rejected:
        err() << failureLine(
                     ConversionError(user.lastMessage, ConversionError::Presentation::MessageBox),
                     conversion.rejectedPath())
              << '\n';
        return 1;
    case Conversion::Outcome::Completed:
        break;
    }
    if (!options.target) {
        warn(conversion.report());
        return 0;
    }
    return reportSuccess(conversion, options, sources);
}

// The arguments as given: on Linux a file name is bytes, and keeps them all the way to the system.
QStringList arguments(int argc, char* argv[])
{
#ifdef Q_OS_WIN
    (void)argc;
    (void)argv;
    return QCoreApplication::arguments();
#else
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(pathFromBytes(argv[i]));
    return list;
#endif
}

} // namespace

// Qt's own words (a network reply's internal warnings) are no lines of ours.
void quietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

// Whether what went to standard output reached it: a full disk or a closed descriptor is a
// failure, not a report lost with exit 0.
bool standardOutputWritten()
{
    out().flush();
    return out().status() == QTextStream::Ok && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int main(int argc, char* argv[])
{
    handleSignals();
    qInstallMessageHandler(quietQt);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tunerix"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(TUNERIX_VERSION));

    const Parsed parsed = parse(arguments(argc, argv));
    int status = 0;
    if (const auto* usage = std::get_if<Usage>(&parsed)) {
        if (!usage->error.isEmpty()) {
            err() << "tunerix: " << withVisibleControls(usage->error) << '\n'
                  << kUsage << "\nTry 'tunerix --help' for more.\n";
            return 2;
        }
        out() << helpText();
    } else if (std::holds_alternative<Version>(parsed)) {
        out() << "tunerix " << QCoreApplication::applicationVersion() << '\n';
    } else {
        status = run(std::get<Options>(parsed));
    }
    if (!standardOutputWritten()) {
        if (!g_reportLost)
            err() << "tunerix: cannot write to standard output\n";
        status = 1;
    }
    err().flush();
    return status;
}
