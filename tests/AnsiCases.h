// What the ANSI code page Windows-1252 gives, as cases both builds check: the Linux codec here
// and the Windows functions under Wine, so the two cannot drift apart. Plain C++, no Qt.
#pragma once

#include <string_view>

namespace ansi_cases {

// Bytes 0x80 to 0x9F (the rest are Latin-1). The five bytes the code page leaves undefined come
// back as the C1 controls of the same number.
constexpr char16_t kHighBytes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Encoding {
    const char* name;
    std::u16string_view text;
    std::string_view bytes;
    bool lost;
};

using namespace std::string_view_literals;

constexpr Encoding kEncodings[] = {
    {"latin", u"Café ÿ", "Caf\xE9 \xFF"sv, false},
    {"specials", u"€…Ÿ", "\x80\x85\x9F"sv, false},
    {"undefined bytes round trip", u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"sv,
     false},
    {"nul", std::u16string_view(u"a\0b", 3), std::string_view("a\0b", 3), false},
    {"cyrillic becomes ?", u"aЖb", "a?b"sv, true},
    {"no look-alike for a letter", u"Ā", "?"sv, true},
    {"no look-alike for a sign", u"∞≡", "??"sv, true},
    {"a pair is one ?", u"a🎵b", "a?b"sv, true},
    {"lone surrogate", std::u16string_view(u"\xD800", 1), "?"sv, true},
    {"C1 the code page lacks", u"\u0080", "?"sv, true},
};

} // namespace ansi_cases
