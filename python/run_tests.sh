#!/bin/sh
# The binding's pytest tests with Debian's python3, against the libraries
# and the tool of the build directory $1. Without pytest the run is skipped
# (77) on a developer's machine; in CI (CI=true) it fails.
#   python/run_tests.sh BUILD_DIR [PYTEST_ARGUMENTS...]
set -eu
build=$(cd "$1" && pwd)
shift
python=${DTCHECK_PYTHON:-/usr/bin/python3}
if ! "$python" -c 'import pytest' 2>/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "pytest is missing for $python (apt-get install python3-pytest)" >&2
    exit 1
  fi
  echo "skipped: pytest is missing for $python (apt-get install python3-pytest)"
  exit 77
fi
# Nothing written into the source tree: no byte code, no pytest cache.
DTCHECK_BUILD_DIR=$build PYTHONDONTWRITEBYTECODE=1 exec "$python" -m pytest -q -p no:cacheprovider \
  "$(dirname "$0")/tests" "$@"
