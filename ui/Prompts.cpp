#include "ui/Prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace {

void box(QWidget* owner, QMessageBox::Icon icon, const QString& title, QString text,
         const QStringList& details = {})
{
    QMessageBox box(icon, title, text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                    QMessageBox::Ok, owner);
    // Paths and station texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details.join(u'\n'));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

} // namespace

std::optional<QString> SystemPrompts::chooseFile(QWidget* owner, const QString& startPath)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // a typed name need not exist
    if (!startPath.isEmpty())
        dialog.selectFile(startPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void SystemPrompts::message(QWidget* owner, const QString& title, const QString& text,
                            const QStringList& details)
{
    box(owner, QMessageBox::NoIcon, title, text, details);
}

void SystemPrompts::error(QWidget* owner, const QString& title, const QString& text)
{
    box(owner, QMessageBox::Critical, title, text);
}

void SystemPrompts::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
