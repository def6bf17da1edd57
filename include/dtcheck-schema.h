/* dtcheck-schema: a whole configuration store checked against a schema.
 *
 * A schema holds one rule per line:
 *
 *   PACKAGE.SECTION.OPTION  [required] [warning]  EXPRESSION  [when CONDITION]  [message 'TEXT']
 *   PACKAGE.SECTION         required [warning]  [message 'TEXT']
 *
 * SECTION is a section's name, or "@" and a section type (every section of
 * that type); EXPRESSION is a datatype expression. The second form asks for
 * the section itself (for a type: at least one section of it). Words are
 * split at white space outside quotes and parentheses. CONDITION is
 * "OPTION" (a sibling option of the same section is there), "!OPTION" (it
 * is not) or "OPTION EXPRESSION" (it is there and a value of it satisfies
 * EXPRESSION): the rule applies to a section only when it holds. A
 * required rule with a condition may leave out its expression (any value).
 * "warning" makes the rule's violations warnings; TEXT, quoted with ' or
 * ", is told after the reason. Blank lines are skipped; a "#" that starts
 * a word (at the line's start or after white space, outside quotes and
 * parentheses) starts a comment.
 *
 * Two rules of one path both apply; a rule given again with the same text
 * is kept once and told as a duplicate-rule warning.
 *
 * A loaded schema is read-only: any number of threads may check stores with
 * one schema at once, each call with its own directory. The library prints
 * nothing, reads no environment, keeps no state between calls (but the
 * memory a caller's workspace holds for the next) and never ends the
 * process: every failure is a return code, told as a message record to the
 * caller. */
#ifndef DTCHECK_SCHEMA_H
#define DTCHECK_SCHEMA_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What every call answers. */
#define DTS_OK 0
#define DTS_ERR_MEMORY 1    /* no memory was left */
#define DTS_ERR_ARGUMENT 2  /* a null where a pointer is needed, an unknown flag, a package no rule names */
#define DTS_ERR_FILE 3      /* the schema file cannot be read */
#define DTS_ERR_RULES 4     /* the schema has bad rules: each one was told */
#define DTS_ERR_EMPTY 5     /* the schema holds no rule */
#define DTS_ERR_DIRECTORY 6 /* the store directory does not exist or is not a directory */
#define DTS_STOPPED 7       /* the caller's violation callback asked to stop */

/* How much a violation or a message counts. */
#define DTS_ERROR 0
#define DTS_WARNING 1 /* told, but no failure */

/* A failure, or one bad rule of a schema. Told to a callback, its texts
 * live until the callback returns. Filled in by dts_check or
 * dts_check_value as the failure record, its texts are constants of the
 * library or point into what the caller passed, never copies: `source` is
 * the call's `confdir` (dts_check_value's: its `expression`), `subject`
 * points into the package name at fault (the caller's `packages[i]`), or
 * into the expression; so they live as long as those texts, and no longer. */
typedef struct dts_message {
  int status;          /* the DTS_ERR_ code the call answers */
  const char *source;  /* the schema's name as given, or the store directory; zero-terminated */
  int line;            /* the schema's line from 1; 0 when no one line is at fault */
  int column;          /* where in that line it went wrong, in bytes from 0; -1 when nowhere */
  const char *text;    /* what is wrong, e.g. "bad option name", "Syntax error, unterminated string" */
  const char *subject; /* the piece the text is about (not zero-terminated), or null */
  size_t subject_length;
  int severity;           /* DTS_ERROR */
  const char *suggestion; /* the name likely meant, zero-terminated, or null */
  const char *rule;       /* the whole line at fault (rule_length bytes, not zero-terminated), or null */
  size_t rule_length;
  size_t token_length;    /* the bytes of that line from `column` on that the fault is about, or 0 */
  const char *compiler_text; /* a malformed expression: the compiler's own line, e.g.
                                "Syntax error, unrecognized function"; else null */
} dts_message;

typedef void (*dts_message_fn)(void *data, const dts_message *message);

/* A schema, compiled: opaque and read-only. */
typedef struct dts_schema dts_schema;

/* Reads the schema file `path`, compiling each distinct expression once.
 * DTS_OK with *out set; otherwise *out is null and each bad rule (or the
 * one failure) is handed to on_message (which may be null). */
int dts_load_file(const char *path, dts_schema **out, dts_message_fn on_message, void *data);

/* Reads every schema of `paths` in order as one schema: a file, or a
 * directory meaning each "*.schema" file in it (hidden ones, whose name
 * starts with ".", left out) sorted by name. Lines are counted per file;
 * each rule and message names its own file. */
int dts_load_paths(const char *const *paths, size_t count, dts_schema **out, dts_message_fn on_message,
                   void *data);

/* dts_load_file from `length` bytes at `text` (copied; NUL bytes allowed and
 * refused per line), the messages' source being `name`. */
int dts_load_buffer(const char *name, const char *text, size_t length, dts_schema **out,
                    dts_message_fn on_message, void *data);

/* Releases a schema; null is allowed. No check may be running with it. */
void dts_free(dts_schema *schema);

/* One rule as read, for tools that list or write schemas. Texts are
 * zero-terminated and live as long as the schema. */
typedef struct dts_rule {
  const char *package;
  const char *section;    /* a section's name, or null for a rule by type */
  const char *type;       /* the section type of a rule by type, or null */
  const char *option;     /* null for a section rule */
  int required;
  const char *expression; /* null for a section rule, or a conditional required one without */
  int line;
  const char *file;        /* the schema file the rule is read from */
  int severity;            /* DTS_ERROR, or DTS_WARNING */
  const char *message;     /* the rule's own message, or null */
  const char *when_option; /* the sibling of the rule's condition, or null for none */
  int when_absent;         /* the condition is that the sibling is not there */
  const char *when_expression; /* what a value of the sibling satisfies, or null: being there */
} dts_rule;

size_t dts_rule_count(const dts_schema *schema);

/* Rule `index` (from 0, in file order) into *out; DTS_ERR_ARGUMENT past the
 * last. */
int dts_rule_at(const dts_schema *schema, size_t index, dts_rule *out);

/* Writes `rule` as one schema line (no newline) into `buffer`, zero-
 * terminated when size > 0, as snprintf does; the length of the whole
 * line. Reading the line back gives the same rule: a rule that would not
 * (a newline or other bytes a line cannot hold in a name or the
 * expression, a name the reader refuses, no section and no type, an
 * expression that does not compile, a flag word as the expression) is
 * refused with 0, which no line is, and an empty buffer; so is a null rule
 * or package, or no memory left to read the line back. */
size_t dts_format_rule(const dts_rule *rule, char *buffer, size_t size);

/* The packages the schema names, in the order of their first rule. */
size_t dts_package_count(const dts_schema *schema);
const char *dts_package_name(const dts_schema *schema, size_t index); /* null past the last */

/* Kinds of violation. */
#define DTS_VALUE 0               /* a value the rule's expression does not take */
#define DTS_MISSING_OPTION 1      /* a required option that is not there */
#define DTS_MISSING_PACKAGE 2     /* no file for a package the schema names */
#define DTS_UNREADABLE_PACKAGE 3  /* a file that cannot be read whole */
#define DTS_MALFORMED_PACKAGE 4   /* a file that does not parse */
#define DTS_UNKNOWN_OPTION 5      /* strict: an option no rule names for its section */
#define DTS_UNKNOWN_SECTION 6     /* strict: a section no rule names */
#define DTS_MISSING_SECTION 7     /* a required section (or any of a required type) not there */
#define DTS_UNKNOWN_FILE 8        /* strict: a file of the directory that no rule names */
#define DTS_UNUSED_RULE 9         /* a rule that matched nothing in any store of a run */
#define DTS_LIKELY_TYPO 10        /* an option no rule names, near one the section lacks */
#define DTS_DUPLICATE_RULE 11     /* a rule given again with the same text */
#define DTS_OUTSIDE_LINK 12       /* a symbolic link out of the directory, not followed */

/* The kind's name, e.g. "missing-option"; "?" for no kind. */
const char *dts_kind_name(int kind);

/* The version of the libraries, as "1.0.0": the same for libdtcheck.so,
 * libdtcheck-schema.so and the tool built from one tree. */
const char *dts_version(void);

/* Why, as far as it is known. For a value: the reason code of the step of
 * its evaluation that decided (the codes of dtcheck's reason table, which
 * --json names and dts_reason_name gives), its figures and its phrase, and
 * as text what the store said when a "uci" reference's package could not
 * be had. Positions in figures count bytes of the whole value from 1. For a
 * package file: code 0, no name or phrase, and a constant text ("no such
 * file", "permission denied", "unterminated quote").
 *
 * The step that decides: a checker or a literal that rejected; "and",
 * "neg" and "list" hand the decision to the argument or piece that
 * rejected; "or" to the alternative that came closest, the one whose
 * reason reached furthest into the value (a reason that read the value as
 * its alternative's form, such as a number above a maximum or an address
 * part above 255, before one that stopped at the same byte). When two or
 * more came equally close, the "or" decides: code none-matched, and the
 * phrase gives each alternative's reason. */
typedef struct dts_reason {
  int code;
  int figure_count; /* 0, 1 or 2 */
  long long figures[2];
  const char *text; /* zero-terminated, or null */
  const char *name; /* the code's stable name ("above-maximum"); null for a package file */
  /* The reason in words, as its raw bytes (it may quote the value): e.g.
   * "piece 3, '3.3.3.3x': 'x' at byte 24 is not allowed" or "above the
   * maximum 65535 (as port)"; zero-terminated, null for a package file.
   * dts_reason_text writes it safe for a terminal. */
  const char *phrase;
  size_t phrase_length;
  const char *node; /* the deciding node as written in the expression (node_length bytes), or null */
  size_t node_length;
  /* The "or" alternative the value was meant for, as written
   * (alternative_length bytes), its place from 1 and how many that "or"
   * has; null and 0 when no "or" of two or more chose one. */
  const char *alternative;
  size_t alternative_length;
  int alternative_place;
  int alternatives;
  /* The piece of a "list" the deciding node saw: its place from 1, how
   * many the list cut, where it starts in the value (bytes from 0) and its
   * length; 0 when the value was not cut. */
  int piece;
  int pieces;
  size_t piece_offset;
  size_t piece_length;
} dts_reason;

/* The reason codes: 0 to dts_reason_code_count() - 1, each with its stable
 * name; null past the last. */
int dts_reason_code_count(void);
const char *dts_reason_name(int code);

/* Writes the reason's phrase into `buffer` as dtcheck shows it: printable
 * ASCII as it stands, a backslash as \\, tab, newline and carriage return
 * as \t, \n and \r, every other byte as \xHH. Zero-terminated when
 * size > 0, cut as snprintf cuts; the length of the whole text (0 when the
 * reason has no phrase). */
size_t dts_reason_text(const dts_reason *reason, char *buffer, size_t size);

/* The steps of a rejected value's evaluation, for a tool that shows how
 * the reason came about; opaque. */
typedef struct dts_trace dts_trace;

/* One violation. Texts absent from it are null; they live until the
 * callback returns. */
typedef struct dts_violation {
  int kind;              /* a DTS_ kind */
  const char *confdir;   /* the store directory, as given to dts_check */
  const char *file;      /* the file: confdir "/" package, or the unknown file's path */
  int line;              /* in the file, from 1; 0 for the file as a whole */
  const char *package;   /* for DTS_UNKNOWN_FILE, the file's name */
  const char *section;   /* its name; null for an anonymous section or none */
  const char *type;      /* its type; null when no section is there */
  int index;             /* among the package's sections of its type, from 0; -1 */
  const char *option;
  int item;              /* a list item's index from 0, or -1 */
  const char *value;     /* the value rejected (value_length bytes, zero-terminated) */
  size_t value_length;
  const char *expression; /* the rule's expression */
  int rule_line;          /* the rule's line in the schema, or 0 */
  int quote_line;         /* malformed: where a quoted word opened that ran past its line end, or 0 */
  dts_reason reason;      /* for the rule kinds, reason.text words what is wrong */
  int severity;           /* DTS_ERROR, or DTS_WARNING */
  const char *rule_file;  /* the schema file of the rule, or null */
  const char *message;    /* the rule's own message, or null */
  const char *condition;  /* the condition that made the rule apply, as written after "when", or null */
  const char *suggestion; /* the name likely meant, or null */
  const dts_trace *trace;  /* with DTS_TRACE, a value's evaluation steps; otherwise null */
} dts_violation;

/* Told each violation; a non-zero answer stops the check (DTS_STOPPED). */
typedef int (*dts_violation_fn)(void *data, const dts_violation *violation);

/* Flags of dts_check. */
#define DTS_STRICT 1u /* also options, sections and files that no rule names; unused rules are errors */
/* Follow symbolic links out of the directory too. Without it a package file
 * (or, strict, any entry) that is a link is followed only while its path
 * stays beneath the directory; one that leads out is not looked at beyond
 * the directory and is a DTS_OUTSIDE_LINK violation, for the package and for
 * every "uci" reference into it. */
#define DTS_FOLLOW_LINKS 2u
#define DTS_TRACE 4u  /* keep each rejected value's evaluation steps (dts_violation.trace) */

/* Checks the store in `confdir` against the schema: every package the
 * schema names, or the `package_count` names at `packages` (in that order,
 * each once). Each package file is read once, and every "uci" reference of
 * an expression reads the same directory. Violations come to on_violation
 * package by package, within one sorted by line (the file as a whole
 * last), then, strict, the unknown files by name. DTS_OK when the check
 * ran to its end, however many violations it found (*found, when given,
 * counts them); otherwise the code, with *failure (when given) telling
 * what went wrong. */
int dts_check(const dts_schema *schema, const char *confdir, const char *const *packages,
              size_t package_count, unsigned flags, dts_violation_fn on_violation, void *data,
              size_t *found, dts_message *failure);

/* Memory for checks one after another: a tool that checks many stores, or
 * one store again and again, hands each check the same workspace, and the
 * check takes what it needs from it (the packages' records and file
 * buffers, the walk's rows, the reasons' blocks and DTS_TRACE's steps)
 * instead of allocating it afresh, and leaves it there. Once a check of the
 * largest store has run, a check of stores no larger allocates nothing of
 * its own and touches no fresh page, but that with DTS_STRICT listing the
 * directory still allocates. A workspace keeps, until it is freed, all the
 * memory its checks took (each block, its size rounded up to a power of
 * two, serves later requests of that size or less): for trees of similar
 * sizes, about what the largest check held at once. One check uses it at a
 * time: give each thread its own. A check with a workspace tells exactly
 * the violations one without tells. */
typedef struct dts_workspace dts_workspace;

/* A new, empty workspace: DTS_OK with *out set, or DTS_ERR_MEMORY /
 * DTS_ERR_ARGUMENT with *out null (when out is not). */
int dts_workspace_start(dts_workspace **out);

/* Releases a workspace and all it holds; null is allowed. No check may be
 * using it. */
void dts_workspace_free(dts_workspace *workspace);

/* dts_check in `workspace` (null: dts_check itself). A workspace another
 * check is using (another thread's, or the caller's own from within a
 * callback) is refused with DTS_ERR_ARGUMENT ("workspace in use"). */
int dts_check_in(dts_workspace *workspace, const dts_schema *schema, const char *confdir,
                 const char *const *packages, size_t package_count, unsigned flags,
                 dts_violation_fn on_violation, void *data, size_t *found, dts_message *failure);

/* Checks one value against one expression without a schema: dt_parse's
 * answer in *result (0 none, 1 bool, 2 number, 3 string) and, when it is
 * 0, why in *reason, worded as dts_check words a violation. The phrase is
 * written into `buffer` (`size` bytes, cut as snprintf cuts; the record
 * points at it); the record's other texts point into `expression`, its
 * piece into `value`. A "uci" reference reads `confdir` as dts_check
 * does, not following a link out of it, or with a null confdir the store
 * dt_parse reads (every link followed). DTS_OK; DTS_ERR_ARGUMENT for a null
 * expression, value, result or reason; DTS_ERR_RULES for a malformed
 * expression, with *failure (when given) saying where ("Syntax error, ...",
 * column the byte of the expression); DTS_ERR_MEMORY. */
int dts_check_value(const char *expression, const char *value, const char *confdir, int *result,
                    dts_reason *reason, char *buffer, size_t size, dts_message *failure);

/* A run: checks of several stores with one schema, after which the rules
 * that matched nothing in any of them, and the rules given twice, are told
 * once. dts_check is a run of one store but tells neither. */
typedef struct dts_run dts_run;

/* A run of `schema`, which must outlive it: DTS_OK with *out set, or
 * DTS_ERR_MEMORY / DTS_ERR_ARGUMENT. */
int dts_run_start(const dts_schema *schema, dts_run **out);

/* dts_check, its use of rules noted in the run. Any number of threads may
 * check with one run at once. */
int dts_run_check(dts_run *run, const char *confdir, const char *const *packages, size_t package_count,
                  unsigned flags, dts_violation_fn on_violation, void *data, size_t *found,
                  dts_message *failure);

/* dts_run_check in `workspace` (null: dts_run_check itself), as
 * dts_check_in; many threads may check with one run at once, each in its
 * own workspace. */
int dts_run_check_in(dts_workspace *workspace, dts_run *run, const char *confdir, const char *const *packages,
                     size_t package_count, unsigned flags, dts_violation_fn on_violation, void *data,
                     size_t *found, dts_message *failure);

/* Tells each rule given again (DTS_DUPLICATE_RULE), then each rule of a
 * package read in some store of the run that matched no section, or whose
 * option no section it matched had, and that was told of in no violation
 * (DTS_UNUSED_RULE, with the nearest name that was there as its
 * suggestion), in schema order: warnings, errors with DTS_STRICT. *found
 * counts them. DTS_OK or DTS_STOPPED. */
int dts_run_finish(dts_run *run, unsigned flags, dts_violation_fn on_violation, void *data, size_t *found);

void dts_run_free(dts_run *run);

#ifdef __cplusplus
}
#endif

#endif /* DTCHECK_SCHEMA_H */
