"""dtcheck: whether a text value is of a datatype (check), and whether a
whole configuration store keeps a schema's rules (Schema), over the C
libraries libdtcheck.so and libdtcheck-schema.so through ctypes.

    import dtcheck
    dtcheck.check("or(port, portrange)", "8000-8080")   # Result.STRING
    dtcheck.explain("or(port, portrange)", "65536").reason.text
    # 'above the maximum 65535 (as port)'
    schema = dtcheck.Schema.load("network-device.schema")
    for v in schema.check("/etc/config"):
        print(v.file, v.line, v.kind, v.value)
"""

from ._check import ExpressionError, Result, check
from ._explain import Explanation, explain
from ._library import LibraryError, use_libraries
from ._schema import Kind, Reason, Rule, RuleError, Schema, SchemaError, Severity, Violation



def __getattr__(name):
    # The libraries' version, asked of the schema library when first wanted,
    # so that importing the package loads nothing.
    if name == "__version__":
        from . import _native
        version = _native.schema().dts_version().decode("ascii")
        globals()["__version__"] = version
        return version
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


__all__ = [
    "ExpressionError", "Explanation", "Kind", "LibraryError", "Reason", "Result", "Rule", "RuleError", "Schema",
    "SchemaError", "Severity", "Violation", "check", "explain", "use_libraries",
]
