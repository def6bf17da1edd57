"""The C calls, declared once each library is loaded."""

import ctypes

from . import _library

c_char_p = ctypes.c_char_p
c_int = ctypes.c_int
c_size_t = ctypes.c_size_t
c_void_p = ctypes.c_void_p


class Message(ctypes.Structure):
    _fields_ = [
        ("status", c_int),
        ("source", c_char_p),
        ("line", c_int),
        ("column", c_int),
        ("text", c_char_p),
        ("subject", c_void_p),  # not zero-terminated: read with its length
        ("subject_length", c_size_t),
        ("severity", c_int),
        ("suggestion", c_char_p),
        ("rule", c_void_p),  # the rule's line: read with its length
        ("rule_length", c_size_t),
        ("token_length", c_size_t),
        ("compiler_text", c_char_p),
    ]


class RuleRecord(ctypes.Structure):
    _fields_ = [
        ("package", c_char_p),
        ("section", c_char_p),
        ("type", c_char_p),
        ("option", c_char_p),
        ("required", c_int),
        ("expression", c_char_p),
        ("line", c_int),
        ("file", c_char_p),
        ("severity", c_int),
        ("message", c_char_p),
        ("when_option", c_char_p),
        ("when_absent", c_int),
        ("when_expression", c_char_p),
    ]


class ReasonRecord(ctypes.Structure):
    _fields_ = [
        ("code", c_int),
        ("figure_count", c_int),
        ("figures", ctypes.c_longlong * 2),
        ("text", c_char_p),
        ("name", c_char_p),
        ("phrase", c_void_p),  # phrase_length bytes
        ("phrase_length", c_size_t),
        ("node", c_void_p),  # node_length bytes of the expression
        ("node_length", c_size_t),
        ("alternative", c_void_p),  # alternative_length bytes of the expression
        ("alternative_length", c_size_t),
        ("alternative_place", c_int),
        ("alternatives", c_int),
        ("piece", c_int),
        ("pieces", c_int),
        ("piece_offset", c_size_t),
        ("piece_length", c_size_t),
    ]


class ViolationRecord(ctypes.Structure):
    _fields_ = [
        ("kind", c_int),
        ("confdir", c_char_p),
        ("file", c_char_p),
        ("line", c_int),
        ("package", c_char_p),
        ("section", c_char_p),
        ("type", c_char_p),
        ("index", c_int),
        ("option", c_char_p),
        ("item", c_int),
        ("value", c_void_p),  # value_length bytes: read with the length
        ("value_length", c_size_t),
        ("expression", c_char_p),
        ("rule_line", c_int),
        ("quote_line", c_int),
        ("reason", ReasonRecord),
        ("severity", c_int),
        ("rule_file", c_char_p),
        ("message", c_char_p),
        ("condition", c_char_p),
        ("suggestion", c_char_p),
        ("trace", c_void_p),
    ]


MESSAGE_FN = ctypes.CFUNCTYPE(None, c_void_p, ctypes.POINTER(Message))
VIOLATION_FN = ctypes.CFUNCTYPE(c_int, c_void_p, ctypes.POINTER(ViolationRecord))

_core = None
_schema = None


def core():
    """libdtcheck.so."""
    global _core
    if _core is None:
        library = _library.load(_library.CORE)
        # dt_parse(const char *, const char *) -> int, called with bytes
        # only: without declared argument types ctypes passes them as char *
        # and converts nothing on every call.
        library.dt_parse.restype = c_int
        _core = library
    return _core


def schema():
    """libdtcheck-schema.so, with its calls declared."""
    global _schema
    if _schema is None:
        library = _library.load(_library.SCHEMA)
        schema_p = c_void_p
        declare = [
            ("dts_load_file", [c_char_p, ctypes.POINTER(schema_p), MESSAGE_FN, c_void_p], c_int),
            ("dts_load_buffer", [c_char_p, c_char_p, c_size_t, ctypes.POINTER(schema_p), MESSAGE_FN, c_void_p], c_int),
            ("dts_free", [schema_p], None),
            ("dts_rule_count", [schema_p], c_size_t),
            ("dts_rule_at", [schema_p, c_size_t, ctypes.POINTER(RuleRecord)], c_int),
            ("dts_package_count", [schema_p], c_size_t),
            ("dts_package_name", [schema_p, c_size_t], c_char_p),
            ("dts_kind_name", [c_int], c_char_p),
            ("dts_version", [], c_char_p),
            ("dts_check", [schema_p, c_char_p, ctypes.POINTER(c_char_p), c_size_t, ctypes.c_uint, VIOLATION_FN,
                           c_void_p, ctypes.POINTER(c_size_t), ctypes.POINTER(Message)], c_int),
            ("dts_check_value", [c_char_p, c_char_p, c_char_p, ctypes.POINTER(c_int), ctypes.POINTER(ReasonRecord),
                                 ctypes.c_char_p, c_size_t, ctypes.POINTER(Message)], c_int),
            ("dts_reason_code_count", [], c_int),
            ("dts_reason_name", [c_int], c_char_p),
            ("dts_reason_text", [ctypes.POINTER(ReasonRecord), ctypes.c_char_p, c_size_t], c_size_t),
            ("dts_load_paths", [ctypes.POINTER(c_char_p), c_size_t, ctypes.POINTER(schema_p), MESSAGE_FN, c_void_p],
             c_int),
            ("dts_run_start", [schema_p, ctypes.POINTER(c_void_p)], c_int),
            ("dts_run_check", [c_void_p, c_char_p, ctypes.POINTER(c_char_p), c_size_t, ctypes.c_uint, VIOLATION_FN,
                               c_void_p, ctypes.POINTER(c_size_t), ctypes.POINTER(Message)], c_int),
            ("dts_run_finish", [c_void_p, ctypes.c_uint, VIOLATION_FN, c_void_p, ctypes.POINTER(c_size_t)], c_int),
            ("dts_run_free", [c_void_p], None),
            ("dts_workspace_start", [ctypes.POINTER(c_void_p)], c_int),
            ("dts_workspace_free", [c_void_p], None),
            ("dts_check_in", [c_void_p, schema_p, c_char_p, ctypes.POINTER(c_char_p), c_size_t, ctypes.c_uint,
                              VIOLATION_FN, c_void_p, ctypes.POINTER(c_size_t), ctypes.POINTER(Message)], c_int),
            ("dts_run_check_in", [c_void_p, c_void_p, c_char_p, ctypes.POINTER(c_char_p), c_size_t, ctypes.c_uint,
                                  VIOLATION_FN, c_void_p, ctypes.POINTER(c_size_t), ctypes.POINTER(Message)], c_int),
        ]
        for name, arguments, result in declare:
            function = getattr(library, name)
            function.argtypes = arguments
            function.restype = result
        _schema = library
    return _schema


def schema_if_any():
    """libdtcheck-schema.so, or None when it cannot be had."""
    try:
        return schema()
    except _library.LibraryError:
        return None
