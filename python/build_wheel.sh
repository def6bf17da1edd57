#!/bin/sh
# A wheel of the Python package with the C libraries inside it
# (libdtcheck.so.1, libdtcheck-uci.so.2, libdtcheck-schema.so.N), built with
# Debian's pip, setuptools and wheel, fetching nothing:
#   python/build_wheel.sh BUILD_DIR [OUT_DIR]     (OUT_DIR defaults to BUILD_DIR/wheel)
# or `cmake --build BUILD_DIR --target python_wheel`. The libraries are taken
# from `cmake --install --strip` into a scratch prefix, so they carry the installed
# RUNPATH ($ORIGIN) and no path of the build tree. The wheel is tagged for
# this machine's platform (py3-none-linux_x86_64 here: ctypes, so any
# Python 3); DTCHECK_WHEEL_PLATFORM names another for a cross build.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=${2:-$build/wheel}
here=$(cd "$(dirname "$0")" && pwd)
python=${DTCHECK_PYTHON:-/usr/bin/python3}
cmake=${CMAKE_COMMAND:-cmake}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" --strip >/dev/null

mkdir -p "$work/source"
cp -R "$here/dtcheck" "$work/source/dtcheck"
cp "$here/pyproject.toml" "$work/source/"
rm -rf "$work/source/dtcheck/__pycache__"
for pattern in 'libdtcheck.so.[0-9]*' 'libdtcheck-uci.so.[0-9]*' 'libdtcheck-schema.so.[0-9]*'; do
  # The soname's link (one number after .so), copied as the file it names.
  found=$(find "$work/prefix" -name "$pattern" | grep -E '\.so\.[0-9]+$' | head -n 1)
  [ -n "$found" ] || { echo "$0: no $pattern under the installed tree of $build" >&2; exit 1; }
  cp -L "$found" "$work/source/dtcheck/"
done

platform=${DTCHECK_WHEEL_PLATFORM:-$("$python" -c 'import sysconfig; print(sysconfig.get_platform().replace("-", "_").replace(".", "_"))')}
cat > "$work/source/setup.cfg" <<EOF
[bdist_wheel]
python_tag = py3
plat_name = $platform
EOF

mkdir -p "$out"
PYTHONDONTWRITEBYTECODE=1 "$python" -m pip wheel --quiet --no-build-isolation --no-deps --no-index \
  --wheel-dir "$out" "$work/source"
ls "$out"/dtcheck-*-py3-none-"$platform".whl
