#!/bin/bash
# Installs the build into a scratch prefix, checks that every installed
# piece is there and builds a C consumer against it through pkg-config and
# through find_package. In a cross build CC is the
# target's compiler, TOOLCHAIN_FILE the build's and EMULATOR runs the programs.
set -eu
build=$1 here=$2
cc=${CC:-cc} toolchain=${TOOLCHAIN_FILE:-}
read -r -a emulator <<<"${EMULATOR:-}"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name dtcheck.pc)
[ -n "$pc" ] || { echo "not installed: dtcheck.pc"; exit 1; }
libdir=$(cd "$(dirname "$pc")/.." && pwd)
test -L "$libdir/libdtcheck.so" && test -L "$libdir/libdtcheck.so.1" || { echo "SONAME links missing"; exit 1; }
test -x "$prefix/bin/dtcheck" || { echo "not installed: bin/dtcheck"; exit 1; }
# The header, the CMake package, the manual page and the store as a static
# library, which holds the store's calls.
for file in "$prefix/include/dtcheck.h" "$libdir"/cmake/dtcheck/dtcheck{Config,ConfigVersion,Targets}.cmake \
            "$prefix/include/dtcheck-schema.h" "$libdir"/cmake/dtcheck-schema/dtcheck-schema{Config,ConfigVersion}.cmake \
            "$prefix/share/man/man1/dtcheck.1" "$libdir/libdtcheck-uci.a"; do
  test -f "$file" || { echo "not installed: ${file#"$prefix"/}"; exit 1; }
done
"${NM:-nm}" "$libdir/libdtcheck-uci.a" | grep -q ' T uci_lookup_ptr$' ||
  { echo "libdtcheck-uci.a lacks uci_lookup_ptr"; exit 1; }
test -L "$libdir/libdtcheck-schema.so" && test -L "$libdir/libdtcheck-schema.so.2" || { echo "schema SONAME links missing"; exit 1; }
fixture=$here/../fixtures/schema

export PKG_CONFIG_PATH=$libdir/pkgconfig
"$cc" -std=c11 -Wall -Wextra -Werror -o "$prefix/consumer" "$here/consumer.c" $(pkg-config --cflags --libs dtcheck)
LD_LIBRARY_PATH=$libdir "${emulator[@]}" "$prefix/consumer"
"$cc" -std=c11 -Wall -Wextra -Werror -o "$prefix/schema_consumer" "$here/schema_consumer.c" \
  $(pkg-config --cflags --libs dtcheck-schema)
LD_LIBRARY_PATH=$libdir "${emulator[@]}" "$prefix/schema_consumer" "$fixture/network-device.schema" "$fixture/config"

mkdir "$prefix/cmake-consumer"
cat > "$prefix/cmake-consumer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(consumer C)
find_package(dtcheck REQUIRED)
add_executable(consumer $here/consumer.c)
target_link_libraries(consumer PRIVATE dtcheck::dtcheck)
find_package(dtcheck-schema REQUIRED)
add_executable(schema_consumer $here/schema_consumer.c)
target_link_libraries(schema_consumer PRIVATE dtcheck::schema)
CMAKE
cmake -S "$prefix/cmake-consumer" -B "$prefix/cmake-consumer/build" -DCMAKE_PREFIX_PATH="$prefix" \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >/dev/null
cmake --build "$prefix/cmake-consumer/build" >/dev/null
"${emulator[@]}" "$prefix/cmake-consumer/build/consumer"
"${emulator[@]}" "$prefix/cmake-consumer/build/schema_consumer" "$fixture/network-device.schema" "$fixture/config"
# The installed tool runs from its prefix.
"${emulator[@]}" "$prefix/bin/dtcheck" "or('on', 'off')" on | grep -qx string
