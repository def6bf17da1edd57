#!/bin/sh
# The Python package as users get it, with Debian's python3:
#  - the wheel of python/build_wheel.sh installed into a fresh venv (no
#    system site packages) in a scratch directory, and imported from another
#    directory with a bare environment: it must find all three libraries in
#    the venv, none from the build tree, and no file of it names that tree;
#  - the README's source installs: a venv made with --system-site-packages,
#    and pip's --target, each then given the build's libraries.
# Without venv, pip, setuptools or wheel for python3 the test is skipped
# (77); in CI (CI=true) that fails.
#   tests/python_wheel_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
python=${DTCHECK_PYTHON:-/usr/bin/python3}

missing=
for module in venv ensurepip pip setuptools wheel; do
  "$python" -c "import $module" 2>/dev/null || missing="$missing $module"
done
if [ -n "$missing" ]; then
  message="python3 lacks:$missing (apt-get install python3-venv python3-pip python3-setuptools python3-wheel)"
  if [ "${CI:-}" = true ]; then echo "$message" >&2; exit 1; fi
  echo "skipped: $message"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

version=$("$build/dtcheck" --version | sed -n 's/^dtcheck //p')
[ -n "$version" ] || { echo "no version from $build/dtcheck --version" >&2; exit 1; }
cp -R "$repo/tests/fixtures/schema" "$work/fixture"
mkdir -p "$work/elsewhere"

# Prints the answers, then every libdtcheck file the process mapped.
cat > "$work/probe.py" <<'EOF'
import sys
import dtcheck
print(dtcheck.check("or(port, portrange)", "8000-8080"), dtcheck.check("port", "x"))
schema = dtcheck.Schema.load(sys.argv[1] + "/network-device.schema")
print(len(schema.check(sys.argv[1] + "/config")), dtcheck.__version__)
with open("/proc/self/maps") as maps:
    mapped = sorted({line.split()[-1] for line in maps if "libdtcheck" in line})
for path in mapped:
    print("mapped", path)
EOF
# A bare environment, run from a directory that holds nothing of ours.
probe() { # PYTHON [NAME=VALUE...]
  interpreter=$1
  shift
  (cd "$work/elsewhere" && env -i PATH=/usr/bin:/bin HOME="$work" PYTHONDONTWRITEBYTECODE=1 "$@" \
     "$interpreter" "$work/probe.py" "$work/fixture")
}
expect_answers() { # WHAT OUTPUT
  answers=$(printf '%s\n' "$2" | sed -n 1,2p | tr '\n' ' ')
  [ "$answers" = "string none 12 $version " ] || fail "$1: answered '$answers', not 'string none 12 $version'"
}

# The wheel.
if ! "$repo/python/build_wheel.sh" "$build" "$work/wheel" > "$work/built" 2>&1; then
  cat "$work/built" >&2
  fail "python/build_wheel.sh failed"
else
  wheel=$(tail -n 1 "$work/built")
  listed=$("$python" -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$wheel")
  for library in libdtcheck.so.1 libdtcheck-uci.so.2 libdtcheck-schema.so.; do
    printf '%s\n' "$listed" | grep -q "^dtcheck/$library" || fail "the wheel lacks dtcheck/$library"
  done
  "$python" -m venv "$work/venv"
  if ! "$work/venv/bin/python" -m pip install --quiet --no-index --no-deps "$wheel" > "$work/pip" 2>&1; then
    cat "$work/pip" >&2
    fail "pip install of the wheel into a fresh venv failed"
  else
    package=$("$work/venv/bin/python" -c 'import dtcheck, os; print(os.path.dirname(dtcheck.__file__))' 2>&1)
    case $package in "$work/venv/"*) ;; *) fail "the venv imports dtcheck from '$package'" ;; esac
    if grep -rlF "$build" "$package" > "$work/names-build" 2>/dev/null; then
      fail "files of the installed wheel name the build tree: $(cat "$work/names-build")"
    fi
    if output=$(probe "$work/venv/bin/python" 2>&1); then
      expect_answers "the wheel" "$output"
      mapped=$(printf '%s\n' "$output" | sed -n 's/^mapped //p')
      for library in libdtcheck.so.1 libdtcheck-uci.so.2 libdtcheck-schema.so.; do
        printf '%s\n' "$mapped" | grep -q "^$package/$library" || fail "the wheel's $library was not the one loaded"
      done
      outside=$(printf '%s\n' "$mapped" | grep -v "^$package/" || true)
      [ -z "$outside" ] || fail "libraries loaded from outside the installed wheel: $outside"
    else
      fail "the installed wheel: $output"
    fi
  fi
fi

# The source installs, as the README writes them, with the build's libraries.
cp -R "$repo/python" "$work/source"
rm -rf "$work/source/tests" "$work/source/bench"
"$python" -m venv --system-site-packages "$work/system-venv"
if ! (cd "$work" && system-venv/bin/python -m pip install --quiet --no-build-isolation ./source) > "$work/pip" 2>&1; then
  cat "$work/pip" >&2
  fail "pip install --no-build-isolation in a venv with --system-site-packages failed"
elif output=$(probe "$work/system-venv/bin/python" DTCHECK_LIBRARY_PATH="$build" 2>&1); then
  expect_answers "the venv with system site packages" "$output"
else
  fail "the venv with system site packages: $output"
fi
if ! (cd "$work" && "$python" -m pip install --quiet --no-build-isolation --target site ./source) > "$work/pip" 2>&1; then
  cat "$work/pip" >&2
  fail "pip install --no-build-isolation --target failed"
elif output=$(probe "$python" PYTHONPATH="$work/site" DTCHECK_LIBRARY_PATH="$build" 2>&1); then
  expect_answers "--target" "$output"
else
  fail "--target: $output"
fi

[ "$failures" -eq 0 ] || exit 1
echo "python wheel and installs ok"
