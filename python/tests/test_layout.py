"""The ctypes records are the C header's: every field's offset and every
record's size, as a C compiler lays them out from include/dtcheck-schema.h,
equal what ctypes computes from the binding's declarations."""

import ctypes
import os
import shutil
import subprocess

import pytest

from conftest import REPO
from dtcheck import _native

RECORDS = {
    "dts_reason": _native.ReasonRecord,
    "dts_violation": _native.ViolationRecord,
    "dts_message": _native.Message,
    "dts_rule": _native.RuleRecord,
}


def compiled_layout(tmp_path):
    compiler = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if compiler is None:
        if os.environ.get("CI") == "true":
            pytest.fail("no C compiler to lay out the header's records")
        pytest.skip("no C compiler")
    lines = ["#include <stddef.h>", "#include <stdio.h>", "#include <dtcheck-schema.h>", "int main(void) {"]
    for name, record in RECORDS.items():
        lines.append(f'  printf("{name} sizeof %zu\\n", sizeof({name}));')
        for field, *_ in record._fields_:
            lines.append(f'  printf("{name} {field} %zu\\n", offsetof({name}, {field}));')
    lines += ["  return 0;", "}"]
    source = tmp_path / "layout.c"
    source.write_text("\n".join(lines) + "\n")
    program = tmp_path / "layout"
    subprocess.run([compiler, "-I", str(REPO / "include"), "-o", str(program), str(source)], check=True)
    out = subprocess.run([str(program)], capture_output=True, text=True, check=True).stdout
    return {tuple(line.split()[:2]): int(line.split()[2]) for line in out.splitlines()}


def test_records_match_the_header(tmp_path):
    layout = compiled_layout(tmp_path)
    for name, record in RECORDS.items():
        assert ctypes.sizeof(record) == layout[(name, "sizeof")], name
        for field, *_ in record._fields_:
            assert getattr(record, field).offset == layout[(name, field)], (name, field)
