"""dtcheck.Schema against the tool's --schema --json, which formats the same
library's records: every field of every violation on the fixture tree, the
packages chosen and strict; then what only the binding shows: bytes kept
whole, errors as exceptions, threads sharing one schema."""

import errno
import json
import os
import subprocess
import threading

import pytest

import dtcheck
from conftest import FIXTURE

SCHEMA = FIXTURE / "network-device.schema"
CONFIG = FIXTURE / "config"


def tool_records(tool, *arguments):
    run = subprocess.run([tool, "--schema", str(SCHEMA), "--confdir", str(CONFIG), "--json", *arguments],
                         capture_output=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    return [json.loads(line) for line in run.stdout.decode().splitlines()]


def as_record(v):
    """A violation as the tool's JSON writes it: absent fields are None in both."""
    return {
        "kind": str(v.kind), "file": v.file, "line": v.line, "package": v.package, "section": v.section,
        "type": v.type, "index": v.index, "option": v.option, "item": v.item,
        "value": None if v.value is None else v.value.decode(), "expression": v.expression,
        "rule_line": v.rule_line, "rule_file": v.rule_file, "severity": str(v.severity),
        "condition": v.condition, "message": v.message, "suggestion": v.suggestion,
    }


@pytest.mark.parametrize("arguments", [(), ("--strict",)])
def test_violation_lines_equal_the_tools(tool, arguments):
    run = subprocess.run([tool, "--schema", str(SCHEMA), "--confdir", str(CONFIG), *arguments],
                         capture_output=True, check=False)
    got = dtcheck.Schema.load(SCHEMA).check(str(CONFIG), strict="--strict" in arguments)
    assert [str(v) for v in got] == run.stdout.decode().splitlines()


@pytest.mark.parametrize("arguments", [(), ("--strict",), ("dhcp", "network"), ("--strict", "system")])
def test_violations_equal_the_tools(tool, arguments):
    strict = "--strict" in arguments
    packages = [a for a in arguments if not a.startswith("--")] or None
    expected = tool_records(tool, *arguments)
    got = dtcheck.Schema.load(SCHEMA).check(str(CONFIG), packages=packages, strict=strict)
    assert expected, "the fixture plants violations"
    for v, record in zip(got, expected):
        # The tool prints the library's record: its words, name, figures,
        # alternative and piece.
        phrase, code, figures = record.pop("reason"), record.pop("reason_code", None), record.pop("figures", [])
        alternative, piece = record.pop("alternative", None), record.pop("piece", None)
        assert as_record(v) == record
        assert (v.reason is None) == (phrase is None)
        if code is not None:
            assert v.reason.code != 0 and list(v.reason.figures) == figures
            assert (v.reason.name, v.reason.text) == (code, phrase)
            assert (v.reason.alternative, v.reason.piece) == (alternative, piece)
        elif v.reason is not None:
            assert v.reason.code == 0 and v.reason.text == phrase and v.reason.name is None
        assert v.confdir == str(CONFIG)
    assert len(got) == len(expected)
    if packages:
        assert [v.package for v in got if v.package] == sorted(
            (v.package for v in got if v.package), key=packages.index)


def test_rules_and_packages_as_written():
    schema = dtcheck.Schema.load(SCHEMA)
    lines = [n for n, text in enumerate(SCHEMA.read_text().splitlines(), 1)
             if text.strip() and not text.lstrip().startswith("#")]
    assert [r.line for r in schema.rules] == lines
    first = schema.rules[0]
    assert (first.package, first.section, first.type, first.option, first.required, first.expression) == (
        "network", None, "interface", "device", False, "string")
    assert schema.packages == ["network", "wireless", "firewall", "dhcp", "system"]


@pytest.fixture
def store(tmp_path):
    def make(files):
        for name, content in files.items():
            (tmp_path / name).write_bytes(content)
        return tmp_path
    return make


def test_values_come_back_byte_for_byte(store):
    odd = [b"\xff\xfe", b"caf\xc3\xa9", b"a\tb c", b"\x01\x7f", b"x" * 5000]
    text = b"config s 'one'\n" + b"".join(b"\tlist v '" + v + b"'\n" for v in odd)
    root = store({"pkg": text})
    violations = dtcheck.Schema.parse("pkg.@s.v port\n").check(root)
    assert [v.value for v in violations] == odd
    assert [v.item for v in violations] == list(range(len(odd)))
    assert {(v.kind, v.section, v.type, v.index, v.option) for v in violations} == {
        (dtcheck.Kind.VALUE, "one", "s", 0, "v")}
    # A store's path that is no UTF-8 is given and told back as os.fsdecode has it.
    raw = os.fsencode(str(root)) + b"/\xff"
    os.mkdir(raw)
    with open(raw + b"/pkg", "wb") as f:
        f.write(text)
    again = dtcheck.Schema.parse(b"pkg.@s.v port\n").check(raw)
    assert [v.value for v in again] == odd
    assert os.fsencode(again[0].file) == raw + b"/pkg"


def test_every_bad_rule_is_told():
    text = ("# comment\n"
            "a.b.c port\n"
            "a.b.d foo\n"          # unrecognized function
            "a..e port\n"          # no section name
            "a.b.f or(port\n"      # keeps no element
            "a.b.g 'x\n"           # unterminated
            "a.@t required\n")
    with pytest.raises(dtcheck.SchemaError) as raised:
        dtcheck.Schema.parse(text, name="rules.schema")
    errors = raised.value.errors
    assert [e.line for e in errors] == [3, 4, 5, 6]
    assert all(e.source == "rules.schema" for e in errors)
    assert errors[0].message == "unrecognized function 'foo' (dtcheck --list names them all)"
    assert errors[3].message == "unterminated string: the quote here is not closed within its element"
    assert "rules.schema:3: unrecognized function 'foo'" in str(raised.value)
    assert isinstance(raised.value, ValueError)


@pytest.mark.parametrize("text", ["", "# nothing but a comment\n\n"])
def test_a_schema_without_rules_is_refused(text):
    with pytest.raises(dtcheck.SchemaError) as raised:
        dtcheck.Schema.parse(text)
    assert [e.message for e in raised.value.errors] == ["no rules"]


def test_a_schema_file_that_cannot_be_read(tmp_path):
    with pytest.raises(dtcheck.SchemaError) as raised:
        dtcheck.Schema.load(tmp_path / "missing.schema")
    assert [(e.line, e.message) for e in raised.value.errors] == [(0, "no such file")]


def test_store_directory_and_package_faults(tmp_path):
    schema = dtcheck.Schema.load(SCHEMA)
    with pytest.raises(FileNotFoundError):
        schema.check(tmp_path / "nowhere")
    (tmp_path / "file").write_text("x")
    with pytest.raises(NotADirectoryError):
        schema.check(tmp_path / "file")
    with pytest.raises(ValueError, match="nope"):
        schema.check(CONFIG, packages=["network", "nope"])
    with pytest.raises(TypeError):
        schema.check(CONFIG, packages="network")
    missing = schema.check(tmp_path, packages=["dhcp"])
    assert [(v.kind, v.package, v.line) for v in missing] == [(dtcheck.Kind.MISSING_PACKAGE, "dhcp", None)]
    assert missing[0].reason is not None and missing[0].reason.text == "no such file"


def test_malformed_package_names_its_line(store):
    root = store({"pkg": b"config s 'one'\n\toption v 'open\nconfig s 'two'\n"})
    (v,) = dtcheck.Schema.parse("pkg.@s.v port\n").check(root)
    assert v.kind == dtcheck.Kind.MALFORMED_PACKAGE and str(v.kind) == "malformed-package"
    assert v.quote_line == 2
    assert v.reason.text == "unterminated quote"


def test_threads_share_one_schema():
    schema = dtcheck.Schema.load(SCHEMA)
    expected = schema.check(CONFIG, strict=True)
    seen = []

    def run():
        for _ in range(10):
            got = schema.check(CONFIG, strict=True)
        seen.append(got)

    threads = [threading.Thread(target=run) for _ in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert seen == [expected] * 6


def test_a_closed_schema_checks_nothing():
    with dtcheck.Schema.load(SCHEMA) as schema:
        assert schema.check(CONFIG)
    with pytest.raises(ValueError, match="closed"):
        schema.check(CONFIG)
    schema.close()  # again: nothing happens


def test_links_out_of_the_directory_are_not_followed(tmp_path):
    (tmp_path / "outside").mkdir()
    (tmp_path / "outside" / "pkg").write_bytes(b"config s 'one'\n\toption v 'secret'\n")
    root = tmp_path / "tree"
    root.mkdir()
    (root / "pkg").symlink_to("../outside/pkg")
    schema = dtcheck.Schema.parse("pkg.@s.v port\n")
    (v,) = schema.check(root)
    assert (v.kind, str(v.kind), v.package, v.line) == (dtcheck.Kind.OUTSIDE_LINK, "outside-link", "pkg", None)
    assert v.reason.text == "a symbolic link out of the directory, not followed"
    (v,) = schema.check(root, follow_links=True)
    assert (v.kind, v.value) == (dtcheck.Kind.VALUE, b"secret")


@pytest.mark.parametrize("call", [
    lambda schema, root: dtcheck.Schema.load(str(SCHEMA) + "\0junk"),
    lambda schema, root: dtcheck.Schema.load(SCHEMA, b"x.schema\0"),
    lambda schema, root: dtcheck.Schema.parse("pkg.@s.v port\n", name="name\0junk"),
    lambda schema, root: schema.check(str(root) + "\0junk"),
    lambda schema, root: schema.check(root, packages=["pkg\0junk"]),
    lambda schema, root: schema.check(root, packages=[b"pkg\0"]),
    lambda schema, root: schema.run([root, str(root) + "\0"]),
    lambda schema, root: dtcheck.explain("uci('pkg', '@s')", "one", str(root) + "\0junk"),
])
def test_nul_bytes_in_paths_and_names_raise(store, call):
    # C would read each of these up to the NUL: another path, another name.
    root = store({"pkg": b"config s 'one'\n\toption v 'x'\n"})
    schema = dtcheck.Schema.parse("pkg.@s.v port\n")
    with pytest.raises(ValueError, match="null byte"):
        call(schema, root)


def test_directories_that_cannot_be_checked_raise_their_errno(tmp_path):
    schema = dtcheck.Schema.parse("pkg.@s.v port\n")
    (tmp_path / "loop").symlink_to("loop")
    (tmp_path / "file").write_text("x")
    cases = [(tmp_path / "nowhere", FileNotFoundError, errno.ENOENT),
             (tmp_path / "file", NotADirectoryError, errno.ENOTDIR),
             (tmp_path / "file" / "below", NotADirectoryError, errno.ENOTDIR),
             (tmp_path / "loop", OSError, errno.ELOOP),
             (tmp_path / ("x" * 5000), OSError, errno.ENAMETOOLONG)]
    if os.geteuid() != 0:  # root searches every directory
        (tmp_path / "locked").mkdir()
        (tmp_path / "locked" / "tree").mkdir()
        (tmp_path / "locked").chmod(0)
        cases.append((tmp_path / "locked" / "tree", PermissionError, errno.EACCES))
    for path, kind, code in cases:
        with pytest.raises(kind) as raised:
            schema.check(path)
        assert raised.value.errno == code, path
        assert raised.value.filename == str(path)
        # The same as os.listdir raises for it.
        with pytest.raises(OSError) as listed:
            os.listdir(path)
        assert type(raised.value) is type(listed.value), path
        assert raised.value.errno == listed.value.errno


def test_a_fifo_is_no_schema_file(tmp_path):
    # open() used to wait for a writer for good; the wait is bounded here.
    fifo = tmp_path / "rules.schema"
    os.mkfifo(fifo)
    told = []

    def load():
        try:
            dtcheck.Schema.load(fifo)
        except dtcheck.SchemaError as error:
            told.append([(e.line, e.message) for e in error.errors])

    thread = threading.Thread(target=load, daemon=True)
    thread.start()
    thread.join(10)
    if thread.is_alive():  # set the load free, then fail
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        pytest.fail("Schema.load waited on a FIFO with no writer")
    assert told == [[(0, "not a regular file")]]


def test_close_while_other_threads_check():
    # Each round: threads in check() (the C call runs without the
    # interpreter's lock) while another closes the schema. A check that got
    # the schema ends with its violations, one that came after the close
    # raises ValueError; none may crash.
    for _ in range(30):
        schema = dtcheck.Schema.load(SCHEMA)
        expected = schema.check(CONFIG, strict=True)
        outcomes = []
        start = threading.Barrier(5)

        def run():
            start.wait()
            for _ in range(20):
                try:
                    outcomes.append(schema.check(CONFIG, strict=True) == expected)
                except ValueError as error:
                    outcomes.append(str(error))

        threads = [threading.Thread(target=run) for _ in range(4)]
        for t in threads:
            t.start()
        start.wait()
        schema.close()
        for t in threads:
            t.join()
        assert set(outcomes) <= {True, "the schema is closed"}
        assert len(outcomes) == 80
        with pytest.raises(ValueError, match="closed"):
            schema.rules


def test_explain_reads_a_directory_given_without_links_out(tmp_path, monkeypatch):
    (tmp_path / "outside").mkdir()
    (tmp_path / "outside" / "pkg").write_bytes(b"config s 'one'\n")
    root = tmp_path / "tree"
    root.mkdir()
    (root / "pkg").symlink_to("../outside/pkg")
    (root / "inner").symlink_to(tmp_path / "outside" / "pkg")
    (root / "sub").mkdir()
    (root / "sub" / "kept").write_bytes(b"config s 'two'\n")
    (root / "kept").symlink_to("sub/kept")
    assert dtcheck.explain("uci('kept', '@s')", "two", root).result == dtcheck.Result.STRING
    for package in ("pkg", "inner"):
        got = dtcheck.explain(f"uci('{package}', '@s')", "one", root)
        assert got.result == dtcheck.Result.NONE
        assert "a symbolic link out of the directory, not followed" in (got.reason.detail or got.reason.text)
    # Without a directory, the store check() reads: links followed, as on a device.
    monkeypatch.setenv("UCI_CONFDIR", str(root))
    assert dtcheck.check("uci('pkg', '@s')", "one") == dtcheck.Result.STRING


def test_a_run_tells_what_checks_of_its_directories_tell(tmp_path):
    # The run checks its directories one after another in one workspace:
    # a large tree, a small one, a smaller one of the large one's lines, a
    # malformed one and the large one again tell what a check of each
    # alone tells.
    schema = dtcheck.Schema.parse("net.@iface.port port\nnet.@iface.addr required ip4addr\nother.@x.y bool\n")
    large = "".join(f"config iface\n\toption port '{70000 + i if i % 9 == 0 else i}'\n\toption addr '10.0.0.{i % 300}'\n"
                    for i in range(2000))
    trees = {"a": large, "b": "config iface\n\toption port 'x'\n", "c": large[: len(large) // 3],
             "d": "config iface\n\toption port '1\n"}
    for name, text in trees.items():
        (tmp_path / name).mkdir()
        (tmp_path / name / "net").write_text(text)
    dirs = [tmp_path / name for name in ("a", "b", "c", "d", "a")]
    alone = [v for d in dirs for v in schema.check(d)]
    told = [v for v in schema.run(dirs) if v.kind not in (dtcheck.Kind.UNUSED_RULE, dtcheck.Kind.DUPLICATE_RULE)]
    assert [str(v) for v in told] == [str(v) for v in alone]
    assert len(alone) > 300
