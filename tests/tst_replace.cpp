// How tunerix puts its target in place, as a user meets it: files that are no regular files,
// signals, owners and modes, file names as bytes and at the system's limits, and a source cut
// short while it is mapped.
#include "TestSupport.h"

#include "core/ConversionError.h"
#include "formats/M3uPlaylist.h"

#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    // The exit code, or -1 if the process was ended by a signal, so a crash cannot pass for an
    // ordinary failure.
    int status;
    // Kept as bytes, because file names in it need not be UTF-8.
    QByteArray out;
    QString err;
};

// tunerix through the shell, so that arguments may be any bytes ($'...' is not POSIX sh: printf).
Run shell(const QString& script, const QString& workingDirectory,
          const std::function<void()>& inChild = {},
          const QString& program = QStringLiteral(TUNERIX_CLI))
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    // The modifier runs in the forked child just before the shell is started, so it can change
    // signals or the user without touching the test process. It has to keep to simple system
    // calls.
    if (inChild)
        process.setChildProcessModifier(inChild);
    // The argument after the script becomes the shell's $0, which is how the scripts call the
    // program without quoting its path. With exec the program takes the shell's place, and the
    // status and any signal reported are its own.
    process.start(u"/bin/sh"_s, {u"-c"_s, script, program});
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

// Stations are numbered from 1, in radio.txt's form with CR LF; the count sets how large the
// source gets.
QByteArray stationLines(int count)
{
    QByteArray list;
    for (int i = 1; i <= count; ++i)
        list += "Station " + QByteArray::number(i) + ";http://stream" + QByteArray::number(i) +
                ".example/live\r\n";
    return list;
}

// What stationLines(2), the radio.txt that init writes, must become as M3U; many tests compare
// their target with it.
const QByteArray kM3u = "#EXTM3U\n#EXTINF:-1,Station 1\nhttp://stream1.example/live\n"
                        "#EXTINF:-1,Station 2\nhttp://stream2.example/live\n";

} // namespace

// Most tests start the built program as a process and look at what it leaves in the folder; the
// last one calls the reader and writer directly, as it has to change the source between the two.
class TestReplace : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so every one starts with a
    // fresh folder that holds only a radio.txt of two stations.
    void init();
    void fifoWrittenInPlace();
    void deviceWrittenInPlace();
    void standardOutputAppends();
    void signalsLeaveNoTemporary_data();
    void signalsLeaveNoTemporary();
    void standardInputLeavesNoTemporary_data();
    void standardInputLeavesNoTemporary();
    void standardInputCopy();
    void fileSizeLimitIsAFullDisk();
    void ownerModeAndAttributesKept();
    void ownerThatCannotBeKeptIsSaid();
    void namesThatAreNoUtf8();
    void namesAtTheSystemsLimits();
    void symbolicLinkStays();
    void fatTakesNoMode();
    void sourceCutShortWhileMapped();

private:
    // Replaced by init; giving up the old folder object also removes the folder with all that a
    // test left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestReplace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->path();
    writeBytes(m_dir->filePath(u"radio.txt"_s), stationLines(2));
}

void TestReplace::fifoWrittenInPlace()
{
    const QString fifo = m_dir->filePath(u"pipe.m3u8"_s);
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QProcess reader;
    // Opening a FIFO for writing blocks until someone opens it for reading, so cat has to be there
    // before the program runs.
    reader.start(u"cat"_s, {fifo});
    QVERIFY(reader.waitForStarted());
    const Run run = shell(u"exec \"$0\" --to m3u --output pipe.m3u8 radio.txt"_s, m_path);
    // cat ends once the writer closes the pipe, so its end also shows that the program let go of
    // it.
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(run.status, 0);
    QCOMPARE(reader.readAllStandardOutput(), kM3u);
    struct stat st;
    // The FIFO itself must still be there. A program that renamed a finished temporary over it
    // would leave a regular file, and cat would have received nothing.
    QCOMPARE(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    // Nothing else in the folder means no temporary was left beside the pipe.
    QCOMPARE(entries(m_path), (QStringList{u"pipe.m3u8"_s, u"radio.txt"_s}));
}

void TestReplace::deviceWrittenInPlace()
{
    // A null device of our own, so that a fault cannot take the machine's /dev/null.
    const QByteArray device = QFile::encodeName(m_dir->filePath(u"null"_s));
    // Making a device node takes privileges, so without them the test is skipped and not failed.
    if (mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("cannot make a device node here (not root?)");
    const Run run = shell(u"exec \"$0\" --to pls --output null radio.txt"_s, m_path);
    QCOMPARE(run.status, 0);
    struct stat st;
    QCOMPARE(lstat(device.constData(), &st), 0);
    // Still a character device, so the output went into it and did not take its place.
    QVERIFY(S_ISCHR(st.st_mode));
    QCOMPARE(entries(m_path), (QStringList{u"null"_s, u"radio.txt"_s}));
}

void TestReplace::standardOutputAppends()
{
    const QString log = m_dir->filePath(u"log.txt"_s);
    writeBytes(log, "earlier line\n");
    QProcess process;
    process.setWorkingDirectory(m_path);
    // The log is opened for appending, as the shell does with two angle brackets. Replacing or
    // truncating what /dev/stdout leads to would lose the earlier line.
    process.setStandardOutputFile(log, QIODevice::Append);
    process.start(QStringLiteral(TUNERIX_CLI),
                  {u"--to"_s, u"m3u"_s, u"--output"_s, u"/dev/stdout"_s, u"radio.txt"_s});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    // The success line is no part of the playlist: it goes beside the warnings.
    QCOMPARE(readBytes(log), "earlier line\n" + kM3u);
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).startsWith(u"Wrote 2 stations"_s));
    // The log must still be a plain file under its own name, not something put in its place.
    QVERIFY(QFileInfo(log).isFile() && !QFileInfo(log).isSymLink());
}

void TestReplace::signalsLeaveNoTemporary_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestReplace::signalsLeaveNoTemporary()
{
    QFETCH(int, signal);
    // Long enough to be caught while its temporary is being written.
    writeBytes(m_dir->filePath(u"big.txt"_s), stationLines(600000));
    const QByteArray previous = "#EXTM3U\n# the previous target\n";
    // An older target lies ready, so the test sees both that the temporary goes and that the old
    // content survives an interrupted run.
    writeBytes(m_dir->filePath(u"radio.m3u8"_s), previous);
    QProcess process;
    process.setWorkingDirectory(m_path);
    process.start(QStringLiteral(TUNERIX_CLI), {u"--to"_s, u"m3u"_s, u"big.txt"_s});
    QVERIFY(process.waitForStarted());
    bool caught = false;
    while (process.state() == QProcess::Running && !caught) {
        // The dot at the end of the prefix matters: the old target radio.m3u8 lacks it, so only a
        // temporary named after the target matches.
        for (const QString& name : entries(m_path))
            caught = caught || name.startsWith(u"radio.m3u8."_s);
        if (!caught)
            usleep(200);
    }
    // The signal is sent only once the temporary has been seen, since an earlier one would prove
    // nothing about its removal.
    if (caught)
        ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(60000));
    // With no temporary seen, the signal was not sent and there is nothing to judge, so the run
    // counts as skipped and not as passed.
    if (!caught)
        QSKIP("the conversion ended before its temporary file was seen");
    // QProcess reports an end by signal as CrashExit and a call of exit as a normal end, so
    // cleaning up must still let the signal end the process.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal, as before
    QCOMPARE(entries(m_path), (QStringList{u"big.txt"_s, u"radio.m3u8"_s, u"radio.txt"_s}));
    QCOMPARE(readBytes(m_dir->filePath(u"radio.m3u8"_s)), previous);
}

// SIGKILL cannot be caught, so no clean-up code can run in that row.
void TestReplace::standardInputLeavesNoTemporary_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGQUIT") << SIGQUIT;
    QTest::newRow("SIGKILL") << SIGKILL;
}

void TestReplace::standardInputLeavesNoTemporary()
{
    // Standard input waits in a file that no folder names, so no end of the process, not even
    // one no handler sees, leaves it behind.
    QFETCH(int, signal);
    // A temporary folder of the test's own, so that files of other programs cannot blur the check
    // at the end.
    const QString tmp = m_dir->filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(tmp));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, tmp);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_path);
    process.start(QStringLiteral(TUNERIX_CLI), {u"-t"_s, u"m3u"_s, u"-o"_s, u"-"_s, u"-"_s});
    QVERIFY(process.waitForStarted());
    // This is 1.2 million bytes, and the channel is left open afterwards: the program goes on
    // waiting for more input and is still alive when the signal comes.
    process.write(QByteArray("A;http://a\r\n").repeated(100000));
    QVERIFY(process.waitForBytesWritten(30000));
    QTest::qWait(300); // copying what came
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // An empty folder after each of the three signals shows that the copy had no name there.
    QCOMPARE(entries(tmp), QStringList());
}

// A pipe cut short downstream ends the program with its copy of standard input gone too; a
// temporary folder that takes no copy is said with its name and the system's reason.
void TestReplace::standardInputCopy()
{
    const QString tmp = m_dir->filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(tmp));
    // At 22 bytes of M3U for each station the output comes to about 4.4 million bytes, far more
    // than a pipe holds, so the program is still writing when head leaves after its 100 bytes.
    writeBytes(m_dir->filePath(u"big.txt"_s), QByteArray("A;http://a\r\n").repeated(200000));
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, tmp);
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(m_path);
    shell.start(u"sh"_s,
                {u"-c"_s, u"cat big.txt | '%1' -t m3u -o - - | head -c 100 >/dev/null"_s.arg(
                              QStringLiteral(TUNERIX_CLI))});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(entries(tmp), QStringList());

    // The process object took a copy of the environment earlier, so the changed one has to be set
    // again before the second start.
    environment.insert(u"TMPDIR"_s, m_dir->filePath(u"no such folder"_s));
    shell.setProcessEnvironment(environment);
    shell.start(u"sh"_s, {u"-c"_s, u"echo 'A;http://a' | '%1' -t m3u -o - -"_s.arg(
                                       QStringLiteral(TUNERIX_CLI))});
    QVERIFY(shell.waitForFinished(60000));
    // The status of a pipeline is that of its last command, here the program and not echo.
    QCOMPARE(shell.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()),
             u"tunerix: standard input cannot be kept in %1 (No such file or directory)\n"_s.arg(
                 m_dir->filePath(u"no such folder"_s)));
}

void TestReplace::fileSizeLimitIsAFullDisk()
{
    const QByteArray previous = "[playlist]\r\nnumberofentries=0\r\n";
    writeBytes(m_dir->filePath(u"radio.pls"_s), previous);
    // A hundred stations make several thousand bytes of PLS, well past the single block that
    // ulimit -f 1 allows, whether the shell counts blocks of 512 or 1024 bytes.
    writeBytes(m_dir->filePath(u"radio.txt"_s), stationLines(100));
    // SIGXFSZ as the shell leaves it (its default action ends the process).
    const Run run = shell(u"ulimit -f 1; exec \"$0\" --to pls radio.txt"_s, m_path,
                          [] { std::signal(SIGXFSZ, SIG_DFL); });
    // Were the signal to end the program, status would be -1. A 1 shows that the write failed with
    // an error the program could report, and the old target and the folder are then checked to be
    // as before.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"Zu wenig Speicherplatz. (File too large)"_s), qPrintable(run.err));
    QCOMPARE(entries(m_path), (QStringList{u"radio.pls"_s, u"radio.txt"_s}));
    QCOMPARE(readBytes(m_dir->filePath(u"radio.pls"_s)), previous);
}

void TestReplace::ownerModeAndAttributesKept()
{
    if (geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const QByteArray target = QFile::encodeName(m_dir->filePath(u"radio.m3u8"_s));
    writeBytes(QString::fromLocal8Bit(target), "#EXTM3U\n");
    // User and group are different numbers, so a mix-up of the two would show; as root the test
    // needs no accounts for them.
    QCOMPARE(chown(target.constData(), 4321, 4322), 0);
    QCOMPARE(chmod(target.constData(), 0640), 0);
    // Not every file system takes user attributes. The result is kept, so that owner and mode are
    // still checked before the test gives up on the rest.
    const bool attributes = setxattr(target.constData(), "user.tunerix", "kept", 4, 0) == 0;
    const Run run = shell(u"exec \"$0\" --to m3u radio.txt"_s, m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
    QCOMPARE(readBytes(QString::fromLocal8Bit(target)), kM3u);
    struct stat st;
    QCOMPARE(stat(target.constData(), &st), 0);
    QCOMPARE(st.st_uid, uid_t(4321));
    QCOMPARE(st.st_gid, gid_t(4322));
    // The mask drops the file type and leaves the permission bits along with setuid, setgid and
    // sticky.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    if (!attributes)
        QSKIP("the file system here keeps no user attributes");
    // The attribute is stored without a terminator; the zeros in the buffer end the string after
    // its four bytes.
    char value[16] = {};
    QCOMPARE(getxattr(target.constData(), "user.tunerix", value, sizeof value), ssize_t(4));
    QCOMPARE(QByteArray(value), QByteArray("kept"));

    // An ACL entry for another user, set and read by the system's own tools.
    const QString setfacl = QStandardPaths::findExecutable(u"setfacl"_s);
    const QString getfacl = QStandardPaths::findExecutable(u"getfacl"_s);
    if (setfacl.isEmpty() || getfacl.isEmpty())
        QSKIP("needs setfacl and getfacl (the acl package)");
    const QString path = QString::fromLocal8Bit(target);
    if (QProcess::execute(setfacl, {u"-m"_s, u"u:4323:rw"_s, path}) != 0)
        QSKIP("the file system here keeps no ACL");
    // A second conversion over the same target, which now carries the ACL entry; the entry must be
    // found on the file that replaced it.
    QCOMPARE(shell(u"exec \"$0\" --to m3u radio.txt"_s, m_path).status, 0);
    QProcess acl;
    acl.start(getfacl, {u"-c"_s, path});
    QVERIFY(acl.waitForFinished(10000));
    QVERIFY(acl.readAllStandardOutput().contains("user:4323:rw-"));
}

void TestReplace::ownerThatCannotBeKeptIsSaid()
{
    if (geteuid() != 0)
        QSKIP("needs root to act as two other users");
    // User 4321 of group 4320 replaces the group-writable file of user 4322.
    QCOMPARE(chmod(QFile::encodeName(m_path).constData(), 0777), 0);
    // The build tree may be closed to other users; a copy here is not.
    const QString program = m_dir->filePath(u"tunerix"_s);
    QVERIFY(QFile::copy(QStringLiteral(TUNERIX_CLI), program));
    QCOMPARE(chmod(QFile::encodeName(program).constData(), 0755), 0);
    const QByteArray target = QFile::encodeName(m_dir->filePath(u"radio.m3u8"_s));
    writeBytes(QString::fromLocal8Bit(target), "#EXTM3U\n");
    QCOMPARE(chown(target.constData(), 4322, 4320), 0);
    QCOMPARE(chmod(target.constData(), 0664), 0);
    const Run run = shell(
        u"exec \"$0\" --to m3u radio.txt"_s, m_path,
        [] {
            if (setgroups(0, nullptr) != 0 || setgid(4320) != 0 || setuid(4321) != 0)
                _exit(99);
        },
        program);
    // Losing the owner is worth a warning but no failure: the playlist is written and the status
    // stays 0.
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, u"tunerix: warning: radio.m3u8 now belongs to 4321: its owner 4322 could not "
                      u"be kept\n"_s);
    struct stat st;
    QCOMPARE(stat(target.constData(), &st), 0);
    // Only the owner changes. Group 4320 and mode 0664 could be kept by this user, and so they
    // must be.
    QCOMPARE(st.st_uid, uid_t(4321));
    QCOMPARE(st.st_gid, gid_t(4320));
    QCOMPARE(st.st_mode & 07777, mode_t(0664));
    QCOMPARE(readBytes(QString::fromLocal8Bit(target)), kM3u);
}

void TestReplace::namesThatAreNoUtf8()
{
    // A source, a directory and a target whose names hold the Latin-1 byte of "é".
    const Run run = shell(u"name=$(printf 'caf\\351'); cp radio.txt \"$name.txt\"; "
                          "mkdir \"$name\"; "
                          "\"$0\" --to pls --output \"$name.pls\" \"$name.txt\" && "
                          "\"$0\" --to m3u --output-dir \"$name\" \"$name.txt\" && "
                          "exec \"$0\" --to m3u \"$name/gone.txt\""_s,
                          m_path);
    // The 1 alone could come from any of the three runs; the message about gone.txt proves that
    // the last was reached. In messages the byte is written out as an escape.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"caf\\xe9/gone.txt: no such file"_s), qPrintable(run.err));
    QVERIFY2(run.out.contains("Wrote 2 stations to " + QFile::encodeName(m_path) +
                              "/caf\\xe9.pls (read as radio-txt)"),
             run.out.constData());
    const QByteArray dir = QFile::encodeName(m_path);
    // The names are tested with access and raw bytes, because a QString would be encoded as UTF-8
    // and lead to another name.
    QCOMPARE(access((dir + "/caf\xe9.pls").constData(), F_OK), 0);
    QCOMPARE(access((dir + "/caf\xe9/radio.m3u8").constData(), F_OK), 0);
}

void TestReplace::namesAtTheSystemsLimits()
{
    // A name of NAME_MAX bytes: its temporary may not be longer.
    const QString longest(255, u'n');
    Run run = shell(u"exec \"$0\" --to m3u --output %1 radio.txt"_s.arg(longest), m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(readBytes(m_dir->filePath(longest)), kM3u);
    // A path a few bytes short of PATH_MAX.
    QString deep = m_path;
    // Each round adds 201 characters until the path has at least 3836, so it ends with 3836 to
    // 4035 or 4036.
    while (deep.size() < 4096 - 260)
        deep += u'/' + QString(200, u'd');
    QVERIFY(QDir().mkpath(deep));
    // Folder, slash and name come to 4092 bytes, and with the terminating NUL that leaves 3 of the
    // 4096. The name itself gets between 55 and 255 characters, which stays within NAME_MAX.
    const QString name = QString(4096 - 1 - 3 - deep.size() - 1, u'p');
    run = shell(u"exec \"$0\" --to m3u --output %1 radio.txt"_s.arg(deep + u'/' + name), m_path);
    QCOMPARE(run.status, 0);
    QCOMPARE(readBytes(deep + u'/' + name), kM3u);
    // The target alone is in the folder, so whatever served as temporary there is gone.
    QCOMPARE(entries(deep), QStringList{name});
}

void TestReplace::symbolicLinkStays()
{
    QVERIFY(QDir(m_path).mkpath(u"out"_s) && QDir(m_path).mkpath(u"real"_s));
    writeBytes(m_dir->filePath(u"real/radio.m3u8"_s), "#EXTM3U\n");
    // A relative link is resolved from the folder that holds it, so this one leads from out to the
    // file in real.
    QVERIFY(QFile::link(u"../real/radio.m3u8"_s, m_dir->filePath(u"out/radio.m3u8"_s)));
    const Run run = shell(u"exec \"$0\" --to m3u --output-dir out radio.txt"_s, m_path);
    QCOMPARE(run.status, 0);
    // The link must survive and the file behind it take the new content; renaming onto the link's
    // own name would turn it into a regular file and leave real unchanged.
    QVERIFY(QFileInfo(m_dir->filePath(u"out/radio.m3u8"_s)).isSymLink());
    QCOMPARE(readBytes(m_dir->filePath(u"real/radio.m3u8"_s)), kM3u);
    QCOMPARE(entries(m_dir->filePath(u"real"_s)), QStringList{u"radio.m3u8"_s});
}

void TestReplace::fatTakesNoMode()
{
    // FAT through FUSE, as a USB stick is mounted without root: it can hold no mode.
    const QString fusefat = QStandardPaths::findExecutable(u"fusefat"_s);
    const QString mkfs =
        QStandardPaths::findExecutable(u"mkfs.vfat"_s, {u"/sbin"_s, u"/usr/sbin"_s});
    if (fusefat.isEmpty() || mkfs.isEmpty() || access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("needs fusefat, mkfs.vfat and /dev/fuse");
    const QString image = m_dir->filePath(u"fat.img"_s), mount = m_dir->filePath(u"stick"_s);
    QVERIFY(QDir().mkpath(mount));
    QFile file(image);
    // Growing an empty file gives an image of 4 MiB for mkfs to format.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(4 << 20));
    file.close();
    QCOMPARE(QProcess::execute(mkfs, {image}), 0);
    QProcess mounting;
    mounting.start(fusefat, {u"-o"_s, u"rw+"_s, image, mount});
    if (!mounting.waitForFinished(30000) || mounting.exitCode() != 0)
        QSKIP("fusefat could not mount the image here");
    // The first run creates the target and the second replaces it, as the two can fail for
    // different reasons on a file system without modes.
    const Run first = shell(u"exec \"$0\" --to pls --output-dir stick radio.txt"_s, m_path);
    const Run second = shell(u"exec \"$0\" --to pls --output-dir stick radio.txt"_s, m_path);
    // Everything is read before the unmount and compared after it. A failed check returns from the
    // test at once and would leave the image mounted inside the temporary folder.
    const QByteArray written = readBytes(mount + u"/radio.pls"_s);
    const QStringList names = entries(mount);
    QProcess::execute(u"umount"_s, {mount});
    QCOMPARE(first.status, 0);
    QCOMPARE(second.status, 0); // replacing, too
    // A mode that the file system cannot hold is no cause for a warning.
    QCOMPARE(second.err, QString());
    QVERIFY(written.startsWith("[playlist]\r\nnumberofentries=2\r\n"));
    QCOMPARE(names.join(u","_s), u"radio.pls"_s);
}

void TestReplace::sourceCutShortWhileMapped()
{
    // Called before the list is read: the test does the conversion in its own process, and
    // touching a mapping beyond its file's end raises SIGBUS, which by default would end the whole
    // test program.
    handleSignals();
    const QString source = m_dir->filePath(u"big.m3u8"_s);
    QByteArray bytes = "#EXTM3U\n";
    for (int i = 0; i < 2000; ++i)
        bytes += "#EXTINF:-1,Station " + QByteArray::number(i) + "\nhttp://s" +
                 QByteArray::number(i) + ".example/\n";
    writeBytes(source, bytes);
    const QString target = m_dir->filePath(u"radio.m3u8"_s);
    writeBytes(target, "#EXTM3U\n");
    Report report;
    // The list is read while the file is whole, so the count of 2000 is right and the loss can
    // show only later.
    const Stations stations = ReadM3uPlaylist(source, report);
    QCOMPARE(stations.size(), 2000);
    // Another program empties the file the list still refers to.
    QCOMPARE(truncate(QFile::encodeName(source).constData(), 0), 0);
    (void)stations.url(1999); // reads what the file lost: zeros, not a bus error
    // Zeros in place of station data must not reach the target, so writing has to notice the
    // change and refuse.
    try {
        WriteM3uPlaylist(stations, target, report);
        QFAIL("no error");
    } catch (const ConversionError& error) {
        QCOMPARE(error.message(), source + u" changed while it was read; nothing was written"_s);
    }
    // The old target is intact, and no temporary of the refused write remains.
    QCOMPARE(readBytes(target), QByteArray("#EXTM3U\n"));
    QCOMPARE(entries(m_path), (QStringList{u"big.m3u8"_s, u"radio.m3u8"_s, u"radio.txt"_s}));
}

QTEST_GUILESS_MAIN(TestReplace)
#include "tst_replace.moc"
