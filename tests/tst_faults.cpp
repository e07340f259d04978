// Every writer, made to fail at each step: the exact message, exit status 1 from the CLI, the
// error box in the window with the path and the system's reason below its text, the previous target
// byte for byte unchanged, no temporary file left, the source unchanged.
#include "TestSupport.h"

#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

class FakePrompts : public Prompts {
public:
    std::optional<QString> chooseFile(QWidget*, const QString&) override { return answer; }
    void message(QWidget*, const QString&, const UserMessage& message) override
    {
        messages.append(message.text);
    }
    void error(QWidget*, const QString&, const QString& text) override { errors.append(text); }
    bool ask(QWidget*, const QString&, const QString&) override { return true; }
    void openUrl(QWidget*, const QUrl&) override {}
    QString answer;
    QStringList messages, errors;
};

enum class Fault { MissingDirectory, PathThroughFile, DiskFull, ReadOnlyTarget, TargetIsDirectory };

// Bytes: past the first MiB a writer hands on, far less than the disk-full target below needs, so
// that the failure comes on the thread that writes behind the writer.
constexpr rlim_t kFileSizeLimit = 1536 * 1024;

// Makes every file this process (or a child started with it) writes stop at kFileSizeLimit,
// with the write failing instead of the signal ending the process.
void limitFileSize()
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kFileSizeLimit;
    setrlimit(RLIMIT_FSIZE, &limit);
}

void unlimitFileSize()
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void writerFailures_data();
    void writerFailures();

private:
    struct Scene {
        std::unique_ptr<QTemporaryDir> dir;
        QString source, targetDir, target;
        QByteArray sourceBytes, previous;
        QStringList before; // every entry of the temporary directory tree
    };
    static Scene stage(Fault fault, const QString& fileName);
    static QStringList tree(const QString& dir);
    static void verifyNothingChanged(const Scene& scene);
};

QStringList TestFaults::tree(const QString& dir)
{
    QStringList all;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(it.next().mid(dir.size()));
    all.sort();
    return all;
}

TestFaults::Scene TestFaults::stage(Fault fault, const QString& fileName)
{
    Scene s;
    s.dir = std::make_unique<QTemporaryDir>();
    const QString root = s.dir->path();
    s.source = root + u"/radio.txt"_s;
    for (int i = 1; i <= (fault == Fault::DiskFull ? 60000 : 40); ++i)
        s.sourceBytes += "Station " + QByteArray::number(i) + ";http://stream" +
                         QByteArray::number(i) + ".example/live\r\n";
    writeBytes(s.source, s.sourceBytes);
    s.targetDir = root + u"/program"_s;
    s.previous = "[playlist]\r\nnumberofentries=0\r\n; the previous target\r\n";
    switch (fault) {
    case Fault::MissingDirectory:
        s.targetDir = root + u"/missing"_s;
        break;
    case Fault::PathThroughFile:
        s.targetDir = root + u"/plain"_s;
        writeBytes(s.targetDir, "a regular file");
        break;
    case Fault::DiskFull:
        QDir(root).mkdir(u"program"_s);
        writeBytes(s.targetDir + u'/' + fileName, s.previous);
        break;
    case Fault::ReadOnlyTarget:
        QDir(root).mkdir(u"program"_s);
        writeBytes(s.targetDir + u'/' + fileName, s.previous);
        QFile::setPermissions(s.targetDir + u'/' + fileName, QFileDevice::ReadOwner |
                                                                 QFileDevice::ReadGroup |
                                                                 QFileDevice::ReadOther);
        break;
    case Fault::TargetIsDirectory:
        QDir(root).mkpath(u"program/"_s + fileName);
        break;
    }
    s.target = s.targetDir + u'/' + fileName;
    s.before = tree(root);
    return s;
}

void TestFaults::verifyNothingChanged(const Scene& s)
{
    QCOMPARE(tree(s.dir->path()), s.before); // no temporary file, nothing new
    QCOMPARE(readBytes(s.source), s.sourceBytes);
    if (QFileInfo(s.target).isFile())
        QCOMPARE(readBytes(s.target), s.previous);
}

void TestFaults::writerFailures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("kind"); // tunerix --to
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message"); // %1: the target's full path
    QTest::addColumn<QString>("reason");  // the system's, which only the command line adds
    const QString profileFailure = u"In %1 kann nicht geschrieben werden"_s;
    const struct {
        const char* name;
        Fault fault;
        QString ioMessage;
        QString reason;
    } faults[] = {
        {"missing directory", Fault::MissingDirectory, u"Ungültiger Dateiname"_s,
         u"No such file or directory"_s},
        {"path through a file", Fault::PathThroughFile, u"Ungültiger Dateiname"_s,
         u"Not a directory"_s},
        {"disk full", Fault::DiskFull, u"Zu wenig Speicherplatz"_s, u"File too large"_s},
        {"read-only target", Fault::ReadOnlyTarget, u"Dateizugriff verweigert"_s,
         u"Permission denied"_s},
        {"target is a directory", Fault::TargetIsDirectory, u"Dateizugriff verweigert"_s,
         u"Is a directory"_s},
    };
    for (const auto& f : faults) {
        // The profile layer finds a directory unreadable before it writes: no system reason.
        const QString profileReason = f.fault == Fault::TargetIsDirectory ? QString() : f.reason;
        QTest::addRow("favorites, %s", f.name)
            << f.fault << u"kavelo"_s << u"favorites.cfg"_s << profileFailure << profileReason;
        QTest::addRow("mpc-be, %s", f.name)
            << f.fault << u"mpc-be"_s << u"favorites.mpc_lst"_s << profileFailure << profileReason;
        QTest::addRow("pls, %s", f.name)
            << f.fault << u"pls"_s << u"radio.pls"_s << f.ioMessage << f.reason;
        QTest::addRow("m3u, %s", f.name)
            << f.fault << u"m3u"_s << u"radio.m3u8"_s << f.ioMessage << f.reason;
        QTest::addRow("xspf, %s", f.name)
            << f.fault << u"xspf"_s << u"radio.xspf"_s << f.ioMessage << f.reason;
        QTest::addRow("json, %s", f.name)
            << f.fault << u"json"_s << u"radio.json"_s << f.ioMessage << f.reason;
        QTest::addRow("mpcpl, %s", f.name)
            << f.fault << u"mpcpl"_s << u"radio.mpcpl"_s << f.ioMessage << f.reason;
        QTest::addRow("asx, %s", f.name)
            << f.fault << u"asx"_s << u"radio.asx"_s << f.ioMessage << f.reason;
    }
}

void TestFaults::writerFailures()
{
    QFETCH(Fault, fault);
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    const TargetFormat* format = findTargetFormat(kind);
    QVERIFY(format);

    // The command line: the program's name, the target's path unless the message names it, the
    // message with the error box's full stop and the system's reason, on stderr; exit status 1.
    {
        const Scene s = stage(fault, fileName);
        QProcess cli;
        if (fault == Fault::DiskFull)
            cli.setChildProcessModifier(limitFileSize);
        const QStringList output = {u"--output-dir"_s, s.targetDir};
        cli.start(QStringLiteral(TUNERIX_CLI),
                  QStringList{u"--from"_s, u"radio-txt"_s, u"--to"_s, kind} + output +
                      QStringList{s.source});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        if (fault == Fault::MissingDirectory) {
            // The command line makes --output-dir's folder, as mkdir -p does (the window never
            // writes into a folder that is not there).
            QCOMPARE(cli.exitCode(), 0);
            QVERIFY(QFile::exists(s.target));
            return;
        }
        QCOMPARE(cli.exitCode(), 1);
        const bool named = message.contains(u"%1"_s);
        const QString line = u"tunerix: "_s + (named ? QString() : s.target + u": "_s) +
                             withFullStop(named ? message.arg(s.target) : message) +
                             (reason.isEmpty() ? QString() : u" ("_s + reason + u')') + u'\n';
        QCOMPARE(QString::fromUtf8(cli.readAllStandardError()), line);
        QVERIFY(cli.readAllStandardOutput().isEmpty());
        verifyNothingChanged(s);
    }

    // The window: the error box, and Convert still enabled. Its program directory always
    // exists; one it may not write in sends the target beside the source (tst_window).
    if (format->kind != kCommandLineOnly && fault != Fault::MissingDirectory &&
        fault != Fault::PathThroughFile) {
        const Scene s = stage(fault, fileName);
        FakePrompts prompts;
        prompts.answer = s.source;
        TForm1 form(prompts, u"Tunerix_convert"_s, s.targetDir);
        form.show();
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        form.ComboBox2->setCurrentIndex(format->kind);
        if (fault == Fault::DiskFull)
            limitFileSize();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        unlimitFileSize();
        // Below the text: the path (unless the text names it) and the system's reason.
        const bool named = message.contains(u"%1"_s);
        QString text = withFullStop(named ? message.arg(s.target) : message);
        if (!reason.isEmpty())
            text += u'\n' + (named ? QString() : s.target + u": "_s) + reason;
        QCOMPARE(prompts.errors, QStringList{text});
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(form.Button1->isEnabled());
        verifyNothingChanged(s);
    }
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
