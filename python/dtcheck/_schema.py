"""dtcheck.Schema: a whole configuration store checked against rules,
through libdtcheck-schema."""

import contextlib
import ctypes
import dataclasses
import enum
import errno
import os
import threading
from typing import List, Optional, Tuple

from . import _native
from ._check import to_bytes

# The library's status codes.
_OK, _MEMORY, _ARGUMENT, _FILE, _RULES, _EMPTY, _DIRECTORY, _STOPPED = range(8)
# Flags of dts_check.
_STRICT, _FOLLOW_LINKS = 1, 2


def _text(raw):
    return None if raw is None else os.fsdecode(raw)


class Kind(enum.IntEnum):
    """What a violation is; str() gives the name the tool's JSON uses."""

    VALUE = 0
    MISSING_OPTION = 1
    MISSING_PACKAGE = 2
    UNREADABLE_PACKAGE = 3
    MALFORMED_PACKAGE = 4
    UNKNOWN_OPTION = 5
    UNKNOWN_SECTION = 6
    MISSING_SECTION = 7
    UNKNOWN_FILE = 8
    UNUSED_RULE = 9
    LIKELY_TYPO = 10
    DUPLICATE_RULE = 11
    OUTSIDE_LINK = 12

    def __str__(self):
        return self.name.lower().replace("_", "-")


class Severity(enum.IntEnum):
    """How much a violation counts: a warning fails no run."""

    ERROR = 0
    WARNING = 1

    def __str__(self):
        return self.name.lower()


@dataclasses.dataclass(frozen=True)
class RuleError:
    """One bad rule of a schema (or why it could not be read: line 0)."""

    source: str
    line: int
    column: Optional[int]  # the byte of the line where it went wrong
    message: str
    subject: Optional[bytes]  # the piece the message is about
    suggestion: Optional[str] = None  # the name likely meant
    rule: Optional[bytes] = None  # the line at fault as written
    token: Optional[bytes] = None  # the bytes of it at the column that the message is about

    def __str__(self):
        place = f"{self.source}:{self.line}" if self.line else self.source
        about = f" {os.fsdecode(self.subject)!r}" if self.subject else ""
        return f"{place}: {self.message}{about}"


class SchemaError(ValueError):
    """A schema that cannot be used: every bad rule is in `errors`."""

    def __init__(self, errors: List[RuleError]):
        self.errors = errors
        super().__init__("\n".join(str(e) for e in errors) or "the schema cannot be read")


@dataclasses.dataclass(frozen=True)
class Reason:
    """Why a value was refused, as the library decides and words it, or
    why a package could not be had (code 0, text only). Fields that do not
    apply are None."""

    code: int
    figures: Tuple[int, ...]
    text: Optional[str]  # the reason in words ("above the maximum 65535 (as port)")
    name: Optional[str] = None  # the code's stable name ("above-maximum")
    detail: Optional[str] = None  # what the store said of a package a "uci" reference could not have
    node: Optional[str] = None  # the deciding node as written in the expression
    alternative: Optional[str] = None  # the "or" alternative the value was meant for, as written
    alternative_place: Optional[int] = None  # its place in that "or", from 1
    alternatives: Optional[int] = None  # how many alternatives that "or" has
    piece: Optional[int] = None  # the piece of a list, from 1
    pieces: Optional[int] = None
    piece_offset: Optional[int] = None  # where the piece starts in the value, in bytes from 0
    piece_length: Optional[int] = None

    def __str__(self):
        return self.text or self.name or ""


def _span(pointer, length):
    return None if not pointer else os.fsdecode(ctypes.string_at(pointer, length))


def _positive(n):
    return n if n > 0 else None


def reason_of(r):
    """A Reason from a dts_reason record; None when it holds nothing."""
    if r.code == 0 and r.text is None and not r.phrase:
        return None
    figures = tuple(r.figures[i] for i in range(min(r.figure_count, 2)))
    phrase = _span(r.phrase, r.phrase_length)
    detail = _text(r.text)
    piece = _positive(r.piece)
    return Reason(r.code, figures, phrase if phrase is not None else detail, _text(r.name),
                  detail if phrase is not None else None, _span(r.node, r.node_length),
                  _span(r.alternative, r.alternative_length), _positive(r.alternative_place),
                  _positive(r.alternatives), piece, _positive(r.pieces),
                  r.piece_offset if piece else None, r.piece_length if piece else None)


def _shown(text):
    """Text as the tool shows it: printable ASCII as it stands, a backslash
    doubled, tab, newline and carriage return as \\t, \\n and \\r, every
    other byte as \\xHH."""
    raw = os.fsencode(text) if isinstance(text, str) else bytes(text)
    out = []
    for byte in raw:
        if byte == 0x5C:
            out.append("\\\\")
        elif 0x20 <= byte <= 0x7E:
            out.append(chr(byte))
        elif byte in _ESCAPES:
            out.append(_ESCAPES[byte])
        else:
            out.append(f"\\x{byte:02x}")
    return "".join(out)


_ESCAPES = {0x09: "\\t", 0x0A: "\\n", 0x0D: "\\r"}

@dataclasses.dataclass(frozen=True)
class Violation:
    """One violation, with the fields of the library's record. A field
    that does not apply is None: a text, an index or item, or a line (the
    file or schema as a whole). str() is the tool's line for it."""

    kind: Kind
    confdir: str
    file: str
    line: Optional[int]  # None for the file as a whole
    package: Optional[str]
    section: Optional[str]  # None for an anonymous section
    type: Optional[str]
    index: Optional[int]  # among the package's sections of its type, from 0
    option: Optional[str]
    item: Optional[int]  # a list item's index from 0
    value: Optional[bytes]  # the value refused, byte for byte
    expression: Optional[str]
    rule_line: Optional[int]
    quote_line: Optional[int]
    reason: Optional[Reason]
    severity: Severity = Severity.ERROR
    rule_file: Optional[str] = None
    message: Optional[str] = None  # the rule's own
    condition: Optional[str] = None  # the condition that made the rule apply, as written after "when"
    suggestion: Optional[str] = None  # the name likely meant

    def __str__(self):
        """The violation as one line of dtcheck --schema's report."""
        where = _shown(self.package or "")
        if self.section is not None:
            where += "." + _shown(self.section)
        elif self.type is not None:
            where += ".@" + _shown(self.type) + (f"[{self.index}]" if self.index is not None else "")
        if self.option is not None:
            where += "." + _shown(self.option)
        if self.item is not None:
            where += f"[{self.item}]"
        reason = self.reason.text if self.reason is not None and self.reason.text is not None else "?"
        quote = f"; the quote opened at line {self.quote_line} runs past its line" if self.quote_line else ""
        suggestion = f"; did you mean '{_shown(self.suggestion)}'?" if self.suggestion is not None else ""
        said = {
            Kind.MISSING_OPTION: "required option missing",
            Kind.MISSING_PACKAGE: "package file missing",
            Kind.UNREADABLE_PACKAGE: "package file unreadable: " + _shown(reason) + quote,
            Kind.MALFORMED_PACKAGE: "malformed: " + _shown(reason) + quote,
            Kind.UNKNOWN_OPTION: "option not in the schema" + suggestion,
            Kind.LIKELY_TYPO: "option not in the schema" + suggestion,
            Kind.UNUSED_RULE: "unused rule: " + _shown(reason) + quote,
            Kind.DUPLICATE_RULE: "rule given again: " + _shown(reason) + quote,
            Kind.UNKNOWN_SECTION: f"section type '{_shown(self.type or '')}' not in the schema",
            Kind.MISSING_SECTION: "required section missing",
            Kind.UNKNOWN_FILE: "file not in the schema",
            Kind.OUTSIDE_LINK: _shown(reason) + quote,
        }.get(self.kind, "?")
        if self.kind == Kind.VALUE:
            said = f"'{_shown(self.value or b'')}' is not {_shown(self.expression or '')}"
            if self.reason is not None and self.reason.text is not None:
                said += ": " + _shown(self.reason.text)
        if self.condition is not None and self.kind in (Kind.VALUE, Kind.MISSING_OPTION):
            said += f" (when {_shown(self.condition)})"
        if self.message is not None:
            said += ": " + _shown(self.message)
        line = f":{self.line}" if self.line else ""
        level = ": warning: " if self.severity == Severity.WARNING else ": "
        return f"{_shown(self.file)}{line}{level}{where}: {said}"


@dataclasses.dataclass(frozen=True)
class Rule:
    package: str
    section: Optional[str]  # a section's name, or None for a rule by type
    type: Optional[str]
    option: Optional[str]  # None for a section rule
    required: bool
    expression: Optional[str]
    line: int
    file: Optional[str] = None
    severity: Severity = Severity.ERROR
    message: Optional[str] = None
    when_option: Optional[str] = None  # the sibling of the rule's condition
    when_absent: bool = False  # the condition is that it is not there
    when_expression: Optional[str] = None  # what a value of it satisfies; None: being there


def _violation(record):
    value = None if record.value is None else ctypes.string_at(record.value, record.value_length)
    absent = lambda n: None if n < 0 else n  # noqa: E731
    return Violation(Kind(record.kind), _text(record.confdir), _text(record.file), _positive(record.line),
                     _text(record.package), _text(record.section), _text(record.type), absent(record.index),
                     _text(record.option), absent(record.item), value, _text(record.expression),
                     _positive(record.rule_line), _positive(record.quote_line), reason_of(record.reason),
                     Severity(record.severity), _text(record.rule_file), _text(record.message), _text(record.condition),
                     _text(record.suggestion))


def _collect_messages():
    told = []

    def on_message(_data, message):
        m = message.contents
        subject = ctypes.string_at(m.subject, m.subject_length) if m.subject else None
        column = m.column if m.column >= 0 else None
        rule = ctypes.string_at(m.rule, m.rule_length) if m.rule else None
        token = rule[m.column:m.column + m.token_length] if rule is not None and column is not None and m.token_length else None
        told.append(RuleError(_text(m.source) or "", m.line, column, _text(m.text) or "", subject,
                              _text(m.suggestion), rule, token))

    return told, _native.MESSAGE_FN(on_message)


# The library's words for a directory it cannot check, as the errno the
# system gave: OSError then picks the subclass, as os.listdir's does.
_DIRECTORY_ERRNO = {
    "no such directory": errno.ENOENT,
    "not a directory": errno.ENOTDIR,
    "permission denied": errno.EACCES,
    "too many levels of symbolic links": errno.ELOOP,
    "file name too long": errno.ENAMETOOLONG,
}


def _c_path(path):
    """A path as the C calls take it; ValueError for a NUL byte in it, as
    os functions raise, where C would read the path up to the NUL."""
    raw = os.fsencode(path)
    if b"\0" in raw:
        raise ValueError("embedded null byte")
    return raw


def _c_text(text, what):
    raw = to_bytes(text, what)
    if b"\0" in raw:
        raise ValueError(f"{what}: embedded null byte")
    return raw


def _raise_failure(status, failure, confdir):
    text = _text(failure.text) or "failed"
    if status == _DIRECTORY:
        code = _DIRECTORY_ERRNO.get(text, errno.EIO)
        raise OSError(code, os.strerror(code), os.fsdecode(confdir))
    if status == _MEMORY:
        raise MemoryError(text)
    subject = ctypes.string_at(failure.subject, failure.subject_length) if failure.subject else b""
    raise ValueError(f"{text}: {os.fsdecode(subject)}" if subject else text)


class Schema:
    """A loaded schema: read-only, and usable from many threads at once,
    each check with its own directory."""

    def __init__(self, handle):
        self._handle = handle
        self._library = _native.schema()
        self._lock = threading.Lock()
        self._users = 0  # calls running with the handle
        self._closing = False
        # Workspaces no check is using: a check takes one and gives it back,
        # so that checks one after another take no fresh memory.
        self._spaces = []

    @classmethod
    def _loaded(cls, load):
        library = _native.schema()
        told, callback = _collect_messages()
        out = ctypes.c_void_p()
        status = load(library, ctypes.byref(out), callback)
        if status != _OK:
            if status == _MEMORY:
                raise MemoryError("no memory for the schema")
            raise SchemaError(told)
        return cls(out)

    @classmethod
    def load(cls, path, *more):
        """Reads the schema file at `path`, and of each path of `more`, as
        one schema: a directory is every *.schema file in it by name, hidden
        ones left out. SchemaError with every bad rule."""
        raws = [_c_path(p) for p in (path, *more)]
        paths = (ctypes.c_char_p * len(raws))(*raws)
        return cls._loaded(
            lambda library, out, callback: library.dts_load_paths(paths, len(raws), out, callback, None))

    @classmethod
    def parse(cls, text, name="schema"):
        """Reads a schema from `text` (str or bytes); messages name it `name`."""
        raw = to_bytes(text, "text")
        source = _c_path(name)
        return cls._loaded(
            lambda library, out, callback: library.dts_load_buffer(source, raw, len(raw), out, callback, None))

    @property
    def rules(self) -> List[Rule]:
        with self._using() as handle:
            return self._rules(handle)

    def _rules(self, handle):
        out = []
        record = _native.RuleRecord()
        for i in range(self._library.dts_rule_count(handle)):
            self._library.dts_rule_at(handle, i, ctypes.byref(record))
            out.append(Rule(_text(record.package), _text(record.section), _text(record.type), _text(record.option),
                            bool(record.required), _text(record.expression), record.line, _text(record.file),
                            Severity(record.severity), _text(record.message), _text(record.when_option),
                            bool(record.when_absent), _text(record.when_expression)))
        return out

    @property
    def packages(self) -> List[str]:
        with self._using() as handle:
            return [_text(self._library.dts_package_name(handle, i)) for i in range(self._library.dts_package_count(handle))]

    def _names(self, packages):
        if packages is None:
            return None, 0
        if isinstance(packages, (str, bytes)):
            raise TypeError("packages must be a list of names, not one name")
        encoded = [_c_text(p, "package") for p in packages]
        return (ctypes.c_char_p * max(len(encoded), 1))(*encoded), len(encoded)

    @staticmethod
    def _collector():
        found = []
        fault = []

        def on_violation(_data, record):
            try:
                found.append(_violation(record.contents))
                return 0
            except BaseException as error:  # noqa: B902 - carried out of the C call
                fault.append(error)
                return 1

        return found, fault, _native.VIOLATION_FN(on_violation)

    def check(self, confdir, packages=None, strict=False, follow_links=False) -> List[Violation]:
        """Every violation in the store directory `confdir`, in the
        library's order: package by package (the schema's, or that of
        `packages`), within one by line. `strict` also reports options,
        sections and files that no rule names. A symbolic link out of the
        directory is not followed (an OUTSIDE_LINK violation) unless
        `follow_links`. A directory that cannot be checked raises the
        OSError of its errno (FileNotFoundError, NotADirectoryError,
        PermissionError, ...), as os.listdir does; ValueError for a package
        that no rule names, or a NUL byte in a path or a name."""
        directory = _c_path(confdir)
        names, count = self._names(packages)
        found, fault, callback = self._collector()
        failure = _native.Message()
        flags = (_STRICT if strict else 0) | (_FOLLOW_LINKS if follow_links else 0)
        with self._using() as handle, self._workspace() as space:
            status = self._library.dts_check_in(space, handle, directory, names, count, flags, callback, None, None,
                                                ctypes.byref(failure))
        if fault:
            raise fault[0]
        if status != _OK:
            _raise_failure(status, failure, directory)
        return found

    def run(self, confdirs, packages=None, strict=False, follow_links=False) -> List[Violation]:
        """check() of each directory of `confdirs` in turn, then the rules
        given twice and the rules that matched nothing in any of them
        (warnings; errors when `strict`), once."""
        if isinstance(confdirs, (str, bytes, os.PathLike)):
            raise TypeError("confdirs must be a list of directories, not one")
        names, count = self._names(packages)
        found, fault, callback = self._collector()
        with self._using() as handle:
            self._run(handle, confdirs, names, count, strict, follow_links, callback, fault)
        return found

    def _run(self, handle, confdirs, names, count, strict, follow_links, callback, fault):
        tally = ctypes.c_void_p()
        if self._library.dts_run_start(handle, ctypes.byref(tally)) != _OK:
            raise MemoryError("no memory for the run")
        with self._workspace() as space:
            self._run_in(space, tally, confdirs, names, count, strict, follow_links, callback, fault)

    def _run_in(self, space, tally, confdirs, names, count, strict, follow_links, callback, fault):
        try:
            for confdir in confdirs:
                directory = _c_path(confdir)
                failure = _native.Message()
                flags = (_STRICT if strict else 0) | (_FOLLOW_LINKS if follow_links else 0)
                status = self._library.dts_run_check_in(space, tally, directory, names, count, flags, callback,
                                                        None, None, ctypes.byref(failure))
                if fault:
                    raise fault[0]
                if status != _OK:
                    _raise_failure(status, failure, directory)
            self._library.dts_run_finish(tally, _STRICT if strict else 0, callback, None, None)
            if fault:
                raise fault[0]
        finally:
            self._library.dts_run_free(tally)

    @contextlib.contextmanager
    def _workspace(self):
        """An idle workspace, or a new one (a null one, when none can be
        had, checks as the plain calls do), given back when the block ends."""
        with self._lock:
            space = self._spaces.pop() if self._spaces else None
        if space is None:
            space = ctypes.c_void_p()
            if self._library.dts_workspace_start(ctypes.byref(space)) != _OK:
                space = ctypes.c_void_p()
        try:
            yield space
        finally:
            with self._lock:
                if space.value is not None and not self._closing:
                    self._spaces.append(space)
                    space = None
            if space is not None:
                self._library.dts_workspace_free(space)

    def close(self):
        """Frees the schema; calls after it raise ValueError. A check that
        another thread is running meanwhile ends first: the last one out
        frees it."""
        with self._lock:
            self._closing = True
            self._release()

    def _release(self):
        # With the lock held.
        if self._handle is not None and self._users == 0:
            self._library.dts_free(self._handle)
            self._handle = None
        while self._spaces:
            self._library.dts_workspace_free(self._spaces.pop())

    @contextlib.contextmanager
    def _using(self):
        """The handle, kept alive until the block ends (a count of users,
        so that close() from another thread never frees it under a check
        running without the interpreter's lock)."""
        with self._lock:
            if self._handle is None or self._closing:
                raise ValueError("the schema is closed")
            self._users += 1
            handle = self._handle
        try:
            yield handle
        finally:
            with self._lock:
                self._users -= 1
                if self._closing:
                    self._release()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_handle", None) is not None:
            self.close()
