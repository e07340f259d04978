#include "ui/Prompts.h"

#include "ui/Placement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include "platform/win32/Shell.h"

#include <QDir>
#endif

namespace {

// A message box centred in the work area of the monitor nearest the active window, not over its
// owner as Qt places it.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QWidget* active = QApplication::activeWindow();
        centreInWorkArea(this, active ? active->screen() : QGuiApplication::primaryScreen());
    }
};

void box(QWidget* owner, QMessageBox::Icon icon, const QString& title, QString text,
         const QString& informative = {}, const QStringList& details = {})
{
    CentredMessageBox box(icon, title, text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                          QMessageBox::Ok, owner);
    // Paths and station texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty()) {
        box.setInformativeText(informative);
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    if (!details.isEmpty())
        box.setDetailedText(details.join(u'\n'));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

// Qt's file dialog keeps its history and last folder in the user's QtProject settings; the
// program keeps no state between runs, so while a dialog lives its settings go to a directory of
// our own that goes with it.
class ThrowawaySettings {
public:
    ThrowawaySettings()
    {
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, m_dir.path());
    }
    ~ThrowawaySettings()
    {
        const QString home =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, home);
    }
    ThrowawaySettings(const ThrowawaySettings&) = delete;
    ThrowawaySettings& operator=(const ThrowawaySettings&) = delete;

private:
    QTemporaryDir m_dir;
};

} // namespace

#ifdef Q_OS_WIN

namespace {
void* windowHandle(QWidget* owner)
{
    return owner ? reinterpret_cast<void*>(owner->window()->winId()) : nullptr;
}
} // namespace

// The system's own dialog: Qt's native one would ask for a path that exists.
std::optional<QString> SystemPrompts::chooseFile(QWidget* owner, const QString& startPath)
{
    win32::OpenDialog dialog;
    if (!startPath.isEmpty())
        dialog.setFileName(QDir::toNativeSeparators(startPath).toStdWString());
    const std::optional<std::wstring> chosen = dialog.show(windowHandle(owner));
    if (!chosen)
        return std::nullopt;
    return QDir::fromNativeSeparators(QString::fromStdWString(*chosen));
}

// Qt would pass no owner, no verb and a normal window.
void SystemPrompts::openUrl(QWidget* owner, const QUrl& url)
{
    win32::openDocument(windowHandle(owner), url.toString().toStdWString());
}

#else

std::optional<QString> SystemPrompts::chooseFile(QWidget* owner, const QString& startPath)
{
    const ThrowawaySettings settings; // outlives the dialog, which writes them when it goes
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // a typed name need not exist
    // No type filter at all: Qt's own dialog offers "All Files (*)" unless its row is hidden.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"}) {
        if (auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(name)))
            widget->hide();
    }
    if (!startPath.isEmpty()) {
        dialog.selectFile(startPath);
        // Qt shows the folder and the bare name; the field holds the full path confirmed last.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(startPath);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void SystemPrompts::openUrl(QWidget*, const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

#endif

void SystemPrompts::message(QWidget* owner, const QString& title, const UserMessage& message)
{
    box(owner, message.warning ? QMessageBox::Warning : QMessageBox::NoIcon, title, message.text,
        message.informative, message.details);
}

void SystemPrompts::error(QWidget* owner, const QString& title, const QString& text)
{
    box(owner, QMessageBox::Critical, title, text);
}

bool SystemPrompts::ask(QWidget* owner, const QString& title, const QString& question)
{
    CentredMessageBox box(QMessageBox::Question, title, question,
                          QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
