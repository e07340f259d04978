#include "ui/Unit1.h"

#include "conversion/Formats.h"
#include "core/ConversionError.h"
#include "platform/FileIo.h"
#include "platform/ProgramDirectory.h"
#include "ui/AppInfo.h"
#include "ui/Placement.h"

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

// The dropped item when it is exactly one local file that the existence test accepts (not a
// directory); empty otherwise.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile())
        return {};
    const QString path = QFileInfo(data->urls().first().toLocalFile()).absoluteFilePath();
    return namesExistingFile(path) ? path : QString();
}

} // namespace

bool FileOpenDialog::execute(QWidget* owner)
{
    const std::optional<QString> chosen = m_prompts.chooseFile(owner, m_fileName);
    if (!chosen)
        return false;
    m_fileName = *chosen;
    return true;
}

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
    setFixedSize(624, 210);
    if (QFontDatabase::families().contains(u"Segoe UI"_s))
        setFont(QFont(u"Segoe UI"_s, 9));
    setAcceptDrops(true);

    // The window's lists are the kinds with a list index; the others are the command line's.
    QStringList sources, targets;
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
    Button1->setEnabled(false);
    Button2 = button(this, u"Button2"_s, u"Open Tunerix"_s, {24, 112, 113, 25});
    Button3 = button(this, u"Button3"_s, u"&Close"_s, {496, 112, 75, 25});
    LinkLabel1 = new LinkLabel(this);
    LinkLabel1->setObjectName(u"LinkLabel1"_s);
    LinkLabel1->setGeometry(200, 160, 119, 19);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, LinkLabel1);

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
    ConversionUser& user = *this;
    m_conversion = std::make_unique<Conversion>(user, m_programDirectory);
}

void TForm1::FormClose()
{
    m_conversion.reset();
}

template <typename Handler> void TForm1::guarded(Handler&& handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const ConversionError& error) {
        message = withFullStop(error.message());
        // The box's text as ever; below it, for a failure of the system, where and why.
        if (error.systemError().isSet()) {
            const QString path = QDir::toNativeSeparators(error.path());
            const QString reason = systemReason(error.systemError());
            if (!reason.isEmpty() && !message.contains(reason)) {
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
    guarded([this] {
        if (!m_conversion)
            return;
        const QString directory = targetDirectoryFor(m_programDirectory, m_conversion->tunerixe());
        m_inDocuments = QDir(directory) != QDir(m_programDirectory) &&
                        QDir(directory) != QFileInfo(m_conversion->tunerixe()).absoluteDir();
        m_conversion->setTargetDirectory(directory);
        m_conversion->convert(ComboBox1->currentIndex(), ComboBox2->currentIndex());
    });
}

void TForm1::Button2Click()
{
    guarded([this] {
        Button1->setEnabled(false);
        if (FileOpenDialog1.execute(this) && m_conversion) {
            m_conversion->setTunerixe(FileOpenDialog1.fileName());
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

void TForm1::showMessage(const UserMessage& message)
{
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
    if (m_placed)
        return;
    m_placed = true;
    centreInWorkArea(this, QGuiApplication::primaryScreen());
    ComboBox1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty() || !m_conversion)
        return;
    event->acceptProposedAction();
    // As a confirmed choice in the dialog.
    FileOpenDialog1.setFileName(path);
    m_conversion->setTunerixe(path);
    Button1->setEnabled(true);
}
