"""dtcheck.check: one value against a datatype expression."""

import ctypes
import enum
import os

from . import _native


class Result(enum.IntEnum):
    """What a value matched as; false only for NONE."""

    NONE = 0
    BOOL = 1
    NUMBER = 2
    STRING = 3

    def __str__(self):
        return self.name.lower()


_RESULTS = (Result.NONE, Result.BOOL, Result.NUMBER, Result.STRING)


class ExpressionError(ValueError):
    """A malformed expression: the engine's message ("Syntax error, ...")
    and the byte of the expression where its compiler stopped (or None)."""

    def __init__(self, expression, message, column):
        self.expression = expression
        self.message = message
        self.column = column
        where = f" at byte {column}" if column is not None else ""
        super().__init__(f"{message}{where}: {expression!r}")


def to_bytes(text, what):
    """str (as UTF-8, lone surrogates as the bytes os.fsencode gives them)
    or bytes-like, as bytes."""
    if isinstance(text, str):
        return text.encode("utf-8", "surrogateescape")
    if isinstance(text, (bytes, bytearray, memoryview)):
        return bytes(text)
    raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")


# Expressions seen (str or bytes, as given), each with its bytes and its
# syntax fault (None: none). The schema
# library compiles without writing anything, so a malformed expression is
# told here and never reaches dt_parse, which would print its message.
_faults = {}
_FAULTS_KEPT = 4096
_RULE_PREFIX = b"p.s.o "


def _fault_of(expression):
    """(message, column) when dt_parse would call `expression` malformed."""
    if b"\n" in expression or b"\r" in expression:
        return None  # cannot stand on a rule's line; dt_parse tells alone
    if expression and not expression.strip(b" \t"):
        # The schema reader takes a blank expression for none at all; the
        # compiler meets the end where it looks for an element.
        return ("Syntax error, unexpected EOF", len(expression))
    library = _native.schema_if_any()
    if library is None or not expression:
        return None
    told = []

    def on_message(_data, message):
        m = message.contents
        # The compiler's own line, as dt_parse would print it.
        told.append((m.compiler_text.decode("utf-8", "replace") if m.compiler_text else "", m.column))

    callback = _native.MESSAGE_FN(on_message)
    rule = _RULE_PREFIX + expression + b"\n"
    out = ctypes.c_void_p()
    status = library.dts_load_buffer(b"expression", rule, len(rule), ctypes.byref(out), callback, None)
    library.dts_free(out)
    if status == 0:
        return None
    for text, column in told:
        if text.startswith("Syntax error"):
            column = column - len(_RULE_PREFIX) if column >= len(_RULE_PREFIX) else None
            return (text.rstrip("\n"), column)
    return None  # an element dropped, or the like: dt_parse answers none without a word


_UNSEEN = object()
_dt_parse = None


def _bind():
    global _dt_parse
    _dt_parse = _native.core().dt_parse
    return _dt_parse


def _prepare(expression):
    """(code, fault) for an expression not seen before."""
    code = to_bytes(expression, "expression")
    if b"\0" in code:
        raise ValueError("an expression cannot hold a NUL byte")
    return code, _fault_of(code)


def check(expression, value):
    """The kind `value` matches `expression` as, as dt_parse answers it:
    Result.NONE for no match, an absent or empty value, or a value holding a
    NUL byte (no configuration value can hold one). Both may be str or
    bytes. A malformed expression raises ExpressionError (when the schema
    library is at hand; without it dt_parse writes its message to standard
    output and answers NONE). "uci" reads the store in $UCI_CONFDIR or
    /etc/config."""
    known = _faults.get(expression, _UNSEEN) if isinstance(expression, (str, bytes)) else _UNSEEN
    if known is _UNSEEN:
        known = _prepare(expression)
        if isinstance(expression, (str, bytes)):
            if len(_faults) >= _FAULTS_KEPT:
                _faults.clear()
            _faults[expression] = known
    code, fault = known
    if fault is not None:
        raise ExpressionError(os.fsdecode(code), fault[0], fault[1])
    if type(value) is str:
        text = value.encode("utf-8", "surrogateescape")
    else:
        text = to_bytes(value, "value")
    if b"\0" in text:
        return Result.NONE
    return _RESULTS[(_dt_parse or _bind())(code, text)]
