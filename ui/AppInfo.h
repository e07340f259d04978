// What the program says about itself, in one place.
#pragma once

#include <QString>

namespace appinfo {
// The caption: "Tunerix Converter 1.0", a blank and this notice.
inline const QString kCaptionNotice = QStringLiteral("(c) 2026 Tunerix Developers, MIT licence");
inline const QString kHomepage = QStringLiteral("https://tunerix.example.org/");
} // namespace appinfo
