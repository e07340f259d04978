#!/usr/bin/env bash
# There is no Qt for Windows here, so the Qt-facing files' Windows branches (the calls into
# platform/win32) are compiled for syntax and types only: MinGW-w64 against this machine's Qt
# headers, as on Windows (Q_OS_WIN set).
#   check-windows-branches.sh SOURCE_DIR
set -euo pipefail
root=$1
qt=$(dirname "$(find /usr/include -path '*qt6/QtCore/qglobal.h' -print -quit)")/..
extra=$(mktemp -d)
trap 'rm -rf "$extra"' EXIT
ln -s /usr/include/sqlite3.h "$extra/sqlite3.h" # the SQLite header alone, not the Linux system's
status=0
for file in $(grep -rl 'Q_OS_WIN' --include='*.cpp' "$root/platform" "$root/ui" "$root/cli"); do
    # Qt's headers declare some of their own functions twice on Windows (-Wattributes).
    if ! x86_64-w64-mingw32-g++-posix -fsyntax-only -std=c++20 -Wall -Wextra -Werror \
        -Wno-attributes -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DUNICODE -D_UNICODE \
        -DTUNERIX_VERSION='"0"' -DTUNERIX_HOMEPAGE='"x"' -DTUNERIX_INSTALLED_BINDIR='"x"' \
        -I"$root" -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets" -I"$qt/QtNetwork" \
        -I"$extra" "$file"; then
        echo "does not compile for Windows: $file"
        status=1
    fi
done
exit $status
