"""dtcheck.explain: one value against a datatype expression, with the
reason the library words when it is refused."""

import ctypes
import dataclasses
import os
from typing import Optional

from . import _native
from ._check import ExpressionError, Result, to_bytes
from ._schema import Reason, reason_of

_OK, _RULES = 0, 4
_PHRASE_ROOM = 2048


@dataclasses.dataclass(frozen=True)
class Explanation:
    """What dt_parse answers (`result`) and, when it is Result.NONE, why."""

    result: Result
    reason: Optional[Reason]

    def __bool__(self):
        return self.result != Result.NONE


def explain(expression, value, confdir=None):
    """check(expression, value) with its reason: an Explanation whose
    reason is None for an accepted value. "uci" reads `confdir` as
    Schema.check does (a symbolic link out of it is not followed), or the
    store check() reads. A malformed expression raises ExpressionError; a
    value holding a NUL byte is refused with no reason."""
    code = to_bytes(expression, "expression")
    if b"\0" in code:
        raise ValueError("an expression cannot hold a NUL byte")
    text = to_bytes(value, "value")
    library = _native.schema()
    result = ctypes.c_int()
    record = _native.ReasonRecord()
    phrase = ctypes.create_string_buffer(_PHRASE_ROOM)
    failure = _native.Message()
    directory = None if confdir is None else os.fsencode(confdir)
    if directory is not None and b"\0" in directory:
        raise ValueError("embedded null byte")  # as os functions; C would stop at it
    if b"\0" in text:
        return Explanation(Result.NONE, None)
    status = library.dts_check_value(code, text, directory, ctypes.byref(result), ctypes.byref(record), phrase,
                                     _PHRASE_ROOM, ctypes.byref(failure))
    if status == _RULES:
        column = failure.column if failure.column >= 0 else None
        raise ExpressionError(os.fsdecode(code), (failure.text or b"").decode("utf-8", "replace"), column)
    if status != _OK:
        raise MemoryError("no memory to check the value")
    answer = Result(result.value)
    return Explanation(answer, reason_of(record) if answer == Result.NONE else None)
