#!/usr/bin/env bash
# Every include runs downward: ui, cli -> check -> conversion -> formats -> profile -> platform
# -> core.
# Fails naming each include that reaches up (or sideways between ui and cli), and any use of Qt
# or of the layers above in the Windows and POSIX layers.
set -euo pipefail
root=$1
rank() {
    case $1 in
    core) echo 0 ;; platform) echo 1 ;; profile) echo 2 ;; formats) echo 3 ;; conversion) echo 4 ;;
    check) echo 5 ;; ui | cli) echo 6 ;;
    *) echo -1 ;;
    esac
}
status=0
for dir in core platform profile formats conversion check ui cli; do
    while IFS=: read -r file line include; do
        target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$include")
        [ "$(rank "$target")" -lt 0 ] && continue
        if [ "$target" != "$dir" ] && [ "$(rank "$target")" -ge "$(rank "$dir")" ]; then
            echo "$file:$line: $dir must not include $target: $include"
            status=1
        fi
    done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "[a-z]*/' "$root/$dir" || true)
done
# The Windows and POSIX layers are plain C++ over the system's functions: the Windows one is
# built where there is no Qt.
for layer in win32 posix; do
    while IFS=: read -r file line include; do
        echo "$file:$line: platform/$layer must not use Qt: $include"
        status=1
    done < <(grep -rn -E '^#include <Q|^#include "(core|profile|formats|conversion|check|ui|cli)/' "$root/platform/$layer" || true)
done
exit $status
