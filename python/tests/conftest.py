"""The package is tested from this tree, against the libraries and the tool
of the build directory that DTCHECK_BUILD_DIR names (ctest sets it)."""

import os
import shutil
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import dtcheck  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
FIXTURE = REPO / "tests" / "fixtures" / "schema"
BUILD = os.environ.get("DTCHECK_BUILD_DIR")
BUILD = os.path.abspath(BUILD) if BUILD else None
if BUILD:
    dtcheck.use_libraries(BUILD)


@pytest.fixture(scope="session")
def tool():
    """The dtcheck tool the libraries' answers are compared with."""
    path = os.path.join(BUILD, "dtcheck") if BUILD else shutil.which("dtcheck")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("no dtcheck tool: set DTCHECK_BUILD_DIR")
    return path
