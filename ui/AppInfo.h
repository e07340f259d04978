// What the program says about itself, in one place.
#pragma once

#include <QString>

namespace appinfo {
// The caption: "Tunerix Converter 1.0", a blank and this notice.
inline const QString kCaptionNotice = QStringLiteral("(c) 2026 Tunerix Developers, MIT licence");
// A build setting: cmake -DTUNERIX_HOMEPAGE=https://... (the default says it was not set).
inline const QString kHomepage = QStringLiteral(TUNERIX_HOMEPAGE);
} // namespace appinfo
