"""dtcheck.explain: the answer check() gives and the reason the library
words, the same as the tool's for a table of expressions and values, and
the record's fields for an "or" and a list."""

import json
import subprocess

import pytest

import dtcheck
from test_check import EXPRESSIONS, VALUES


def tool_reasons(tool, expression, values):
    """The tool's JSON line for each value: result and reason."""
    run = subprocess.run([tool, "--json", "--", expression, *values], capture_output=True, check=False)
    lines = [json.loads(line) for line in run.stdout.decode().splitlines()]
    assert len(lines) == len(values), run
    return lines


@pytest.mark.parametrize("expression", [e for e in EXPRESSIONS if e not in ("or(port", "", ",")])
def test_reasons_equal_the_tools(tool, expression):
    for value, told in zip(VALUES, tool_reasons(tool, expression, VALUES)):
        got = dtcheck.explain(expression, value)
        assert got.result == dtcheck.check(expression, value), (expression, value)
        assert str(got.result) == told["result"]
        assert bool(got) == (got.result != dtcheck.Result.NONE)
        if got.result != dtcheck.Result.NONE:
            assert got.reason is None
            continue
        reason = told["reason"]
        assert got.reason is not None, (expression, value)
        assert (got.reason.name, list(got.reason.figures)) == (reason["code"], reason["figures"]), (expression, value)
        assert got.reason.alternative == reason.get("alternative"), (expression, value)
        assert got.reason.piece == reason.get("piece"), (expression, value)
        # The record keeps every byte (decoded as file names are); the tool's
        # JSON must replace one that is no UTF-8, so only the others compare.
        raw = got.reason.text.encode("utf-8", "surrogateescape")
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            continue
        assert text == reason["phrase"], (expression, value)


def test_an_or_names_the_alternative():
    got = dtcheck.explain("or(port, portrange)", "65536")
    r = got.reason
    assert (got.result, r.name, r.text) == (dtcheck.Result.NONE, "above-maximum", "above the maximum 65535 (as port)")
    assert (r.alternative, r.alternative_place, r.alternatives, r.node) == ("port", 1, 2, "port")
    assert (r.piece, r.pieces, r.piece_offset, r.piece_length) == (None, None, None, None)
    assert r.figures == (65535,) and r.detail is None
    none = dtcheck.explain("or(range(1, 14), range(36, 165), 'auto')", "20").reason
    assert none.name == "none-matched" and none.alternative is None and none.alternatives == 3
    assert none.text == ("none of the 3 alternatives matched: above the maximum 14 (as range(1, 14)); "
                         "below the minimum 36 (as range(36, 165)); not 'auto'")


def test_a_list_names_the_piece_in_the_whole_value():
    r = dtcheck.explain("list(ip4addr)", b"1.1.1.1 2.2.2.2 3.3.3.3x").reason
    assert r.text == "piece 3, '3.3.3.3x': 'x' at byte 24 is not allowed"
    assert (r.piece, r.pieces, r.piece_offset, r.piece_length, r.figures) == (3, 3, 16, 8, (24, ord("x")))
    assert r.alternative is None and r.alternatives is None and str(r) == r.text


def test_accepted_values_and_faults():
    assert dtcheck.explain("port", "80") == dtcheck.Explanation(dtcheck.Result.NUMBER, None)
    assert dtcheck.explain("string", b"a\0b") == dtcheck.Explanation(dtcheck.Result.NONE, None)
    assert dtcheck.explain("port", "").reason.name == "empty"
    with pytest.raises(dtcheck.ExpressionError) as raised:
        dtcheck.explain("port)", "80")
    assert raised.value.column == 4 and raised.value.message.startswith("Syntax error")
    with pytest.raises(TypeError):
        dtcheck.explain("port", 80)
