/* The configuration store: a small reader of the device's configuration
 * files, with the calls and records that dtcheck relies on.
 *
 * The store is a directory holding one text file per package, named after
 * the package: /etc/config, or the directory that UCI_CONFDIR names when a
 * context first reads a package. A package is read on its first lookup in
 * a context and lives until the context is freed. Contexts share nothing; each one
 * may be used by one thread at a time. */
#ifndef DTCHECK_UCI_H
#define DTCHECK_UCI_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Element types. */
#define UCI_TYPE_PACKAGE 2
#define UCI_TYPE_SECTION 3
#define UCI_TYPE_OPTION 4
#define UCI_TYPE_ITEM 5 /* one item of a list option */

/* Option types. */
#define UCI_TYPE_STRING 0
#define UCI_TYPE_LIST 1

/* Results of the calls. */
#define UCI_OK 0
#define UCI_ERR_MEM 1      /* out of memory */
#define UCI_ERR_INVAL 2    /* a request the store does not take */
#define UCI_ERR_NOTFOUND 3 /* no such package, or it cannot be read */
#define UCI_ERR_PARSE 4    /* the package's file is malformed */

/* Bits of uci_ptr.flags set by a lookup. */
#define UCI_LOOKUP_DONE (1 << 0)     /* the package was found */
#define UCI_LOOKUP_COMPLETE (1 << 1) /* every named part of the path was found */

struct uci_context;

/* The head of every package, section, option and list item. */
struct uci_element {
  int type; /* a UCI_TYPE_ element type */
  /* The line of the file it comes from, the first being 1: a section's first
   * config line, an option's last option or list line, an item's list line;
   * 0 for a package. */
  int line;
  const char *name;         /* a name; the text of a list item */
  struct uci_element *next; /* the next element of the same list, or null */
};

/* Elements in file order. */
struct uci_list {
  struct uci_element *first; /* null when empty */
  struct uci_element *last;
};

struct uci_package {
  struct uci_element e;
  struct uci_list sections; /* uci_section elements */
};

struct uci_section {
  struct uci_element e; /* e.name: given, or generated for an anonymous section */
  struct uci_package *package;
  const char *type;
  int anonymous;           /* 1 when the file gave no name */
  struct uci_list options; /* uci_option elements */
};

struct uci_option {
  struct uci_element e;
  struct uci_section *section;
  int type; /* UCI_TYPE_STRING or UCI_TYPE_LIST */
  union {
    const char *string;   /* UCI_TYPE_STRING */
    struct uci_list list; /* UCI_TYPE_LIST: UCI_TYPE_ITEM elements */
  } v;
};

/* A lookup path and its outcome. The caller sets package, section and
 * option (section and option may be null; option only with a section) and
 * zeroes the rest; a lookup sets flags, p, s, o and last. */
struct uci_ptr {
  int target; /* unused: zero */
  int flags;
  struct uci_package *p;
  struct uci_section *s;
  struct uci_option *o;
  struct uci_element *last; /* the deepest element found */
  const char *package;
  const char *section;
  const char *option;
  const char *value; /* unused: null */
};

/* What kind of failure it was, for a caller that acts on it; the reason is
 * the text for people. */
enum uci_failure_code {
  UCI_FAILURE_NONE = 0,        /* the package was had */
  UCI_FAILURE_NO_FILE = 1,     /* no file of that name in the directory */
  UCI_FAILURE_BAD_REQUEST = 2, /* a package name of other bytes, or a missing argument */
  UCI_FAILURE_UNREADABLE = 3,  /* a file not read: not regular, too large, changed while read */
  UCI_FAILURE_MALFORMED = 4,   /* a file read whole that does not parse; the line tells where */
  UCI_FAILURE_NO_MEMORY = 5,
  UCI_FAILURE_OUTSIDE_LINK = 6, /* a symbolic link out of the directory, not followed (UCI_LINKS_BENEATH) */
};

/* Why a package could not be had. */
struct uci_failure {
  int line;           /* the line of the file at fault, or 0 when no one line is */
  const char *reason; /* a constant text, e.g. "unterminated quote"; null on success */
  int code;           /* a uci_failure_code */
  /* Malformed: the line where the file's first quoted word that ran past its
   * line end opened, when that is not `line` (a value over lines is allowed,
   * but a missing closing quote makes one, far above where the file fails);
   * 0 otherwise. */
  int quote_line;
};

/* A new context, or null when none can be had. Opens no file and reads no
 * environment: UCI_CONFDIR is read by the context's first package lookup. */
struct uci_context *uci_alloc_context(void);

/* Sets the directory the context reads its packages from, in place of
 * UCI_CONFDIR; before its first package lookup only (UCI_ERR_INVAL after,
 * or for a null or empty dir). UCI_OK, or UCI_ERR_MEM. */
int uci_set_confdir(struct uci_context *ctx, const char *dir);

/* How a context treats a package file that is a symbolic link. */
#define UCI_LINKS_FOLLOW 0  /* every link is followed: the default, as the system's own directory may link anywhere */
#define UCI_LINKS_BENEATH 1 /* a link is followed only while its path stays beneath the directory */

/* Sets how the context follows links, before its first package lookup only
 * (UCI_ERR_INVAL after, or for another value). Under UCI_LINKS_BENEATH a
 * link whose path leaves the directory (an absolute target not beneath the
 * directory's resolved path, or a ".." above it) is not followed, nothing
 * outside is looked at, and the package is UCI_FAILURE_OUTSIDE_LINK. */
int uci_set_links(struct uci_context *ctx, int links);

/* The reason such a package's failure gives. */
#define UCI_OUTSIDE_LINK_REASON "a symbolic link out of the directory, not followed"

/* Releases a context and every package read through it. Null is allowed. */
void uci_free_context(struct uci_context *ctx);

/* Makes the context keep the memory of the packages it forgets
 * (uci_forget_packages) for those it reads next, until it is freed: a
 * caller that checks one tree after another with one context then takes
 * no fresh memory once the largest has been read. It keeps every block it
 * took, its size rounded up to a power of two, and takes it again for a
 * request of that size or less; it takes a fresh one only while every
 * block it keeps that would do is in use. Before
 * the first package lookup and uci_set_confdir only (UCI_ERR_INVAL after);
 * UCI_OK, also when it keeps memory already, or UCI_ERR_MEM. */
int uci_keep_memory(struct uci_context *ctx);

/* Forgets every package read through ctx, as if it were a new context but
 * for its directory, its links and the memory it keeps: every record a
 * lookup handed out is gone, the next lookup reads the file again, and
 * uci_set_confdir and uci_set_links may be called again. Null is allowed. */
void uci_forget_packages(struct uci_context *ctx);

/* Resolves ptr's package, section and option, taken as plain names, reading
 * the package on its first lookup in ctx. str must be null and extended
 * false: the store splits no path text and knows no extended syntax.
 * UCI_OK with UCI_LOOKUP_COMPLETE in flags and last on the deepest element
 * when the whole path exists; UCI_OK without that flag when the package
 * exists but the section or option does not; an error when the package
 * cannot be had (a name of anything but letters, digits, '_' and '-', a
 * missing, unreadable or malformed file). */
int uci_lookup_ptr(struct uci_context *ctx, struct uci_ptr *ptr, char *str, bool extended);

/* The package `name` as uci_lookup_ptr reads it (once per context, owned by
 * it): UCI_OK with *out, or the status that uci_lookup_ptr would answer with
 * *out null and, when failure is not null, the line and reason filled in. */
int uci_read_package(struct uci_context *ctx, const char *name, struct uci_package **out,
                     struct uci_failure *failure);

/* Whether a section of type `type` in `package` holds `value` as its option
 * `option`: the whole text of a plain option, or one whole item of a list.
 * With option null, whether the section named `value` is of type `type`.
 * Answers what a walk of the package's sections would. The first question
 * about a type and option walks them (by name: looks the name up); the
 * second indexes their values (by name: the names of the type's sections)
 * in the package, kept until it is freed, so that many questions about one
 * package cost one walk per type and option. A package is used by one
 * thread at a time (a lookup's belongs to its context). False for a null
 * package, type or value. */
bool uci_typed_lookup(struct uci_package *package, const char *type, const char *option,
                      const char *value);

static inline struct uci_package *uci_to_package(struct uci_element *e) {
  return (struct uci_package *)e;
}
static inline struct uci_section *uci_to_section(struct uci_element *e) {
  return (struct uci_section *)e;
}
static inline struct uci_option *uci_to_option(struct uci_element *e) {
  return (struct uci_option *)e;
}

#ifdef __cplusplus
}
#endif

#endif /* DTCHECK_UCI_H */
