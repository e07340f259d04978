// The platform's texts for input/output error codes, shared with the Windows layer's test. Plain
// C++, no Qt.
#pragma once

namespace io_error_text {

// What stands before the number of a code the table does not know: "E/A-Fehler 27".
constexpr const char16_t kUnknownCodePrefix[] = u"E/A-Fehler ";

// The text for a code the table knows, or nullptr: the caller then shows kUnknownCodePrefix and
// the code.
constexpr const char16_t* forCode(long code)
{
    switch (code) {
    case 2:
        return u"Datei nicht gefunden";
    case 3:
        return u"Ungültiger Dateiname";
    case 4:
        return u"Zu viele geöffnete Dateien";
    case 5:
        return u"Dateizugriff verweigert";
    case 100:
        return u"Versuch hinter dem Dateiende zu lesen";
    case 101:
        return u"Zu wenig Speicherplatz";
    case 106:
        return u"Ungültige numerische Eingabe";
    }
    return nullptr;
}

} // namespace io_error_text
