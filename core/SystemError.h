// An operating system's error code with the system it comes from: errno values and Windows codes
// share numbers (5 is EIO on POSIX and "access denied" on Windows), so a bare number is no cause.
#pragma once

struct SystemError {
    enum class Origin : unsigned char { None, Posix, Windows };
    Origin origin = Origin::None;
    long code = 0;

    static constexpr SystemError posix(int code) { return {Origin::Posix, code}; }
    static constexpr SystemError windows(unsigned long code)
    {
        return {Origin::Windows, long(code)};
    }
    constexpr bool isSet() const { return origin != Origin::None && code != 0; }
    friend constexpr bool operator==(SystemError, SystemError) = default;
};
