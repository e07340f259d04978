// The ANSI code page through the Windows functions. Plain C++ over the Windows API, no Qt.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The code page GetACP reports.
unsigned ansiCodePage();

// Every byte sequence decodes; the code page's undefined bytes come back as the Windows
// functions give them.
std::wstring ansiToWide(std::string_view bytes);

// What the code page cannot hold becomes its default character, one for each character (a
// surrogate pair is one), never a look-alike; *lost tells whether that happened.
std::string wideToAnsi(std::wstring_view text, bool* lost);

} // namespace win32
