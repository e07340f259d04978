/*
 * Builds the converter's main window and runs a conversion from it. A file chosen in the dialog or
 * dropped on the window ends up in setSources(), and Convert pairs those paths with the selected
 * formats, settles the target directory, asks before replacing a file and hands the job to
 * BackgroundWork. Messages that arrive during the work are queued in m_messages and shown once it
 * has ended. Button and link handlers with work to do go through guarded(), which turns exceptions
 * into message boxes. m_conversion exists from FormCreate() until the window closes, so code that
 * can run later tests it for null first.
 */
#include "ui/Unit1.h"

#include "check/StationCheck.h"
#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "core/Progress.h"
#include "platform/FileIo.h"
#include "platform/ProgramDirectory.h"
#include "ui/AppInfo.h"
#include "ui/BackgroundWork.h"
#include "ui/Placement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>

using namespace Qt::StringLiterals;

const QString TForm1::kCaption = u"Tunerix Converter 1.0 "_s + appinfo::kCaptionNotice;

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& text, QRect geometry)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setAutoDefault(true); // Enter presses the button that has the focus, and only that one
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, QPoint at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(at);
    l->adjustSize();
    return l;
}

// The first entry is selected from the start, so a filled list has a valid current index before
// the user touches it.
QComboBox* list(QWidget* parent, const QString& name, const QStringList& entries, QRect geometry)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(entries);
    c->setCurrentIndex(0);
    c->setGeometry(geometry);
    c->setFocusPolicy(Qt::StrongFocus);
    return c;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, QPoint at)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->move(at);
    c->adjustSize();
    c->setFocusPolicy(Qt::StrongFocus);
    return c;
}

// The dropped items, in their order, when every one is a local file that the existence test
// accepts (not a directory); empty otherwise.
QStringList droppedFiles(const QMimeData* data)
{
    // One unsuitable item rejects the whole drop: two playlists and a folder dropped together give
    // an empty list, not the two playlists. Callers therefore need to test only for emptiness.
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (!namesExistingFile(path))
            return {};
        paths.append(path);
    }
    return paths;
}

// The check of every station, as tunerix --drop-dead does it: those that did not answer in time
// are kept. fileName names the list in the completion box's details.
Conversion::Step leavingOutStationsThatNoLongerPlay(const QString& fileName)
{
    // fileName is captured by value because the returned step runs later, when the caller's string
    // may be gone.
    return [fileName](Stations& stations, Report& report) {
        progress::Phase checking(ProgressObserver::Phase::Checking, {}, stations.size());
        CheckSettings settings;
        settings.jobs = jobsAllowed(settings.jobs);
        settings.secondLookMs = kDropDeadSecondLookMs;
        CheckEvents events;
        // Capturing checking by reference is sound because checkStations() is called inside this
        // scope, while the phase object still exists.
        events.progress = [&checking](qsizetype done, qsizetype) { checking.report(done); };
        // Cancellation is polled through this callback, so a long check can end before each
        // station has been asked.
        events.stop = [] { return progress::cancelled(); };
        const QList<CheckResult> results = checkStations(stations, settings, events);
        checking.finished();
        // stations refers to the caller's list, so this assignment is what passes the reduced list
        // back; the report collects the notices that leftOutByTheCheck() later adds up.
        stations = applyCheck(stations, results, true, false, fileName, report);
    };
}

// "12 stations left out: no stream answered; 3 kept that did not answer in time"; empty when the
// check left nothing out and kept nothing it could not ask.
QString leftOutByTheCheck(const Report& report)
{
    qsizetype dead = 0, slow = 0, busy = 0;
    for (const Notice& notice : report.notices()) {
        if (notice.kind == Notice::Kind::NoStreamAnswered)
            dead += notice.count;
        else if (notice.kind == Notice::Kind::SlowKept)
            slow += notice.count;
        else if (notice.kind == Notice::Kind::BusyKept)
            busy += notice.count;
    }
    QStringList parts;
    // The first part also appears when nothing was left out but something was kept, so the text
    // never starts with a bare "kept". With dead = 0 and slow = 3, the count of zero comes first
    // and "3 kept that did not answer in time" follows the semicolon.
    if (dead > 0 || slow + busy > 0)
        parts.append(u"%1 left out: no stream answered"_s.arg(stationCount(dead)));
    if (slow > 0)
        parts.append(u"%1 kept that did not answer in time"_s.arg(slow));
    if (busy > 0)
        parts.append(u"%1 kept whose server was busy"_s.arg(busy));
    return parts.join(u"; "_s);
}

} // namespace

bool FileOpenDialog::execute(QWidget* owner)
{
    // An empty optional means the dialog was cancelled; m_fileName then keeps the earlier path,
    // which is where the next dialog starts.
    const std::optional<QString> chosen = m_prompts.chooseFile(owner, m_fileName);
    if (!chosen)
        return false;
    m_fileName = *chosen;
    return true;
}

// Child widgets get this window as parent, so Qt deletes them with it. FormCreate() must come last
// because it uses LinkLabel1, which has to exist by then.
TForm1::TForm1(Prompts& prompts, const QString& applicationTitle, const QString& programDirectory,
               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FileOpenDialog1(prompts), m_prompts(prompts), m_applicationTitle(applicationTitle),
      m_programDirectory(programDirectory)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(u":/resources/tunerix.png"_s));
    // The controls sit at fixed coordinates with no layout, so this size and their geometries have
    // to be changed together.
    setFixedSize(624, 210);
    if (QFontDatabase::families().contains(u"Segoe UI"_s))
        setFont(QFont(u"Segoe UI"_s, 9));
    setAcceptDrops(true);

    // The window's lists are the kinds with a list index; the others are the command line's.
    QStringList sources, targets;
    // Entries are added in table order, and convert() passes the bare row number to sourceFormat()
    // and targetFormat(). Sorting the lists or inserting rows here would make a row select the
    // wrong format.
    for (const SourceFormat& format : sourceFormats()) {
        if (format.kind != kCommandLineOnly)
            sources.append(format.entry);
    }
    for (const TargetFormat& format : targetFormats()) {
        if (format.kind != kCommandLineOnly)
            targets.append(format.entry);
    }

    Label1 = label(this, u"Label1"_s, u"Source Playlist"_s, {48, 35});
    Label2 = label(this, u"Label2"_s, u"Target Playlist"_s, {424, 35});
    ComboBox1 = list(this, u"ComboBox1"_s, sources, {8, 56, 209, 23});
    ComboBox2 = list(this, u"ComboBox2"_s, targets, {320, 56, 281, 23});
    Button1 = button(this, u"Button1"_s, u"Convert"_s, {240, 112, 75, 25});
    // Convert stays disabled until a file has been chosen or dropped.
    Button1->setEnabled(false);
    Button2 = button(this, u"Button2"_s, u"Open Tunerix"_s, {24, 112, 113, 25});
    Button3 = button(this, u"Button3"_s, u"&Close"_s, {496, 112, 75, 25});
    LinkLabel1 = new LinkLabel(this);
    LinkLabel1->setObjectName(u"LinkLabel1"_s);
    LinkLabel1->setGeometry(200, 160, 119, 19);
    CheckBox1 = checkBox(this, u"CheckBox1"_s, u"Leave out &repeated stations"_s, {24, 184});
    CheckBox2 =
        checkBox(this, u"CheckBox2"_s, u"Leave out stations that no longer &play"_s, {320, 184});
    m_work = new BackgroundWork(this, applicationTitle);

    // Each call links only one pair, so the calls must follow the chain from first to last; a new
    // control has to be linked in at its place.
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, LinkLabel1);
    setTabOrder(LinkLabel1, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(LinkLabel1, &QLabel::linkActivated, this, &TForm1::LinkLabel1LinkClick);

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    LinkLabel1->setText(u"<a href=\"%1\">Visit my homepage</a>"_s.arg(appinfo::kHomepage));
    LinkLabel1->adjustSize(); // sized to its text, top-left corner kept
    // ConversionUser is a private base, so the conversion to it is allowed only inside the class.
    // make_unique could not perform it, hence the reference made here.
    ConversionUser& user = *this;
    m_conversion = std::make_unique<Conversion>(user, m_programDirectory);
}

void TForm1::FormClose()
{
    // From here on conversion() returns null, and convert(), Button2Click() and dropEvent() take
    // no new work.
    m_conversion.reset();
}

template <typename Handler> void TForm1::guarded(Handler&& handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const ConversionError& error) {
        // A cancellation is shown as a plain message and not as an error, with its text left as it
        // is.
        if (error.presentation() == ConversionError::Presentation::Cancelled) {
            m_prompts.message(this, m_applicationTitle, {error.message(), {}, {}, false});
            return;
        }
        message = withFullStop(error.message());
        // The box's text as ever; below it, for a failure of the system, where and why.
        if (error.systemError().isSet()) {
            const QString path = QDir::toNativeSeparators(error.path());
            const QString reason = systemReason(error.systemError());
            // The reason is added only if the message does not already contain it, so "Permission
            // denied" is not shown twice.
            if (!reason.isEmpty() && !message.contains(reason)) {
                // The path is put before the reason only when the message lacks it. For
                // /music/a.pls, a message without the path gains the line "/music/a.pls:
                // Permission denied", one that names it gains just "Permission denied".
                const bool named = path.isEmpty() || message.contains(path);
                message +=
                    u'\n' + withVisibleControls((named ? QString() : path + u": "_s) + reason);
            }
        }
        m_prompts.error(this, m_applicationTitle, message);
        return;
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = u"Unknown error"_s;
    }
    m_prompts.error(this, m_applicationTitle, withFullStop(message));
}

void TForm1::Button1Click()
{
    guarded([this] { convert(); });
}

void TForm1::convert()
{
    if (!m_conversion)
        return;
    const SourceFormat* source = sourceFormat(ComboBox1->currentIndex());
    const TargetFormat* target = targetFormat(ComboBox2->currentIndex());
    QList<ConversionSource> sources;
    // The format chosen in the list applies to every file of a drop; files are not judged one by
    // one.
    for (const QString& path : m_sources)
        sources.append({path, source});
    if (sources.isEmpty())
        sources.append({m_conversion->tunerixe(), source});
    const QString first = sources.first().path;
    // Only the first path is tested here, and it also decides the target directory for the whole
    // set.
    if (!namesExistingFile(first))
        return; // as ever: nothing to convert, nothing said
    const QString directory = targetDirectoryFor(m_programDirectory, first);
    // Documents is inferred by elimination: a target directory that is neither the program's nor
    // the source's. With the program in /opt/t and the source in /music, a target in /music gives
    // false and one in /home/u/Documents gives true. present() reads the flag.
    m_inDocuments = QDir(directory) != QDir(m_programDirectory) &&
                    QDir(directory) != QFileInfo(first).absoluteDir();
    if (!mayReplace(directory, target))
        return;
    m_conversion->setTargetDirectory(directory);
    m_conversion->setEmptySourcesNamed(true);
    // Set on each run, with an empty step when the box is unticked; otherwise the check from an
    // earlier run would stay in force.
    m_conversion->setBeforeWriting(
        CheckBox2->isChecked() ? leavingOutStationsThatNoLongerPlay(
                                     sources.size() == 1 ? sourceName(first) : u"the list"_s)
                               : Conversion::Step());
    const bool unique = CheckBox1->isChecked();
    m_messages.clear();
    m_working = true;
    // Resets the state on every way out, exceptions included. If m_working stayed true,
    // showMessage() would go on queueing messages that nobody shows.
    struct Told {
        TForm1& form;
        ~Told()
        {
            form.m_working = false;
            form.m_messages.clear();
        }
    } told{*this};
    // The lambda uses local variables by reference, and the report and m_messages are read right
    // afterwards, so run() must not return before the work has ended.
    m_work->run([&] { m_conversion->convert(sources, target, {}, unique); });
    m_working = false;
    // Each message is copied so that the check's summary can be appended without altering the
    // queue.
    for (UserMessage message : std::as_const(m_messages)) {
        if (CheckBox2->isChecked() && message.text == kFinishedMessage) {
            if (const QString leftOut = leftOutByTheCheck(m_conversion->report());
                !leftOut.isEmpty())
                message.informative += u'\n' + leftOut;
        }
        present(message);
    }
}

bool TForm1::mayReplace(const QString& directory, const TargetFormat* target)
{
    // No question is asked without a target, for a target marked as update, or in the program's
    // own directory.
    if (!target || target->update || QDir(directory) == QDir(m_programDirectory))
        return true;
    const QString path = QDir(directory).filePath(target->fileName);
    if (pathKind(path) != PathKind::RegularFile)
        return true; // nothing of the user's to lose; what cannot be replaced fails as ever
    // Only the last part of the directory is shown: /home/u/Documents appears as "Documents". The
    // answer is returned as it is, and false makes convert() stop before anything has started.
    return m_prompts.ask(
        this, m_applicationTitle,
        u"%1 already exists in %2. Replace it?"_s.arg(
            target->fileName, QDir::toNativeSeparators(QDir(directory).dirName())));
}

void TForm1::Button2Click()
{
    guarded([this] {
        // Disabled before the dialog opens and enabled again only after a confirmed choice, so
        // cancelling leaves Convert disabled even if m_sources still holds earlier files.
        Button1->setEnabled(false);
        if (FileOpenDialog1.execute(this) && m_conversion) {
            setSources({FileOpenDialog1.fileName()});
            Button1->setEnabled(true);
        }
    });
}

void TForm1::Button3Click()
{
    close();
}

void TForm1::LinkLabel1LinkClick(const QString& link)
{
    guarded([&] { m_prompts.openUrl(this, QUrl(link)); });
}

// On the work's thread: kept until the work ended.
void TForm1::showMessage(const UserMessage& message)
{
    if (m_working)
        m_messages.append(message);
    else
        present(message);
}

void TForm1::present(const UserMessage& message)
{
    // The note about the documents folder belongs only to the finished message, and only when that
    // has informative text to extend; anything else is shown unchanged.
    if (!m_inDocuments || message.text != kFinishedMessage || message.informative.isEmpty()) {
        m_prompts.message(this, m_applicationTitle, message);
        return;
    }
    UserMessage moved = message;
    moved.informative += u"\nThe folders of the program and of the source file cannot be written "
                         u"in, so it went to your documents folder."_s;
    m_prompts.message(this, m_applicationTitle, moved);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centring and initial focus happen on the first show only, so hiding and showing the window
    // again keeps the place the user gave it.
    if (m_placed)
        return;
    m_placed = true;
    centreInWorkArea(this, QGuiApplication::primaryScreen());
    ComboBox1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only if the drag was accepted on entry, so ignoring it here already
    // refuses unsuitable items.
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    // Examined again because a file may have vanished since the drag entered the window.
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty() || !m_conversion)
        return;
    event->acceptProposedAction();
    // As a confirmed choice in the dialog (of the first file, as the dialog holds one).
    FileOpenDialog1.setFileName(paths.first());
    setSources(paths);
    Button1->setEnabled(true);
}

void TForm1::setSources(const QStringList& paths)
{
    // paths must not be empty and m_conversion must not be null; both callers make sure of this.
    // The conversion itself is told only the first path, while convert() reads the full list.
    m_sources = paths;
    m_conversion->setTunerixe(paths.first());
}
