#!/bin/bash
# Every program and library of the build tree carries a RUNPATH (or RPATH)
# without an empty element: an empty one (a leading, a trailing or a
# doubled ':') is the current directory, where the loader would then look
# for libc and the store library.
#   runpath_test.sh BUILD_DIR    (READELF names the target's readelf)
set -u
build=$1
readelf=${READELF:-readelf}
failures=0
checked=0
for file in "$build"/* "$build"/tests/* "$build"/fuzz/*; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  checked=$((checked + 1))
  while read -r path; do
    case ":$path:" in
      *::*) echo "FAIL ${file#"$build"/}: RUNPATH [$path] holds an empty element"; failures=$((failures + 1)) ;;
    esac
  done < <("$readelf" -d "$file" 2>/dev/null | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]$/\1/p')
done
[ "$checked" -gt 3 ] || { echo "FAIL: only $checked ELF files in $build"; exit 1; }
[ $failures = 0 ] && echo "runpath ok ($checked files)"
exit $((failures != 0))
