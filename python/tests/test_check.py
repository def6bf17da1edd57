"""dtcheck.check against the tool, which runs dt_parse in C: the same answer
for every pair of a table of expressions and values, str or bytes, and the
same message and place for each malformed expression."""

import json
import subprocess
import threading
from pathlib import Path

import pytest

import dtcheck
from conftest import FIXTURE

EXPRESSIONS = [
    "port", "portrange", "or(port, portrange)", "range(1, 65535)", "bool", "integer", "float", "string",
    "ip4addr", "ip6addr", "ipaddr", "cidr4", "macaddr", "hostname", "list(ip4addr)", "neg(bool)",
    "not('x')", "and(uinteger, max(9))", "'on', 5, inf", "regex('^[a-z]+$')", "rangelength(2, 4)",
    "or(port", "", ",",
]
VALUES = [
    b"80", b"0", b"65535", b"65536", b"8000-8080", b"-1.5e3", b"on", b"off", b"yes", b"x", b"",
    b" 80", b"10.0.0.1", b"10.0.0.300", b"::1", b"10.0.0.0/8", b"00:11:22:33:44:55", b"router.lan",
    b"10.0.0.1 10.0.0.2", b"!on", b"abc", b"inf", b"5.0", b"0x10", b"caf\xc3\xa9", b"\xff\xfe", b"a\tb",
]


def tool_answers(tool, expression, values):
    """The tool's result line for each value, values given as arguments."""
    run = subprocess.run([tool, "--", expression, *values], capture_output=True, check=False)
    lines = run.stdout.decode().split("\n")[: len(values)]
    assert len(lines) == len(values), run
    return lines


@pytest.mark.parametrize("expression", EXPRESSIONS)
def test_answers_equal_the_tools(tool, expression):
    expected = tool_answers(tool, expression, VALUES)
    for value, answer in zip(VALUES, expected):
        got = dtcheck.check(expression, value)
        assert str(got) == answer, (expression, value)
        assert isinstance(got, dtcheck.Result)
        # A str holding the same bytes answers the same.
        assert dtcheck.check(expression.encode(), value.decode("utf-8", "surrogateescape")) == got


MALFORMED = ["foo", "'abc", "port)", "   ", "or(port, portrnge)", "range(1, 2", "list(", "'a' 'b'", "\"x"]


@pytest.mark.parametrize("expression", MALFORMED)
def test_malformed_expressions_raise_the_engines_message(tool, expression, capfd):
    run = subprocess.run([tool, "--", expression, "1"], capture_output=True, text=True, check=False)
    message = run.stdout.split("\n")[0]
    if not message.startswith("Syntax error"):
        # Not malformed for dt_parse (an element dropped): no raise either.
        assert dtcheck.check(expression, "1") == dtcheck.Result.NONE
        return
    with pytest.raises(dtcheck.ExpressionError) as raised:
        dtcheck.check(expression, "1")
    assert raised.value.message == message
    # The caret under the expression on the tool's standard error.
    lines = run.stderr.split("\n")
    caret = next(line for line in lines if line.strip() == "^")
    shown = next(i for i, line in enumerate(lines) if line == "dtcheck: " + expression)
    assert lines[shown + 1] == caret
    assert raised.value.column == caret.index("^") - len("dtcheck: ")
    assert isinstance(raised.value, ValueError)
    # Nothing reached standard output: dt_parse was never asked.
    assert capfd.readouterr().out == ""


LINE_ENDS = ["port\n", "\rport", "port\nx", "port,\nx", "\n\n", " \r ", "or(\nport, portrange)", "range(1,\r5)",
             "'a\nb'", "list(\rport)", "port\r\n"]


@pytest.mark.parametrize("expression", LINE_ENDS)
def test_line_ends_in_expressions_agree_with_the_tool(tool, expression, capfd):
    # A newline or CR in an expression: malformed for dt_parse (the tool's
    # "Syntax error" line) exactly when check() raises ExpressionError with
    # that message, and nothing reaches standard output; else the tool's
    # answer.
    run = subprocess.run([tool, "--", expression, "80"], capture_output=True, text=True, check=False)
    first = run.stdout.split("\n")[0]
    if first.startswith("Syntax error"):
        with pytest.raises(dtcheck.ExpressionError) as raised:
            dtcheck.check(expression, "80")
        assert raised.value.message == first
    else:
        assert str(dtcheck.check(expression, "80")) == first
    assert capfd.readouterr().out == ""


def test_values_with_a_nul_byte_are_of_no_type():
    assert dtcheck.check("string", b"a") == dtcheck.Result.STRING
    assert dtcheck.check("string", b"a\0b") == dtcheck.Result.NONE
    assert dtcheck.check("string", "a\0") == dtcheck.Result.NONE
    with pytest.raises(ValueError):
        dtcheck.check("string\0", "a")


def test_arguments_are_text_or_bytes():
    assert dtcheck.check(bytearray(b"port"), memoryview(b"80")) == dtcheck.Result.NUMBER
    # A str reaches the library as the bytes os.fsdecode made it from.
    pattern = b"regex('^\xff\xfe[\xc3][\xa9]$')"
    assert dtcheck.check(pattern, b"\xff\xfe\xc3\xa9") == dtcheck.Result.STRING
    assert dtcheck.check(pattern, "\udcff\udcfe\u00e9") == dtcheck.Result.STRING
    assert dtcheck.check(pattern, "??\u00e9") == dtcheck.Result.NONE
    for expression, value in [(5, "80"), ("port", 80), (None, "x"), ("port", None)]:
        with pytest.raises(TypeError):
            dtcheck.check(expression, value)


def test_results_read_as_the_tool_writes_them():
    assert [str(r) for r in dtcheck.Result] == ["none", "bool", "number", "string"]
    assert not dtcheck.check("port", "x")
    assert dtcheck.check("port", "80") and dtcheck.check("port", "80") == 2


def test_uci_reads_the_store_of_the_environment(monkeypatch):
    monkeypatch.setenv("UCI_CONFDIR", str(FIXTURE / "config"))
    assert dtcheck.check("uci('network', '@interface')", "lan") == dtcheck.Result.STRING
    assert dtcheck.check("uci('network', '@interface')", "guest") == dtcheck.Result.NONE
    assert dtcheck.check("uci('network', 'wan', 'proto')", "pppoe") == dtcheck.Result.STRING


def test_threads_get_the_answers_of_one():
    pairs = [(e, v) for e in EXPRESSIONS[:12] for v in VALUES]
    expected = [dtcheck.check(e, v) for e, v in pairs]
    seen = []

    def run():
        seen.append([dtcheck.check(e, v) for _ in range(20) for e, v in pairs][-len(pairs):])

    threads = [threading.Thread(target=run) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert seen == [expected] * 8


FAST_VALUES = VALUES + [b"8\x000", b"\x00", "80", "x\x00", "caf\u00e9", "\udcff\udcfe", "\u00e9\udc80", ""]


def test_repeated_expression_answers_as_the_first_call(monkeypatch):
    """A call with the expression of the call before takes a shorter way;
    its answers are those of the full way on the same pairs, which another
    expression in between forces."""
    from dtcheck import _check

    for expression in EXPRESSIONS + [e.encode() for e in EXPRESSIONS[:6]]:
        if expression in ("or(port", "", ","):
            continue
        full = []
        for value in FAST_VALUES:
            dtcheck.check("bool", "x")  # another expression: the next call goes the full way
            full.append(dtcheck.check(expression, value))
        dtcheck.check(expression, "1")
        repeated = [dtcheck.check(expression, value) for value in FAST_VALUES]
        assert repeated == full, expression
    # The shorter way is taken: plain values of the same expression never
    # reach the full way; a NUL byte, a lone surrogate and another type do.
    full_way = []
    original = _check._check
    monkeypatch.setattr(_check, "_check", lambda e, v: full_way.append(v) or original(e, v))
    dtcheck.check("port", "1")
    full_way.clear()
    for value in ["80", b"8080", "x", b"", "caf\u00e9"]:
        dtcheck.check("port", value)
    assert full_way == []
    for value in ["8\x000", b"\x00", "\udcff", bytearray(b"80")]:
        dtcheck.check("port", value)
    assert full_way == ["8\x000", b"\x00", "\udcff", bytearray(b"80")]


def test_a_malformed_expression_raises_every_time():
    for _ in range(3):
        with pytest.raises(dtcheck.ExpressionError):
            dtcheck.check("foo", "1")
    dtcheck.check("port", "1")
    with pytest.raises(dtcheck.ExpressionError):
        dtcheck.check("foo", "1")


def test_threads_alternating_expressions_keep_their_own():
    """Each thread's expression with its own bytes, however the threads
    interleave between the calls' steps."""
    import sys

    kept = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    wrong = []

    def run(expression, want):
        for _ in range(20000):
            if dtcheck.check(expression, "80") != want:
                wrong.append(expression)

    try:
        threads = [threading.Thread(target=run, args=pair)
                   for pair in [("port", dtcheck.Result.NUMBER), ("string", dtcheck.Result.STRING)] * 2]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(kept)
    assert wrong == []


def test_version_is_the_libraries_and_the_packages(tool):
    # The library's word, the tool's, and the version pip records agree.
    told = subprocess.run([tool, "--version"], capture_output=True, text=True, check=True).stdout.split()
    assert told[0] == "dtcheck" and told[1] == dtcheck.__version__
    pyproject = (Path(__file__).resolve().parents[1] / "pyproject.toml").read_text()
    assert f'version = "{dtcheck.__version__}"' in pyproject
    with pytest.raises(AttributeError):
        dtcheck.__no_such_thing__


def test_json_gives_every_byte_back(tool):
    # Bytes that are no UTF-8 come as \udcXX in every field of the tool's
    # JSON, which Python's surrogateescape turns back into the bytes: no
    # byte reads back as another character, and well-formed UTF-8 stays.
    value = bytes(range(1, 256)) + "é€😀".encode() + b"\xe2\x82a\xed\xa0\x80\xc0\xaf"
    literal = b"'" + value.replace(b"\\", b"\\\\").replace(b"'", b"\\'").replace(b",", b"\\,") \
        .replace(b"(", b"\\(").replace(b")", b"\\)") + b"'"
    run = subprocess.run([tool, "--json", "--explain", literal, value], capture_output=True, check=False)
    assert run.returncode == 0, run.stderr
    record = json.loads(run.stdout.decode("utf-8"))
    back = lambda text: text.encode("utf-8", "surrogateescape")
    assert back(record["value"]) == value
    assert back(record["trace"]["text"]) == literal
    assert back(record["trace"]["value"]) == value
    assert "\u00d0" not in record["value"] and "\udcd0" in record["value"]
