// Times the readers and writers at 10^4 to 10^6 stations beside the cost of copying the same
// bytes, with each measurement's peak memory. Every measurement runs in a fresh process of its
// own (this program, started again with --op), so that its peak resident size is its alone.
//
//   tunerix_bench [--sizes 10000,100000,1000000] [--dir DIR]
//   tunerix_bench --check [--answer-ms 20] [--sizes 1000,10000]   (the check of stations alone;
//                                                                 the full run ends with it too)
//   tunerix_bench --whole [--sizes ...]   (the whole conversions alone, as the full run has them)

#include "CheckBench.h"

#include "check/StationCheck.h"

#include "conversion/Formats.h"
#include "core/Report.h"
#include "core/Stations.h"
#include "formats/AsxPlaylist.h"
#include "formats/AudaciousPlaylist.h"
#include "formats/DplPlaylist.h"
#include "formats/FavoritesList.h"
#include "formats/FoobarDatabase.h"
#include "formats/M3uPlaylist.h"
#include "formats/MpcPlaylist.h"
#include "formats/OpmlList.h"
#include "formats/PlsPlaylist.h"
#include "formats/RadioTrayBookmarks.h"
#include "formats/RadioTrayNgBookmarks.h"
#include "formats/RadioTxt.h"
#include "formats/RhythmDb.h"
#include "formats/StationsCsv.h"
#include "formats/StationsJson.h"
#include "formats/WinampBookmarks.h"
#include "formats/WplPlaylist.h"
#include "formats/XspfPlaylist.h"
#include "platform/FileIo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
using namespace Qt::StringLiterals;

namespace {

QString radioTxt(const QString& dir, qint64 n)
{
    return u"%1/radio-%2.txt"_s.arg(dir).arg(n);
}

QString favoritesFile(const QString& dir, qint64 n)
{
    return u"%1/favorites-%2.cfg"_s.arg(dir).arg(n);
}

QString plsFile(const QString& dir, qint64 n)
{
    return u"%1/radio-%2.pls"_s.arg(dir).arg(n);
}

// The playlists of today's players: radio-N.m3u8, radio-N.xspf, radio-N.json, radio-N.mpcpl,
// radio-N.asx.
QString playlistFile(const QString& dir, qint64 n, const QString& extension)
{
    return u"%1/radio-%2.%3"_s.arg(dir).arg(n).arg(extension);
}

QString databaseFile(const QString& dir, qint64 n)
{
    return u"%1/foobar-%2.db"_s.arg(dir).arg(n);
}

void generateDatabase(const QString& path, const Stations& stations)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE TABLE radio(id INTEGER PRIMARY KEY, name TEXT, url TEXT);BEGIN",
                     nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO radio(name,url) VALUES(?,?)", -1, &insert, nullptr) !=
            SQLITE_OK)
        qFatal("cannot create %s", qPrintable(path));
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QByteArray name = stations.titel(i).toUtf8(), url = stations.url(i).toUtf8();
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, url.constData(), int(url.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// What the largest count a PLS file can declare costs when it holds three entries.
QString hugeCountFile(const QString& dir)
{
    return dir + u"/huge-count.pls"_s;
}

void generateRadioTxt(const QString& path, qint64 n)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk;
    static const char* genres[] = {"Rock", "Jazz", "Caf\xC3\xA9 Lounge", "News", "Klassik"};
    for (qint64 i = 1; i <= n; ++i) {
        chunk += "Radio " + QByteArray::number(i) + " " + genres[i % 5] + ";http://stream" +
                 QByteArray::number(i) + ".example.com:8000/live.mp3\r\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// A plain streaming copy: read the source, write a file of the target's size, through a buffer
// of 1 MiB; with `flush`, flushed to disk and renamed into place as our writers do.
double copyBytes(const QString& source, qint64 targetSize, const QString& target, bool flush)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY);
    AtomicFile atomic(target);
    QFile plain(target);
    if (in < 0 || !(flush ? atomic.open() : plain.open(QIODevice::WriteOnly)))
        qFatal("copy failed");
    qint64 written = 0;
    while (written < targetSize) {
        ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got <= 0) { // the target is larger than the source: go round again
            lseek(in, 0, SEEK_SET);
            continue;
        }
        got = ssize_t(qMin<qint64>(got, targetSize - written));
        const QByteArrayView chunk(buffer.constData(), got);
        if (!(flush ? atomic.write(chunk) : plain.write(chunk.data(), got) == got))
            qFatal("copy failed");
        written += got;
    }
    ::close(in);
    if (flush ? !atomic.commit() : !plain.flush())
        qFatal("copy failed");
    return seconds(timer);
}

// A whole program run: its wall time and peak resident size. Its standard output goes to
// stdoutPath, or into *captured, or nowhere; its standard error nowhere (tunerix's notes).
struct ProcessRun {
    double seconds = 0;
    qint64 peakBytes = 0;
};

ProcessRun runProcess(const QStringList& arguments, const QString& stdoutPath = {},
                      QByteArray* captured = nullptr)
{
    QList<QByteArray> encoded;
    for (const QString& a : arguments)
        encoded.append(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFd[2] = {-1, -1};
    if (captured && pipe(pipeFd) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captured) {
        posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    } else {
        const QByteArray out =
            QFile::encodeName(stdoutPath.isEmpty() ? u"/dev/null"_s : stdoutPath);
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (captured) {
        close(pipeFd[1]);
        char buffer[256];
        for (ssize_t got; (got = read(pipeFd[0], buffer, sizeof buffer)) > 0;)
            captured->append(buffer, got);
        close(pipeFd[0]);
    }
    int status;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    const double t = seconds(timer);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", argv[0]);
    return {t, qint64(usage.ru_maxrss) * 1024};
}

// One measured operation at n stations: where its files are, and what it reports.
struct Operation {
    qint64 n = 0;
    QString dir, txt, cfg, out;
    Report report;
    QElapsedTimer timer;
    double seconds = -1; // set by stop(); left unset, the whole operation counts
    qint64 larger = 0;   // the larger file of the operation
    void start() { timer.start(); }
    void stop() { seconds = ::seconds(timer); }
};

// The list whose favourites file is largest beside it: bare short addresses, one a line, so that
// the writer's cost a station shows against the fewest bytes.
QString shortAddressesFile(const QString& dir, qint64 n)
{
    return u"%1/short-%2.m3u"_s.arg(dir).arg(n);
}

void generateShortAddresses(const QString& path, qint64 n)
{
    QFile file(path);
    QByteArray bytes = "#EXTM3U\n";
    for (qint64 i = 0; i < n; ++i)
        bytes += "http://a/" + QByteArray::number(i) + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

// The players' own stores: each one's file extension here, its reader and writer (none for the
// two only read, which generateReadOnlyStores writes as their players do).
const std::vector<std::pair<QString, std::pair<Reader, Writer>>>& storeKinds()
{
    static const std::vector<std::pair<QString, std::pair<Reader, Writer>>> kinds = {
        {u"rhythmdb.xml"_s, {ReadRhythmDb, nullptr}},
        {u"wpl"_s, {ReadWplPlaylist, WriteWplPlaylist}},
        {u"bookmarks.xml"_s, {ReadRadioTrayBookmarks, WriteRadioTrayBookmarks}},
        {u"opml"_s, {ReadOpmlList, WriteOpmlList}},
        {u"bookmarks.json"_s, {ReadRadioTrayNgBookmarks, WriteRadioTrayNgBookmarks}},
        {u"bm8"_s, {ReadWinampBookmarks, WriteWinampBookmarks}},
        {u"dpl"_s, {ReadDplPlaylist, WriteDplPlaylist}},
        {u"audpl"_s, {ReadAudaciousPlaylist, nullptr}},
        {u"csv"_s, {ReadStationsCsv, WriteStationsCsv}},
    };
    return kinds;
}

bool isXmlStore(const QString& extension)
{
    return extension.endsWith(u"xml"_s) || extension == u"wpl"_s || extension == u"opml"_s;
}

void generateReadOnlyStores(const QString& dir, qint64 n, const Stations& stations)
{
    QByteArray library = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<rhythmdb version=\"2.0\">\n";
    QByteArray audpl = "title=Radio\n";
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const QByteArray titel = stations.titel(i).toUtf8(), url = stations.url(i).toUtf8();
        library += "  <entry type=\"iradio\">\n    <title>" + titel +
                   "</title>\n    <genre>Rock"
                   "</genre>\n    <location>" +
                   url + "</location>\n  </entry>\n";
        audpl +=
            "uri=" + url + "\ntitle=" + titel.toPercentEncoding(" ").replace(' ', "%20") + "\n";
    }
    library += "</rhythmdb>\n";
    for (const auto& [extension, bytes] :
         {std::pair{u"rhythmdb.xml"_s, library}, std::pair{u"audpl"_s, audpl}}) {
        QFile file(playlistFile(dir, n, extension));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0)
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

void generate(Operation& op)
{
    // In a child, so that the parent, whose memory a spawned child starts with, stays small.
    generateRadioTxt(op.txt, op.n);
    const Stations stations = ReadRadioTxt(op.txt, op.report);
    WriteFavoritesList(stations, op.cfg, op.report);
    WritePlsPlaylist(stations, plsFile(op.dir, op.n), op.report);
    WriteM3uPlaylist(stations, playlistFile(op.dir, op.n, u"m3u8"_s), op.report);
    WriteXspfPlaylist(stations, playlistFile(op.dir, op.n, u"xspf"_s), op.report);
    WriteStationsJson(stations, playlistFile(op.dir, op.n, u"json"_s), op.report);
    WriteMpcPlaylist(stations, playlistFile(op.dir, op.n, u"mpcpl"_s), op.report);
    WriteAsxPlaylist(stations, playlistFile(op.dir, op.n, u"asx"_s), op.report);
    for (const auto& [extension, io] : storeKinds())
        if (io.second)
            io.second(stations, playlistFile(op.dir, op.n, extension), op.report);
    generateReadOnlyStores(op.dir, op.n, stations);
    generateDatabase(databaseFile(op.dir, op.n), stations);
    generateShortAddresses(shortAddressesFile(op.dir, op.n), op.n);
    QFile huge(hugeCountFile(op.dir));
    if (!huge.open(QIODevice::WriteOnly) ||
        huge.write("[playlist]\r\nnumberofentries=2147483647\r\nfile1=a\r\nfile2=b\r\n"
                   "file3=c\r\n") < 0)
        qFatal("cannot write %s", qPrintable(huge.fileName()));
    op.larger = QFileInfo(op.cfg).size();
}

// Reading a file: only the read is timed.
std::function<void(Operation&)> reading(Reader read, std::function<QString(Operation&)> path)
{
    return [=](Operation& op) {
        const QString source = path(op);
        op.start();
        const Stations stations = read(source, op.report);
        op.stop();
        op.larger = QFileInfo(source).size();
    };
}

// Writing the semicolon list's stations: only the write is timed, or with the read too.
std::function<void(Operation&)> writing(Writer write, bool withRead = false)
{
    return [=](Operation& op) {
        if (withRead)
            op.start();
        const Stations stations = ReadRadioTxt(op.txt, op.report);
        if (!withRead)
            op.start();
        write(stations, op.out, op.report);
        op.stop();
        op.larger = qMax(withRead ? QFileInfo(op.txt).size() : 0, QFileInfo(op.out).size());
    };
}

// The source's bytes into a file of that target's size, plain or as our writers flush.
std::function<void(Operation&)> copying(std::function<QString(Operation&)> target, bool flushed)
{
    return [=](Operation& op) {
        op.seconds = copyBytes(op.txt, QFileInfo(target(op)).size(), op.out, flushed);
        op.larger = qMax(QFileInfo(op.txt).size(), QFileInfo(target(op)).size());
    };
}

const std::map<QString, std::function<void(Operation&)>>& operations()
{
    static const auto table = [] {
        std::map<QString, std::function<void(Operation&)>> ops;
        auto txt = [](Operation& op) { return op.txt; };
        auto cfg = [](Operation& op) { return op.cfg; };
        auto pls = [](Operation& op) { return plsFile(op.dir, op.n); };
        ops[u"generate"_s] = generate;
        ops[u"read-radio-txt"_s] = reading(ReadRadioTxt, txt);
        ops[u"read-favorites"_s] = reading(ReadFavoritesList, cfg);
        ops[u"read-pls"_s] = reading(ReadPlsPlaylist, pls);
        ops[u"read-pls-huge-count"_s] =
            reading(ReadPlsPlaylist, [](Operation& op) { return hugeCountFile(op.dir); });
        ops[u"read-database"_s] =
            reading(ReadFoobarDatabase, [](Operation& op) { return databaseFile(op.dir, op.n); });
        ops[u"write-favorites"_s] = writing(WriteFavoritesList);
        ops[u"write-pls"_s] = writing(WritePlsPlaylist);
        ops[u"radio-txt-to-favorites"_s] = writing(WriteFavoritesList, true);
        ops[u"radio-txt-to-pls"_s] = writing(WritePlsPlaylist, true);
        const std::pair<QString, std::pair<Reader, Writer>> playlists[] = {
            {u"m3u8"_s, {ReadM3uPlaylist, WriteM3uPlaylist}},
            {u"xspf"_s, {ReadXspfPlaylist, WriteXspfPlaylist}},
            {u"json"_s, {ReadStationsJson, WriteStationsJson}},
            {u"mpcpl"_s, {ReadMpcPlaylist, WriteMpcPlaylist}},
            {u"asx"_s, {ReadAsxPlaylist, WriteAsxPlaylist}},
        };
        for (const auto& [extension, io] : storeKinds()) {
            ops[u"read-"_s + extension] = reading(io.first, [extension](Operation& op) {
                return playlistFile(op.dir, op.n, extension);
            });
            if (io.second)
                ops[u"write-"_s + extension] = writing(io.second);
        }
        for (const auto& [extension, io] : playlists) {
            ops[u"read-"_s + extension] = reading(io.first, [extension](Operation& op) {
                return playlistFile(op.dir, op.n, extension);
            });
            ops[u"write-"_s + extension] = writing(io.second);
        }
        // The same query printed into a file by SQLite's own shell.
        ops[u"sqlite3-shell"_s] = [](Operation& op) {
            op.seconds = runProcess({u"sqlite3"_s, u"-readonly"_s, databaseFile(op.dir, op.n),
                                     QString::fromLatin1(kFoobarQuery)},
                                    op.out)
                             .seconds;
            op.larger = QFileInfo(databaseFile(op.dir, op.n)).size();
        };
        for (const bool flushed : {false, true}) {
            const QString suffix = flushed ? u"-flushed"_s : QString();
            ops[u"copy-favorites"_s + suffix] = copying(cfg, flushed);
            ops[u"copy-pls"_s + suffix] = copying(pls, flushed);
        }
        return ops;
    }();
    return table;
}

// One operation, timed inside this process; prints "seconds bytes-of-the-larger-file".
int runOperation(const QString& name, qint64 n, const QString& dir)
{
    const auto found = operations().find(name);
    if (found == operations().end()) {
        std::fprintf(stderr, "unknown operation %s\n", qPrintable(name));
        return 2;
    }
    Operation op;
    op.n = n;
    op.dir = dir;
    op.txt = radioTxt(dir, n);
    op.cfg = favoritesFile(dir, n);
    op.out = u"%1/out-%2-%3"_s.arg(dir, name).arg(n);
    QFile::remove(op.out);
    op.timer.start();
    found->second(op);
    if (op.seconds < 0)
        op.stop();
    std::printf("%.6f %lld\n", op.seconds, static_cast<long long>(op.larger));
    return 0;
}

struct Measure {
    double seconds = 0;
    qint64 fileBytes = 0;
    qint64 peakBytes = 0;
};

// Best of three runs, each in a process of its own; the peak memory of the child counts.
Measure measure(const QString& self, const QString& op, qint64 n, const QString& dir, int runs = 3)
{
    Measure best;
    for (int run = 0; run < runs; ++run) {
        QByteArray output;
        const ProcessRun r =
            runProcess({self, u"--op"_s, op, QString::number(n), dir}, {}, &output);
        const QList<QByteArray> fields = output.trimmed().split(' ');
        const double t = fields.value(0).toDouble();
        if (run == 0 || t < best.seconds)
            best.seconds = t;
        best.fileBytes = fields.value(1).toLongLong();
        best.peakBytes = qMax(best.peakBytes, r.peakBytes);
    }
    return best;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// No conversion may need more memory than this multiple of the larger of its source and target
// (both, when the target is updated) and the process's own start (Qt, the libraries).
constexpr double kPeakBound = 4.0;
constexpr double kPeakAllowance = 48e6;
int g_overTheBound = 0;

struct WholeConversion {
    const char* name;
    QString from, to, source;
    double target; // the ratio to reach
    bool againstShell = false;
    bool targetThere = false; // the window's second run: the favourites file exists already
};

// Each conversion as a whole tunerix process, against a durable copy of the same source into the
// output directory (dd bs=1M conv=fsync: our writers flush before they rename), or against the
// sqlite3 shell's export of the same query into a file; runs alternate, each figure the median of
// five.
void wholeConversions(qint64 n, const QString& dir,
                      std::map<QString, std::map<qint64, double>>& times)
{
    const QString out = dir + u"/whole"_s;
    QDir().mkpath(out);
    const WholeConversion conversions[] = {
        {"radio-txt -> radio.pls", u"radio-txt"_s, u"pls"_s, radioTxt(dir, n), 4},
        {"radio-txt -> favorites.cfg", u"radio-txt"_s, u"kavelo"_s, radioTxt(dir, n), 3},
        {"  the file already there", u"radio-txt"_s, u"kavelo"_s, radioTxt(dir, n), 4, false, true},
        {"radio.pls -> radio.pls", u"pls"_s, u"pls"_s, plsFile(dir, n), 3},
        {"favorites.cfg -> radio.pls", u"kavelo"_s, u"pls"_s, favoritesFile(dir, n), 1.5},
        {"database -> radio.pls", u"foobar"_s, u"pls"_s, databaseFile(dir, n), 2, true},
        // The playlists beside them (no goal of their own as whole processes).
        {"radio-txt -> radio.xspf", u"radio-txt"_s, u"xspf"_s, radioTxt(dir, n), 0},
        {"radio.xspf -> radio.pls", u"xspf"_s, u"pls"_s, playlistFile(dir, n, u"xspf"_s), 0},
        {"radio.json -> radio.pls", u"json"_s, u"pls"_s, playlistFile(dir, n, u"json"_s), 0},
        {"radio.m3u8 -> radio.pls", u"m3u"_s, u"pls"_s, playlistFile(dir, n, u"m3u8"_s), 0},
        {"radio.asx -> radio.pls", u"asx"_s, u"pls"_s, playlistFile(dir, n, u"asx"_s), 0},
        {"radio.mpcpl -> radio.pls", u"mpcpl"_s, u"pls"_s, playlistFile(dir, n, u"mpcpl"_s), 0},
        {"short m3u -> favorites.cfg", u"m3u"_s, u"kavelo"_s, shortAddressesFile(dir, n), 0},
    };
    for (const WholeConversion& c : conversions) {
        QList<double> ours, reference;
        qint64 peak = 0;
        const QStringList convert{
            QStringLiteral(TUNERIX_CLI), u"--from"_s, c.from,  u"--to"_s, c.to,
            u"--output-dir"_s,           out,         c.source};
        QFile::remove(out + u"/favorites.cfg"_s);
        if (c.targetThere)
            runProcess(convert);
        for (int run = 0; run < 5; ++run) {
            if (!c.targetThere)
                QFile::remove(out + u"/favorites.cfg"_s); // a fresh target each time
            const ProcessRun r = runProcess(convert);
            ours.append(r.seconds);
            peak = qMax(peak, r.peakBytes);
            reference.append(c.againstShell ? runProcess({u"sqlite3"_s, u"-readonly"_s, c.source,
                                                          QString::fromLatin1(kFoobarQuery)},
                                                         out + u"/shell-export"_s)
                                                  .seconds
                                            : runProcess({u"dd"_s, u"if="_s + c.source,
                                                          u"of="_s + out + u"/copy"_s, u"bs=1M"_s,
                                                          u"conv=fsync"_s, u"status=none"_s})
                                                  .seconds);
        }
        const QString written =
            out + (c.to == u"kavelo"_s ? u"/favorites.cfg"_s : u"/radio."_s + c.to);
        // Updating a file holds the source and the old file: both count then.
        const qint64 larger = c.targetThere
                                  ? QFileInfo(c.source).size() + QFileInfo(written).size()
                                  : qMax(QFileInfo(c.source).size(), QFileInfo(written).size());
        const double t = median(ours), d = median(reference);
        times[u"whole "_s + QString::fromLatin1(c.name)][n] = t;
        // The bound the README promises for every conversion.
        const bool bounded = double(peak) <= kPeakBound * double(larger) + kPeakAllowance;
        std::printf("%-28s %9lld %10.1f %9.1f %6.1f %6s%s %9.1f %7.2f%s\n", c.name,
                    static_cast<long long>(n), t * 1e3, d * 1e3, t / d,
                    c.target > 0 ? qPrintable(QString::number(c.target, 'f', 1)) : "-",
                    c.againstShell ? " (shell)" : "        ", double(peak) / 1e6,
                    double(peak) / double(larger), bounded ? "" : "  OVER THE BOUND");
        if (!bounded)
            ++g_overTheBound;
        std::fflush(stdout);
    }
}

// The whole conversions at each size, generating the files first unless they are there.
void wholeRows(const QString& self, const QString& dir, const QList<qint64>& sizes,
               std::map<QString, std::map<qint64, double>>& times, bool generate = true)
{
    std::printf("\nWhole tunerix processes, beside D: a durable copy of the same source (dd bs=1M\n"
                "conv=fsync) or the sqlite3 shell's export of the same query; alternating runs,\n"
                "medians of five; peak over the larger of source and target (over both when the\n"
                "target is there already).\n\n");
    std::printf("%-28s %9s %10s %9s %6s %14s %9s %7s\n", "conversion", "stations", "tunerix ms",
                "D ms", "x D", "target", "peak MB", "x file");
    for (const qint64 n : sizes) {
        if (generate)
            measure(self, u"generate"_s, n, dir, 1);
        wholeConversions(n, dir, times);
    }
}

double cpSeconds(const QString& source, const QString& dir)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run)
        best = qMin(best, runProcess({u"cp"_s, source, dir + u"/cp-copy"_s}).seconds);
    return best;
}

// The stations of the check's rows: n, each its own address on the stream server.
QString checkList(const QString& dir, const QString& scheme, quint16 port, qint64 n)
{
    const QString list = dir + u"/check-%1-%2.m3u8"_s.arg(scheme).arg(n);
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(list));
    QByteArray text = "#EXTM3U\n";
    for (qint64 i = 0; i < n; ++i)
        text += "#EXTINF:-1,Station " + QByteArray::number(i) + '\n' + scheme.toLatin1() +
                "://127.0.0.1:" + QByteArray::number(port) + "/s" + QByteArray::number(i) + '\n';
    file.write(text);
    return list;
}

// The check of a list in this process, trusting the bench's own certificate, as tunerix --check
// runs it (https needs the trust, which the command line gives no server).
int checkOperation(const QString& list)
{
    QFile certificate(QStringLiteral(TUNERIX_BENCH_DATA "/ec.pem"));
    if (!certificate.open(QIODevice::ReadOnly))
        return 1;
    CheckSettings settings;
    settings.trusted = QSslCertificate::fromData(certificate.readAll());
    Report report;
    const Stations stations = ReadM3uPlaylist(list, report);
    const QList<CheckResult> results = checkStations(stations, settings);
    std::printf("%s\n", qPrintable(checkSummary(results)));
    return 0;
}

// tunerix --check of n stations over http, and the same check of n https stations: each wall
// time beside n / 16 x the answer time, and each peak.
void checkRows(const QString& dir, int answerMs, const QList<qint64>& sizes)
{
    // An elliptic-curve key, whose handshakes the server's one thread makes fast enough that
    // the check, not the server, sets the pace.
    StreamServer server(answerMs, QStringLiteral(TUNERIX_BENCH_DATA "/ec.pem"),
                        QStringLiteral(TUNERIX_BENCH_DATA "/ec-key.pem"));
    std::printf("\ntunerix --check against a stream server on 127.0.0.1 that answers in %d ms;\n"
                "16 jobs, so at best stations / 16 x %d ms; best of three. https: the same check\n"
                "in a process of the bench's that trusts the server's certificate.\n\n",
                answerMs, answerMs);
    std::printf("%-24s %9s %9s %9s %7s %9s %11s %9s\n", "operation", "stations", "time ms",
                "ideal ms", "x ideal", "peak MB", "requests", "all ok");
    const QString self = QCoreApplication::applicationFilePath();
    for (const QString& scheme : {u"http"_s, u"https"_s}) {
        for (const qint64 n : sizes) {
            const bool https = scheme == u"https"_s;
            const QString list =
                checkList(dir, scheme, https ? server.tlsPort() : server.port(), n);
            ProcessRun best{1e9, 0};
            const long long before = server.requests();
            bool allOk = true;
            for (int run = 0; run < 3; ++run) {
                QByteArray summary;
                const ProcessRun r =
                    https ? runProcess({self, u"--check-op"_s, list}, {}, &summary)
                          : runProcess({QStringLiteral(TUNERIX_CLI), u"--check"_s, list});
                if (https)
                    allOk = allOk && summary.contains(QByteArray::number(n) + " ok");
                best.seconds = qMin(best.seconds, r.seconds);
                best.peakBytes = qMax(best.peakBytes, r.peakBytes);
            }
            const double ideal = double(n) / 16 * answerMs / 1e3;
            std::printf("%-24s %9lld %9.1f %9.1f %7.2f %9.1f %11lld %9s\n",
                        https ? "check https" : "check http", static_cast<long long>(n),
                        best.seconds * 1e3, ideal * 1e3, best.seconds / ideal,
                        double(best.peakBytes) / 1e6, (server.requests() - before) / 3,
                        https ? (allOk ? "yes" : "NO") : "");
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == u"--op")
        return runOperation(args[2], args[3].toLongLong(), args[4]);
    if (args.size() == 3 && args[1] == u"--check-op")
        return checkOperation(args[2]);

    QList<qint64> sizes{10000, 100000, 1000000};
    QString base;
    bool checkOnly = false, wholeOnly = false, sizesGiven = false;
    int answerMs = 20;
    for (int i = 1; i < args.size(); ++i) {
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == u"--check") {
            checkOnly = true;
        } else if (args[i] == u"--whole") {
            wholeOnly = true;
        } else if (args[i] == u"--answer-ms") {
            answerMs = value.toInt();
            ++i;
        } else if (args[i] == u"--sizes") {
            sizes.clear();
            sizesGiven = true;
            for (const QString& s : value.split(u','))
                sizes.append(s.toLongLong());
            ++i;
        } else if (args[i] == u"--dir") {
            base = value;
            ++i;
        }
    }
    QTemporaryDir temp(base.isEmpty() ? QDir::tempPath() + u"/tunerix-bench-XXXXXX"_s
                                      : base + u"/tunerix-bench-XXXXXX"_s);
    const QString dir = temp.path();
    const QString self = QCoreApplication::applicationFilePath();
    const QList<qint64> checkSizes{1000, 10000};
    if (checkOnly) {
        checkRows(dir, answerMs, sizesGiven ? sizes : checkSizes);
        return 0;
    }

    if (wholeOnly) {
        std::map<QString, std::map<qint64, double>> times;
        wholeRows(self, dir, sizes, times);
        return g_overTheBound == 0 ? 0 : 1;
    }

    std::printf("Times are the best of three runs, each in a fresh process; peak is its largest\n"
                "resident size, x file that over the larger file of the operation. The copy moves\n"
                "the source's bytes into a file of the target's size through a 1 MiB buffer;\n"
                "flushed, it also syncs and renames as our writers do.\n\n");
    std::printf("%-24s %9s %9s %11s %7s %9s %7s %9s %7s\n", "operation", "stations", "time ms",
                "stations/s", "ms/MB", "copy ms", "x copy", "peak MB", "x file");
    std::map<QString, std::map<qint64, double>> times;
    auto row = [](const QString& op, qint64 n, const Measure& m, const Measure* copy) {
        std::printf("%-24s %9lld %9.1f %11.0f %7.2f %9s %7s %9.1f %7.2f\n", qPrintable(op),
                    static_cast<long long>(n), m.seconds * 1e3, double(n) / m.seconds,
                    m.seconds * 1e3 / (double(m.fileBytes) / 1e6),
                    copy ? qPrintable(QString::number(copy->seconds * 1e3, 'f', 1)) : "",
                    copy ? qPrintable(QString::number(m.seconds / copy->seconds, 'f', 2)) : "",
                    double(m.peakBytes) / 1e6, double(m.peakBytes) / double(m.fileBytes));
    };
    for (const qint64 n : sizes) {
        measure(self, u"generate"_s, n, dir, 1);
        std::map<QString, Measure> pls;
        for (const QString& op : {u"read-radio-txt"_s, u"write-favorites"_s, u"read-favorites"_s,
                                  u"write-pls"_s, u"read-pls"_s}) {
            const Measure m = measure(self, op, n, dir);
            times[op][n] = m.seconds;
            pls[op] = m;
            row(op, n, m, nullptr);
        }
        // Today's playlists, beside the PLS reader and writer ("copy" then means PLS).
        for (const QString& format : {u"m3u8"_s, u"xspf"_s, u"json"_s, u"mpcpl"_s, u"asx"_s}) {
            for (const QString& direction : {u"write-"_s, u"read-"_s}) {
                const QString op = direction + format;
                const Measure m = measure(self, op, n, dir);
                times[op][n] = m.seconds;
                row(op + u" (vs pls)"_s, n, m, &pls[direction + u"pls"_s]);
            }
        }
        // The players' own stores, their readers beside the M3U reader (the XML ones beside the
        // XSPF reader's), their writers beside the PLS writer.
        const Measure m3u = measure(self, u"read-m3u8"_s, n, dir);
        const Measure xspf = measure(self, u"read-xspf"_s, n, dir);
        for (const auto& [extension, io] : storeKinds()) {
            const QString op = u"read-"_s + extension;
            const Measure m = measure(self, op, n, dir);
            times[op][n] = m.seconds;
            row(op + (isXmlStore(extension) ? u" (vs xspf)"_s : u" (vs m3u)"_s), n, m,
                isXmlStore(extension) ? &xspf : &m3u);
            if (io.second) {
                const Measure w = measure(self, u"write-"_s + extension, n, dir);
                times[u"write-"_s + extension][n] = w.seconds;
                row(u"write-"_s + extension + u" (vs pls)"_s, n, w, &pls[u"write-pls"_s]);
            }
        }
        // The conversions, beside a copy of the same bytes into a file of the target's size.
        for (const QString& target : {u"favorites"_s, u"pls"_s}) {
            const QString op = u"radio-txt-to-"_s + target;
            const Measure copy = measure(self, u"copy-"_s + target, n, dir);
            const Measure flushed = measure(self, u"copy-"_s + target + u"-flushed"_s, n, dir);
            const Measure m = measure(self, op, n, dir);
            times[op][n] = m.seconds;
            row(op, n, m, &copy);
            row(u"  against flushed copy"_s, n, m, &flushed);
        }
        std::printf("%-24s %9lld %9.1f\n", "cp of the source file", static_cast<long long>(n),
                    cpSeconds(radioTxt(dir, n), dir) * 1e3);
        const Measure shell = measure(self, u"sqlite3-shell"_s, n, dir);
        const Measure database = measure(self, u"read-database"_s, n, dir);
        times[u"read-database"_s][n] = database.seconds;
        std::printf("%-24s %9s %9s %11s %7s %9s %7s\n", "", "", "", "", "", "shell ms", "x shell");
        row(u"read-database"_s, n, database, &shell);
        std::fflush(stdout);
    }
    wholeRows(self, dir, sizes, times, false);
    const Measure huge = measure(self, u"read-pls-huge-count"_s, sizes.first(), dir);
    std::printf("\nnumberofentries=2147483647 with three entries: %.1f ms, peak %.1f MB\n",
                huge.seconds * 1e3, double(huge.peakBytes) / 1e6);
    std::printf("\nmemory: %s (peak <= %.0f x the larger file + %.0f MB)\n",
                g_overTheBound == 0 ? "every conversion within its bound" : "OVER THE BOUND",
                kPeakBound, kPeakAllowance / 1e6);
    checkRows(dir, answerMs, checkSizes);
    std::printf("\nscaling (time at 10x the stations / time):\n");
    for (const auto& [op, byN] : times) {
        std::printf("  %-28s", qPrintable(op));
        for (auto it = byN.begin(); std::next(it) != byN.end(); ++it)
            std::printf(" %lld->%lld: %.1fx", static_cast<long long>(it->first),
                        static_cast<long long>(std::next(it)->first),
                        std::next(it)->second / it->second);
        std::printf("\n");
    }
    return g_overTheBound == 0 ? 0 : 1;
}
