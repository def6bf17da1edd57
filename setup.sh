#!/bin/sh
# Installs what a job needs on Debian 12, then returns; the README's quick
# start and .ci/run call it before they build.
#
#   ./setup.sh main   building the library and the tool
#   ./setup.sh test   also every test of the suite, none skipped for want of
#                     a package or a locale
#   ./setup.sh ci     also what .ci/run's own steps use (sanitizers, clang,
#                     valgrind, cross compilers and qemu, musl)
#
# Every package is listed here and only here. When all are installed it
# touches nothing (no apt-get update), so it costs a fraction of a second.
# As root it runs apt-get itself; as another user, through sudo.
set -eu

main="cmake ninja-build g++ pkg-config"
test="$main libgtest-dev jq groff-base locales python3-pytest python3-pip
      python3-setuptools python3-venv python3-wheel nodejs zsh"
ci="$test googletest binutils clang-14 libclang-rt-14-dev llvm-14 valgrind
    qemu-user g++-mips-linux-gnu g++-aarch64-linux-gnu musl-tools"
# The locales the suite runs under again (tests/suite_locale_test.cpp).
locales="de_DE:UTF-8 tr_TR:UTF-8 de_DE:ISO-8859-1"

case "${1:-}" in
  main) packages=$main wanted_locales="" ;;
  test) packages=$test wanted_locales=$locales ;;
  ci) packages=$ci wanted_locales=$locales ;;
  --list)
    case "${2:-ci}" in
      main) listed=$main ;; test) listed=$test ;; ci) listed=$ci ;;
      *) echo "usage: ./setup.sh --list main|test|ci" >&2; exit 2 ;;
    esac
    printf '%s\n' $listed
    exit 0 ;;
  *) echo "usage: ./setup.sh main|test|ci" >&2; exit 2 ;;
esac

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

missing=""
for package in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing="$missing $package"
done
if [ -n "$missing" ]; then
  echo "setup.sh: installing$missing"
  as_root apt-get update
  # shellcheck disable=SC2086  # one word per package
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi

# Debian's nodejs leaves npm to a package of its own; builds of nodejs from
# elsewhere carry npm and conflict with that package.
case " $packages " in
  *" nodejs "*) command -v npm >/dev/null || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y npm ;;
esac

# The suite's SARIF validator, from the npm registry at its lock file's
# version, into tests/sarif (tests/sarif_valid_test.sh).
case "${1:-}" in
  test | ci)
    validator="$(dirname "$0")/tests/sarif"
    [ -x "$validator/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool" ] ||
      (cd "$validator" && npm ci --no-audit --no-fund)
    ;;
esac

# A locale is made only when `locale -a` lacks it (its names are lower case
# without the dash: de_DE.utf8, de_DE.iso88591).
for wanted in $wanted_locales; do
  input=${wanted%%:*} charmap=${wanted#*:}
  listed="$input.$(printf '%s' "$charmap" | tr -d '-' | tr 'A-Z' 'a-z')"
  locale -a 2>/dev/null | grep -qx "$listed" && continue
  echo "setup.sh: making the locale $input.$charmap"
  # 1: written, with warnings (the charmap lacks some of the input's characters)
  as_root localedef -i "$input" -f "$charmap" "$input.$charmap" || [ $? = 1 ]
done
