// What the window cannot show to a test: the file-open dialog, the message and error boxes and the
// browser. The program uses SystemPrompts; tests hand the window a fake.
#pragma once

#include "conversion/Conversion.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

class Prompts {
public:
    virtual ~Prompts() = default;
    // The file-open dialog, starting on startPath when it is not empty; no type filter, a single
    // item that need not exist. Nothing when the user cancels.
    virtual std::optional<QString> chooseFile(QWidget* owner, const QString& startPath) = 0;
    // The message box: the title, the text, no icon, one "OK" button; the informative text
    // below it; details, when there are any, as its detailed text, one line each; the warning
    // icon when the message says stations were changed.
    virtual void message(QWidget* owner, const QString& title, const UserMessage& message) = 0;
    // The error box: the same with the error icon.
    virtual void error(QWidget* owner, const QString& title, const QString& text) = 0;
    // A question with the question icon and "Yes" and "No" ("No" the default, and Esc's); true
    // for "Yes".
    virtual bool ask(QWidget* owner, const QString& title, const QString& question) = 0;
    // The browser, for the window owner.
    virtual void openUrl(QWidget* owner, const QUrl& url) = 0;
};

class SystemPrompts : public Prompts {
public:
    std::optional<QString> chooseFile(QWidget* owner, const QString& startPath) override;
    void message(QWidget* owner, const QString& title, const UserMessage& message) override;
    void error(QWidget* owner, const QString& title, const QString& text) override;
    bool ask(QWidget* owner, const QString& title, const QString& question) override;
    void openUrl(QWidget* owner, const QUrl& url) override;
};
