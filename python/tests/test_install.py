"""The package built and installed with Debian's pip and setuptools, as the
README says, then found its libraries where it looks for them."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import BUILD, FIXTURE

PACKAGE = Path(__file__).resolve().parents[1]
LIBRARIES = ["libdtcheck.so.1", "libdtcheck-schema.so.2", "libdtcheck-uci.so.2"]
PROBE = ("import dtcheck; print(dtcheck.check('or(port, portrange)', '8000-8080'), "
         "len(dtcheck.Schema.load(%r).check(%r)))" % (str(FIXTURE / "network-device.schema"), str(FIXTURE / "config")))


def pip_available():
    return subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True).returncode == 0


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    if not pip_available():
        if os.environ.get("CI") == "true":
            pytest.fail("pip is missing (apt-get install python3-pip)")
        pytest.skip("pip is missing (apt-get install python3-pip)")
    work = tmp_path_factory.mktemp("install")
    # A copy, so that setuptools writes nothing into the tree.
    source = work / "source"
    shutil.copytree(PACKAGE, source, ignore=shutil.ignore_patterns("tests", "bench", "build", "*.egg-info",
                                                                  "__pycache__"))
    target = work / "site"
    run = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-deps",
                          "--no-index", "--target", str(target), str(source)], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert (target / "dtcheck" / "__init__.py").exists()
    return target


def run_probe(site, **environment):
    env = {k: v for k, v in os.environ.items() if k not in ("DTCHECK_LIBRARY_PATH", "LD_LIBRARY_PATH")}
    env.update(environment, PYTHONPATH=str(site), PYTHONDONTWRITEBYTECODE="1")
    return subprocess.run([sys.executable, "-c", PROBE], capture_output=True, text=True, env=env, cwd="/")


@pytest.mark.skipif(not BUILD, reason="needs DTCHECK_BUILD_DIR")
def test_libraries_named_by_the_environment(installed):
    run = run_probe(installed, DTCHECK_LIBRARY_PATH=os.pathsep.join(["/nonexistent", BUILD]))
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["string", "12"]


@pytest.mark.skipif(not BUILD, reason="needs DTCHECK_BUILD_DIR")
def test_libraries_next_to_the_package(installed, tmp_path):
    site = tmp_path / "site"
    shutil.copytree(installed, site)
    for name in LIBRARIES:
        shutil.copy(os.path.join(BUILD, name), site / "dtcheck" / name)
    run = run_probe(site)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["string", "12"]


def test_no_library_anywhere_says_where_it_looked(installed):
    run = run_probe(installed)
    if run.returncode == 0:
        pytest.skip("the system's loader finds an installed libdtcheck")
    assert "LibraryError" in run.stderr and "libdtcheck.so.1 was not found" in run.stderr
    assert str(installed / "dtcheck" / "libdtcheck.so.1") in run.stderr
