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
# syntax fault (None: none). The schema library compiles without writing
# anything, so a malformed expression is told here and never reaches
# dt_parse, which would print its message.
_faults = {}
_FAULTS_KEPT = 4096


def _fault_of(expression):
    """(message, column) when dt_parse would call `expression` malformed."""
    library = _native.schema_if_any()
    if library is None or not expression:
        return None
    result = ctypes.c_int()
    record = _native.ReasonRecord()
    failure = _native.Message()
    # One compile, of the expression alone; the empty value runs nothing.
    status = library.dts_check_value(expression, b"", None, ctypes.byref(result), ctypes.byref(record), None, 0,
                                     ctypes.byref(failure))
    if status != 4 or not failure.text:
        return None
    return (failure.text.decode("utf-8", "replace").rstrip("\n"), failure.column if failure.column >= 0 else None)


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
    # The common call, one expression over many values: the expression of
    # the call before, found by identity, and a str or bytes value. One tuple
    # holds the expression with its bytes, so that threads read them together.
    last = _last
    if expression is last[0]:
        try:
            if type(value) is str:
                if "\0" not in value:
                    return _RESULTS[last[2](last[1], value.encode())]
            elif type(value) is bytes and 0 not in value:
                return _RESULTS[last[2](last[1], value)]
        except UnicodeEncodeError:
            pass  # a lone surrogate: encoded below as os.fsencode does
    return _check(expression, value)


# (expression, its bytes, dt_parse) of the last call whose expression has
# no fault; str and bytes expressions only, as they cannot change.
_last = (_UNSEEN, None, None)


def _check(expression, value):
    """check() for every other call."""
    global _last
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
    dt_parse = _dt_parse or _bind()
    if isinstance(expression, (str, bytes)):
        _last = (expression, code, dt_parse)
    if type(value) is str:
        text = value.encode("utf-8", "surrogateescape")
    else:
        text = to_bytes(value, "value")
    if b"\0" in text:
        return Result.NONE
    return _RESULTS[dt_parse(code, text)]
