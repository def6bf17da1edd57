#!/bin/bash
# Before editing anything here, read CONTRIBUTING.md at the project root.
# Includes between rooms run downward only, and reach another room's public
# headers only: each room below lists what it may include besides its own
# files (a folder ends in "/"). A room that is not listed fails, so a new
# one states its place here. Tests, fuzzers and benchmarks are not rooms.
#   rooms_test.sh SOURCE_DIR
set -u
root=$1
declare -A may=(
  [bytes/]=""
  [files/]=""
  [include/]=""
  [text/]=""
  [platform/uci/]="bytes/ files/"
  [engine/]="bytes/ platform/uci/uci.h"
  [hints/]="bytes/ engine/compiler.h engine/context.h engine/vocabulary.h"
  [checkers/]="bytes/ engine/ platform/uci/uci.h"
  [reason/]="platform/uci/uci.h engine/compiler.h engine/context.h engine/datatypes.h engine/entry.h
             engine/observer.h engine/reason.h engine/vocabulary.h"
  [schema/]="bytes/ files/ hints/ platform/uci/uci.h engine/compiler.h engine/context.h engine/entry.h engine/observer.h
             engine/reason.h reason/ text/shown.h"
  [cli/]="bytes/ files/ hints/ text/ platform/uci/uci.h engine/compiler.h engine/context.h engine/datatypes.h engine/entry.h
          engine/observer.h engine/reason.h engine/vocabulary.h infer/infer.h reason/"
  [infer/]="bytes/ platform/uci/uci.h engine/compiler.h engine/context.h engine/datatypes.h engine/entry.h
            engine/observer.h engine/vocabulary.h schema/key_table.h text/"
)
failures=0
cd "$root" || exit 1
# Every top-level folder but builds and the proving grounds.
folders=$(for dir in */; do
  case $dir in build* | out/ | tests/ | fuzz/ | bench/ | python/ | cmake/) ;; *) echo "$dir" ;; esac
done)
for file in $(find $folders \( -name node_modules -prune \) -o \( -name '*.h' -o -name '*.cpp' \) -print | sort); do
  room=""
  for candidate in "${!may[@]}"; do
    [[ $file == "$candidate"* && ${#candidate} -gt ${#room} ]] && room=$candidate
  done
  if [ -z "$room" ]; then
    echo "FAIL $file: its room has no line in rooms_test.sh"
    failures=$((failures + 1))
    continue
  fi
  while read -r included; do
    [[ $included == "$room"* ]] && continue
    allowed=false
    for entry in ${may[$room]}; do
      if [[ $entry == */ ]]; then [[ $included == "$entry"* ]] && allowed=true; else [[ $included == "$entry" ]] && allowed=true; fi
    done
    $allowed || { echo "FAIL $file includes $included"; failures=$((failures + 1)); }
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
[ $failures = 0 ] && echo "rooms ok"
exit $((failures != 0))
