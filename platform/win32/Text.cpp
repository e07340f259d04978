#include "platform/win32/Text.h"

#include <windows.h>

namespace win32 {

unsigned ansiCodePage()
{
    return GetACP();
}

std::wstring ansiToWide(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), text.data(), size);
    return text;
}

namespace {

bool isHigh(wchar_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}
bool isLow(wchar_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

} // namespace

std::string wideToAnsi(std::wstring_view text, bool* lost)
{
    *lost = false;
    if (text.empty())
        return {};
    // The functions give each half of a pair its own default character; a character is one. No
    // code page holds a character beyond the first plane, so U+FFFD stands in for the pair.
    std::wstring folded;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (isHigh(text[i]) && isLow(text[i + 1])) {
            for (std::size_t j = 0; j < text.size(); ++j) {
                const bool pair = j + 1 < text.size() && isHigh(text[j]) && isLow(text[j + 1]);
                folded += pair ? L'\xFFFD' : text[j];
                j += pair;
            }
            text = folded;
            break;
        }
    }
    // Without WC_NO_BEST_FIT_CHARS the functions write a look-alike ("A" for "Ā", "8" for "∞")
    // and do not report it, so a changed title would pass for one the code page holds.
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                         int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(std::size_t(size), '\0');
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), bytes.data(),
                        size, nullptr, &usedDefault);
    *lost = usedDefault != FALSE;
    return bytes;
}

} // namespace win32
