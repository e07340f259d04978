// The one error type of a conversion. It carries the exact text the user sees: the window
// shows it in its error box, the CLI prints it and exits 1.
#pragma once

#include "core/SystemError.h"

#include <QString>
#include <exception>

class ConversionError : public std::exception {
public:
    enum class Presentation {
        ErrorBox,   // an error: error box, or stderr and exit 1
        MessageBox, // a plain message box that ends the conversion (the semicolon list's format
                    // text)
        Cancelled,  // the user called the work off: a plain message box, nothing written
    };

    explicit ConversionError(QString message, Presentation presentation = Presentation::ErrorBox)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_presentation(presentation)
    {
    }
    // A failure of the system, with the system's code for it.
    static ConversionError fromSystem(QString message, SystemError code)
    {
        ConversionError error(std::move(message));
        error.m_systemError = code;
        return error;
    }

    const QString& message() const noexcept { return m_message; }
    Presentation presentation() const noexcept { return m_presentation; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    // The file the failure concerns, for the command line, which names it; empty when unknown.
    const QString& path() const noexcept { return m_path; }
    void setPathUnlessSet(const QString& path)
    {
        if (m_path.isEmpty())
            m_path = path;
    }
    // The system's error code behind the message, if any.
    SystemError systemError() const noexcept { return m_systemError; }
    // More of the text, after it (what the file may be instead).
    void append(const QString& text)
    {
        m_message += text;
        m_utf8 = m_message.toUtf8();
    }
    // The source's line (from 1) the failure is at, 0 when none.
    qsizetype line() const noexcept { return m_line; }
    void setLine(qsizetype line) { m_line = line; }

private:
    QString m_message;
    QByteArray m_utf8;
    Presentation m_presentation;
    QString m_path;
    SystemError m_systemError;
    qsizetype m_line = 0;
};

// The error box's rule: a "." follows a message whose last character comes after "." in Unicode
// (a letter, a digit, ":" or "?"), not one that ends in ".", "!", ")", "," or a blank.
inline QString withFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
