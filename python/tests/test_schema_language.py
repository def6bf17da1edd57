"""The schema language through dtcheck.Schema: fragments, conditions,
severities and messages, likely typos, unused and duplicate rules, and bad
rules with their column, token and suggestion; the records as the tool's
--json gives them."""

import json
import subprocess

import pytest

import dtcheck
from conftest import REPO

LANGUAGE = REPO / "tests" / "fixtures" / "schema-language"


def test_a_fragment_directory_runs_as_the_tool_reports_it(tool):
    schema = dtcheck.Schema.load(LANGUAGE / "schema.d")
    got = schema.run([str(LANGUAGE / "config")])
    run = subprocess.run([tool, "--schema", "schema.d", "--confdir", "config", "--json"], cwd=LANGUAGE,
                         capture_output=True, check=False)
    assert run.returncode == 1, run.stderr
    expected = [json.loads(line) for line in run.stdout.decode().splitlines()]
    assert len(got) == len(expected) == 5
    for v, record in zip(got, expected):
        assert str(v.kind) == record["kind"]
        assert str(v.severity) == record["severity"]
        assert v.condition == record["condition"]
        assert v.message == record["message"]
        assert v.suggestion == record["suggestion"]
        assert v.rule_line == record["rule_line"]
        # The tool names the files relative to where it ran.
        assert (v.rule_file is None) == (record["rule_file"] is None)
        if v.rule_file is not None:
            assert v.rule_file.endswith(record["rule_file"])
    assert [v.severity for v in got] == [dtcheck.Severity.ERROR, dtcheck.Severity.WARNING, dtcheck.Severity.ERROR,
                                         dtcheck.Severity.WARNING, dtcheck.Severity.WARNING]
    # check() alone tells no unused rule; files given one by one are the
    # directory.
    assert [v.kind for v in schema.check(str(LANGUAGE / "config"))] == [v.kind for v in got[:4]]
    files = sorted((LANGUAGE / "schema.d").glob("*.schema"))
    again = dtcheck.Schema.load(*files).run([str(LANGUAGE / "config")])
    assert [(v.kind, v.line, v.rule_file) for v in again] == [(v.kind, v.line, v.rule_file) for v in got]


STORE = ("config interface 'lan'\n\toption proto 'static'\n\toption ipadr '10.0.0.1'\n"
         "config interface 'wan'\n\toption proto 'dhcp'\n")


@pytest.mark.parametrize("rules, strict, expected", [
    # A condition: the static interface only.
    ("network.@interface.ipaddr required ip4addr when proto 'static'\nnetwork.@interface.proto string\n", False,
     [("missing-option", "error", "lan", "ipaddr", "proto 'static'", None),
      ("likely-typo", "warning", "lan", "ipadr", None, "ipaddr")]),
    # A warning with its message; strict makes the typo an unknown option.
    ("network.@interface.proto warning 'dhcp' message 'dhcp only'\nnetwork.@interface.ipaddr ip4addr\n", True,
     [("value", "warning", "lan", "proto", None, None),
      ("unknown-option", "error", "lan", "ipadr", None, "ipaddr"),
      ("unused-rule", "error", None, "ipaddr", None, "ipadr")]),
    # The type misspelt, and a rule given twice.
    ("network.@interfaces.proto string\nnetwork.@interface.proto string\nnetwork.@interface.proto string\n", False,
     [("duplicate-rule", "warning", None, "proto", None, None),
      ("unused-rule", "warning", None, "proto", None, "@interface")]),
])
def test_the_records_of_the_language(tmp_path, rules, strict, expected):
    (tmp_path / "c").mkdir()
    (tmp_path / "c" / "network").write_text(STORE)
    got = dtcheck.Schema.parse(rules, name="rules.schema").run([str(tmp_path / "c")], strict=strict)
    assert [(str(v.kind), str(v.severity), v.section, v.option, v.condition, v.suggestion) for v in got] == expected
    messages = [v.message for v in got if v.message is not None]
    assert messages == (["dhcp only"] if "message" in rules else [])
    assert all(v.rule_file == "rules.schema" for v in got if v.rule_line)


def test_rules_carry_their_condition_severity_and_message():
    schema = dtcheck.Schema.parse(
        "w.@i.key required when encryption or('psk2', 'sae')\n"
        "w.@i.ip6 warning ip6addr when !ip6assign message 'no ip6assign'\n")
    key, ip6 = schema.rules
    assert (key.expression, key.when_option, key.when_absent, key.when_expression) == (
        None, "encryption", False, "or('psk2', 'sae')")
    assert (ip6.severity, ip6.when_option, ip6.when_absent, ip6.message, ip6.file) == (
        dtcheck.Severity.WARNING, "ip6assign", True, "no ip6assign", "schema")


def test_bad_rules_name_their_token_column_and_suggestion():
    with pytest.raises(dtcheck.SchemaError) as raised:
        dtcheck.Schema.parse("n.l.ipaddr ip4adr\nn.l.dns requried list(ipaddr)\nn.l.x string  # fine\n")
    first, second = raised.value.errors
    assert (first.line, first.column, first.token, first.suggestion, first.rule) == (
        1, 11, b"ip4adr", "ip4addr", b"n.l.ipaddr ip4adr")
    assert first.message == "unrecognized function 'ip4adr'; did you mean 'ip4addr'?"
    assert (second.line, second.column, second.token, second.suggestion) == (2, 8, b"requried", "required")


def test_a_directory_without_schemas_and_a_run_of_no_directory(tmp_path):
    (tmp_path / ".hidden.schema").write_text("a.b.c string\n")
    with pytest.raises(dtcheck.SchemaError) as raised:
        dtcheck.Schema.load(tmp_path)
    assert [e.message for e in raised.value.errors] == ["no rules"]
    schema = dtcheck.Schema.parse("a.b.c string\n")
    assert schema.run([]) == []  # no package was read: none of its rules is told unused
    with pytest.raises(TypeError):
        schema.run(str(tmp_path))


def test_violation_lines_equal_the_documented_run(monkeypatch):
    monkeypatch.chdir(LANGUAGE)
    got = dtcheck.Schema.load("schema.d").run(["config"])
    assert [str(v) for v in got] == (LANGUAGE / "expected.txt").read_text().splitlines()
