"""dtcheck: whether a text value is of a datatype (check), and whether a
whole configuration store keeps a schema's rules (Schema), over the C
libraries libdtcheck.so and libdtcheck-schema.so through ctypes.

    import dtcheck
    dtcheck.check("or(port, portrange)", "8000-8080")   # Result.STRING
    schema = dtcheck.Schema.load("network-device.schema")
    for v in schema.check("/etc/config"):
        print(v.file, v.line, v.kind, v.value)
"""

from ._check import ExpressionError, Result, check
from ._library import LibraryError, use_libraries
from ._schema import Kind, Reason, Rule, RuleError, Schema, SchemaError, Violation

__all__ = [
    "ExpressionError", "Kind", "LibraryError", "Reason", "Result", "Rule", "RuleError", "Schema", "SchemaError",
    "Violation", "check", "use_libraries",
]
