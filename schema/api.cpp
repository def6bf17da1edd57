// The library's calls: arguments checked, the store directory checked, one
// store context per check (a workspace's, reused); nothing printed, nothing
// kept between calls but in the caller's workspace.
#include <dtcheck-schema.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "files/beneath.h"
#include "platform/uci/uci.h"
#include "schema/rules.h"
#include "schema/run.h"
#include "schema/value_reason.h"
#include "schema/walk.h"
#include "schema/workspace.h"

#define DTS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The rest of the message stays zero or null, but the column is set to -1 because 0 would point at
// the first byte of a line, as it does in the schema reader's messages.
dts_message message_of(int status, const char *source, const char *text) {
  dts_message m{};
  m.status = status;
  m.source = source;
  m.column = -1;
  m.text = text;
  return m;
}

// Hands `status` back so that a caller can fill the message and return in one statement. The texts
// are stored as pointers and not copied, so `source`, `text` and `subject` must outlive the
// caller's use of `failure`. That is why the callers here pass literals or their own arguments.
int fail(dts_message *failure, int status, const char *source, const char *text,
         const char *subject = nullptr) {
  if (failure != nullptr) {
    *failure = message_of(status, source, text);
    failure->subject = subject;
    failure->subject_length = subject == nullptr ? 0 : strlen(subject);
  }
  return status;
}

// The common path of dts_load_file and dts_load_buffer. With `from_file` set, `name` is the path
// to read and `text` and `length` are ignored; otherwise `name` only labels the messages. `*out`
// stays null unless the whole schema was read, so a caller can test either the status or the
// pointer.
int load(const char *name, const char *text, size_t length, bool from_file, dts_schema **out,
         dts_message_fn on_message, void *data) {
  if (out == nullptr) return DTS_ERR_ARGUMENT;
  *out = nullptr;
  // A null text is accepted with length 0: the reader then finds no line and ends in DTS_ERR_EMPTY
  // with "no rules". A null text with length 5 is stopped here, before it could be copied from.
  if (name == nullptr || (!from_file && text == nullptr && length != 0)) {
    if (on_message != nullptr) {
      const dts_message m = message_of(DTS_ERR_ARGUMENT, name != nullptr ? name : "", "no schema given");
      on_message(data, &m);
    }
    return DTS_ERR_ARGUMENT;
  }
  // Left uninitialised, because both readers start by assigning an empty schema to it.
  auto *s = static_cast<dts_schema *>(malloc(sizeof(dts_schema)));
  if (s == nullptr) {
    if (on_message != nullptr) {
      const dts_message m = message_of(DTS_ERR_MEMORY, name, "out of memory reading the schema");
      on_message(data, &m);
    }
    return DTS_ERR_MEMORY;
  }
  const int status = from_file ? schema_read_file(name, s, on_message, data)
                               : schema_read_text(name, text, length, s, on_message, data);
  // The readers release what the schema holds when they fail, so only the struct itself is left to
  // free. Calling dts_free here would release its contents a second time.
  if (status != DTS_OK) {
    free(s);
    return status;
  }
  *out = s;
  return DTS_OK;
}

// Why the directory cannot be checked, or null when it can.
const char *directory_fault(const char *dir) {
  // stat follows symbolic links, so a link that leads to a directory is accepted as the directory.
  struct stat status;
  if (stat(dir, &status) != 0) {
    // Fixed words instead of strerror, so the message is the same in every locale, and so that
    // `fault` can be passed on as a literal that needs no freeing.
    switch (errno) {
      case ENOENT: return "no such directory";
      case ENOTDIR: return "not a directory";
      case EACCES: return "permission denied";
      case ELOOP: return "too many levels of symbolic links";
      case ENAMETOOLONG: return "file name too long";
      default: return "cannot be read";
    }
  }
  return S_ISDIR(status.st_mode) ? nullptr : "not a directory";
}

// The indices of the packages asked for, each once, in their order; or
// every package of the schema. Into the workspace's rows, or fresh ones.
int packages_asked(const dts_schema *s, const char *const *names, size_t count, int32_t **out,
                   int32_t *out_count, const char *confdir, dts_message *failure, dts_workspace *space) {
  // A count of 0 asks for every package, and the loop below then takes the indices 0 to
  // package_count - 1 as they are.
  const size_t total = count > 0 ? count : static_cast<size_t>(s->package_count);
  // One more than needed, here and in `total + 1` below: an allocation of 0 bytes may return null,
  // which would be taken for lack of memory when the schema has no package.
  const size_t known = static_cast<size_t>(s->package_count) + 1;
  int32_t *packages = nullptr;
  bool *taken = nullptr;
  if (space != nullptr) {
    if (!workspace_rows(space, total + 1, known)) return fail(failure, DTS_ERR_MEMORY, confdir, "out of memory");
    packages = space->asked;
    taken = space->taken;
  } else {
    packages = static_cast<int32_t *>(malloc((total + 1) * sizeof(int32_t)));
    // Zeroed, since the loop reads a package's flag before it has ever set it.
    taken = static_cast<bool *>(calloc(known, sizeof(bool)));
  }
  // A workspace's rows stay its own.
  auto release = [space](void *row) {
    if (space == nullptr) free(row);
  };
  if (packages == nullptr || taken == nullptr) {
    release(packages);
    release(taken);
    return fail(failure, DTS_ERR_MEMORY, confdir, "out of memory");
  }
  int32_t used = 0;
  // Asking for "network", "wireless", "network" gives two indices: the third name finds its flag
  // set and is skipped. `used` can therefore not pass `total`, and the package is checked and told
  // once.
  for (size_t i = 0; i < total; ++i) {
    int32_t package = static_cast<int32_t>(i);
    if (count > 0) {
      package = names[i] == nullptr ? -1 : key_find(&s->by_package, names[i]);
      // A null name counts as unknown. One unknown name fails the whole call before any package is
      // checked, so a misspelt name cannot pass for a check without violations.
      if (package < 0) {
        release(packages);
        release(taken);
        return fail(failure, DTS_ERR_ARGUMENT, confdir, "no rule of the schema names the package",
                    names[i] != nullptr ? names[i] : "");
      }
    }
    if (taken[package]) continue;
    taken[package] = true;
    packages[used++] = package;
  }
  // The flags are done with, but `packages` goes to the caller: check_done frees it, or leaves it
  // alone when it belongs to a workspace.
  release(taken);
  *out = packages;
  *out_count = used;
  return DTS_OK;
}

// The name is an owned copy, because the entry readdir returns may be overwritten by the next
// call.
struct unknown_file {
  char *name;
  int kind;  // DTS_UNKNOWN_FILE, or DTS_OUTSIDE_LINK
};

// Byte order by strcmp, which does not depend on the locale.
int by_name(const void *a, const void *b) {
  return strcmp(static_cast<const unknown_file *>(a)->name, static_cast<const unknown_file *>(b)->name);
}

// What a strict check makes of the directory's entry `name`: a directory
// is passed over (-1); a link, unless links are followed, is looked at only
// beneath the directory, so that nothing outside is even looked at.
int entry_kind(int dir, const char *confdir, const char *name, bool follow_links) {
  struct stat kind;
  // An entry that cannot be looked at is still told as an unknown file instead of being dropped.
  // With links followed, this is what happens to a link whose target is gone.
  if (fstatat(dir, name, &kind, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return DTS_UNKNOWN_FILE;
  if (S_ISDIR(kind.st_mode)) return -1;
  // With links followed, fstatat has described the target, so an entry never shows as a link and
  // the function ends here at the latest. Only an unfollowed link goes further.
  if (!S_ISLNK(kind.st_mode)) return DTS_UNKNOWN_FILE;
  int fd = -1, error = 0;
  switch (open_beneath(confdir, name, 0, false, &fd, &kind, &error)) {
    case beneath_result::outside: return DTS_OUTSIDE_LINK;
    case beneath_result::not_regular: return S_ISDIR(kind.st_mode) ? -1 : DTS_UNKNOWN_FILE;
    default: return DTS_UNKNOWN_FILE;
  }
}

// Strict: the directory's files that name no package of the schema, by
// name (hidden ones left alone).
int tell_unknown_files(const dts_schema *s, const char *confdir, bool follow_links, dts_violation_fn sink,
                       void *data, size_t *found) {
  DIR *dir = opendir(confdir);
  // Checked a moment ago: it went away, unless memory for the listing was short.
  if (dir == nullptr) return errno == ENOMEM ? DTS_ERR_MEMORY : DTS_OK;
  unknown_file *names = nullptr;
  size_t used = 0, room = 0;
  int status = DTS_OK;
  while (const dirent *entry = readdir(dir)) {
    // The test for a leading dot also leaves out "." and "..". A name the schema knows is dropped
    // here, as its package belongs to the main check.
    if (entry->d_name[0] == '.' || key_find(&s->by_package, entry->d_name) >= 0) continue;
    // Looked up relative to the open directory, so the entry examined is the one just listed even
    // if the path `confdir` has come to name another directory.
    const int kind = entry_kind(dirfd(dir), confdir, entry->d_name, follow_links);
    if (kind < 0) continue;
    if (used == room) {
      room = room == 0 ? 16 : room * 2;
      // Kept in a second pointer: when realloc fails the old array is still allocated, and the
      // loop at the end needs `names` to free its entries.
      auto *grown = static_cast<unknown_file *>(realloc(names, room * sizeof(unknown_file)));
      if (grown == nullptr) {
        status = DTS_ERR_MEMORY;
        break;
      }
      names = grown;
    }
    // The slot is counted only once its copy exists, so the sorting and freeing below never meet a
    // null name.
    names[used] = unknown_file{strdup(entry->d_name), kind};
    if (names[used].name == nullptr) {
      status = DTS_ERR_MEMORY;
      break;
    }
    ++used;
  }
  // Nothing is told until the listing is complete and closed. The order of the reports then
  // follows the names and not the file system, and the callback runs with no directory held open.
  closedir(dir);
  // With no entry `names` is still null, and qsort should not be handed a null array.
  if (used > 1) qsort(names, used, sizeof(unknown_file), by_name);
  const size_t dir_length = strlen(confdir);
  // When the listing ran out of memory, `status` is already set and no file is told: a partial
  // list would look complete.
  for (size_t i = 0; i < used && status == DTS_OK; ++i) {
    const size_t length = strlen(names[i].name);
    // Room for the directory, a slash, the name and the terminator: "/etc/config" and "notes" take
    // 11 + 1 + 5 + 1 = 18 bytes.
    char *file = static_cast<char *>(malloc(dir_length + 1 + length + 1));
    if (file == nullptr) {
      status = DTS_ERR_MEMORY;
      break;
    }
    memcpy(file, confdir, dir_length);
    file[dir_length] = '/';
    memcpy(file + dir_length + 1, names[i].name, length + 1);
    dts_violation v{};
    v.kind = names[i].kind;
    v.confdir = confdir;
    v.file = file;
    v.package = names[i].name;
    // There is no rule or list item behind such a report, and -1 says so where 0 would be a valid
    // index.
    v.index = -1;
    v.item = -1;
    if (v.kind == DTS_OUTSIDE_LINK) v.reason.text = UCI_OUTSIDE_LINK_REASON;
    // Counted before the callback is asked, so a report on which it stops the check is part of the
    // total.
    ++*found;
    if (sink(data, &v) != 0) status = DTS_STOPPED;
    // The path lives only for the callback, and the name in `package` is freed before this
    // function returns. A callback that keeps either must copy it.
    free(file);
  }
  for (size_t i = 0; i < used; ++i) free(names[i].name);
  free(names);
  return status;
}

}  // namespace

DTS_EXPORT int dts_load_file(const char *path, dts_schema **out, dts_message_fn on_message, void *data) {
  return load(path, nullptr, 0, true, out, on_message, data);
}

// Reads several files or directories into one schema. A single null path refuses the whole list,
// so once past the test `paths[0]` can be named in the memory message. As in load, `*out` is null
// on failure and a failed read has already released the schema's contents.
DTS_EXPORT int dts_load_paths(const char *const *paths, size_t count, dts_schema **out, dts_message_fn on_message,
                              void *data) {
  if (out == nullptr) return DTS_ERR_ARGUMENT;
  *out = nullptr;
  bool given = paths != nullptr && count > 0;
  for (size_t i = 0; given && i < count; ++i) given = paths[i] != nullptr;
  if (!given) {
    if (on_message != nullptr) {
      const dts_message m = message_of(DTS_ERR_ARGUMENT, "", "no schema given");
      on_message(data, &m);
    }
    return DTS_ERR_ARGUMENT;
  }
  auto *s = static_cast<dts_schema *>(malloc(sizeof(dts_schema)));
  if (s == nullptr) {
    if (on_message != nullptr) {
      const dts_message m = message_of(DTS_ERR_MEMORY, paths[0], "out of memory reading the schema");
      on_message(data, &m);
    }
    return DTS_ERR_MEMORY;
  }
  const int status = schema_read_paths(paths, count, s, on_message, data);
  if (status != DTS_OK) {
    free(s);
    return status;
  }
  *out = s;
  return DTS_OK;
}

// The reader copies `text` into the schema, so the caller may free or reuse the buffer once this
// returns. The text needs no terminator, as `length` bounds it.
DTS_EXPORT int dts_load_buffer(const char *name, const char *text, size_t length, dts_schema **out,
                               dts_message_fn on_message, void *data) {
  return load(name, text, length, false, out, on_message, data);
}

// Ends the life of the texts that dts_rule_at and dts_package_name handed out, since they point
// into the schema. A run started from these rules must be freed first, for it reads them when it
// is released.
DTS_EXPORT void dts_free(dts_schema *rules) {
  if (rules == nullptr) return;
  schema_release(rules);
  free(rules);
}

DTS_EXPORT size_t dts_rule_count(const dts_schema *rules) {
  return rules == nullptr ? 0 : static_cast<size_t>(rules->rule_count);
}

// Copies the rule's fields out but borrows its texts: the pointers stay good until dts_free.
// `index` counts from 0, in the order the rules were read.
DTS_EXPORT int dts_rule_at(const dts_schema *rules, size_t index, dts_rule *out) {
  if (rules == nullptr || out == nullptr || index >= static_cast<size_t>(rules->rule_count))
    return DTS_ERR_ARGUMENT;
  const schema_rule &rule = rules->rules[index];
  *out = dts_rule{};
  out->package = rule.package_name;
  out->section = rule.by_type ? nullptr : rule.section_name;
  out->type = rule.by_type ? rule.section_name + 1 : nullptr;
  out->option = rule.option_name;
  out->required = rule.required;
  // A rule without an expression, such as a bare "required" on a section, has program -1, which
  // must not be used as an index. Rules that share an expression also share the program and so
  // this pointer.
  out->expression = rule.program >= 0 ? rules->programs[rule.program].expression : nullptr;
  out->line = rule.line;
  out->file = rules->files[rule.file];
  out->severity = rule.warning ? DTS_WARNING : DTS_ERROR;
  out->message = rule.message;
  out->when_option = rule.when_option;
  out->when_absent = rule.when_absent;
  out->when_expression = rule.when_program >= 0 ? rules->programs[rule.when_program].expression : nullptr;
  return DTS_OK;
}

namespace {

// The line as written, whether or not it reads back, its message (if any)
// in `quote`.
size_t format_line(const dts_rule *rule, const char *quote, char *buffer, size_t size) {
  // A null section stands for a rule by type, the convention dts_rule_at writes. The package must
  // not be null, which dts_format_rule has tested.
  const bool by_type = rule->section == nullptr;
  const bool when = rule->when_option != nullptr;
  const char *message = rule->message;
  const int length =
      snprintf(buffer, size, "%s.%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s", rule->package, by_type ? "@" : "",
               by_type ? (rule->type != nullptr ? rule->type : "") : rule->section,
               rule->option != nullptr ? "." : "", rule->option != nullptr ? rule->option : "",
               rule->required ? " required" : "", rule->severity == DTS_WARNING ? " warning" : "",
               rule->expression != nullptr ? " " : "", rule->expression != nullptr ? rule->expression : "",
               when ? (rule->when_absent ? " when !" : " when ") : "", when ? rule->when_option : "",
               when && rule->when_expression != nullptr ? " " : "",
               when && rule->when_expression != nullptr ? rule->when_expression : "",
               message != nullptr ? " message " : "", message != nullptr ? quote : "",
               message != nullptr ? message : "", message != nullptr ? quote : "", "");
  // A failed snprintf becomes 0, which dts_format_rule treats as a line that does not read back.
  return length < 0 ? 0 : static_cast<size_t>(length);
}

// Null equals only null: an empty text and an absent one are different rules.
bool same_text(const char *a, const char *b) { return a == nullptr || b == nullptr ? a == b : strcmp(a, b) == 0; }

// Whether `line` reads back as exactly `rule`: one rule, the same in every
// field a line writes.
bool reads_back(const dts_rule &rule, const char *line, size_t length) {
  // Loads the line with the same reader as any schema, with no callback so that a failure stays
  // silent. The count must be 1 because a line break inside a field would start another line: the
  // expression "string" followed by a newline and "a.b.c string" would come back as two rules. The
  // comparisons run only after `got` has been filled.
  dts_schema *back = nullptr;
  dts_rule got{};
  const bool same = dts_load_buffer("rule", line, length, &back, nullptr, nullptr) == DTS_OK &&
                    dts_rule_count(back) == 1 && dts_rule_at(back, 0, &got) == DTS_OK &&
                    same_text(got.package, rule.package) && same_text(got.section, rule.section) &&
                    same_text(got.type, rule.type) && same_text(got.option, rule.option) &&
                    (got.required != 0) == (rule.required != 0) && same_text(got.expression, rule.expression) &&
                    (got.severity == DTS_WARNING) == (rule.severity == DTS_WARNING) &&
                    same_text(got.message, rule.message) && same_text(got.when_option, rule.when_option) &&
                    (got.when_option == nullptr || (got.when_absent != 0) == (rule.when_absent != 0)) &&
                    same_text(got.when_expression, rule.when_expression);
  // Freed after the comparison, as the texts in `got` point into `back`. When the load failed
  // `back` is null, which dts_free accepts.
  dts_free(back);
  return same;
}

}  // namespace

// Writes the rule as a schema line and returns its full length without the terminator, or 0 when
// no line can express it. The buffer may be null or of size 0 to learn the length alone. A result
// of `size` or more means that the buffer holds a cut line.
DTS_EXPORT size_t dts_format_rule(const dts_rule *rule, char *buffer, size_t size) {
  // Emptied first, so that each early return leaves a terminated string.
  if (size > 0 && buffer != nullptr) buffer[0] = '\0';
  if (rule == nullptr || rule->package == nullptr) return 0;
  // A message is quoted with what it does not hold; one that holds both
  // quotes reads back, if at all, in the quote it was read in, which may be
  // either.
  const bool holds_single = rule->message != nullptr && strchr(rule->message, '\'') != nullptr;
  // The message "it's" is tried in double quotes first, then in single ones; one without a single
  // quote is tried in single quotes first.
  const char *quotes[2] = {holds_single ? "\"" : "'", holds_single ? "'" : "\""};
  size_t length = 0;
  char *line = nullptr;
  bool kept = false;
  // Without a message both quotes would give the same line, so one try is enough.
  for (int tried = 0; tried < (rule->message != nullptr ? 2 : 1) && !kept; ++tried) {
    // Frees the line of the try before; on the first pass it is null, which free ignores.
    free(line);
    length = format_line(rule, quotes[tried], nullptr, 0);
    line = static_cast<char *>(malloc(length + 1));
    if (line == nullptr) return 0;
    format_line(rule, quotes[tried], line, length + 1);
    kept = length > 0 && reads_back(*rule, line, length);
  }
  if (kept && size > 0 && buffer != nullptr) {
    // One byte is kept for the terminator: a line of 48 bytes in a buffer of 16 gives its first
    // 15, "network.@interf", and the function still returns 48.
    const size_t copied = length < size ? length : size - 1;
    memcpy(buffer, line, copied);
    buffer[copied] = '\0';
  }
  free(line);
  return kept ? length : 0;
}

DTS_EXPORT size_t dts_package_count(const dts_schema *rules) {
  return rules == nullptr ? 0 : static_cast<size_t>(rules->package_count);
}

// The name belongs to the schema and lasts until dts_free. The indices are those that
// packages_asked uses.
DTS_EXPORT const char *dts_package_name(const dts_schema *rules, size_t index) {
  if (rules == nullptr || index >= static_cast<size_t>(rules->package_count)) return nullptr;
  return rules->packages[index].name;
}

DTS_EXPORT const char *dts_version(void) { return DTCHECK_VERSION; }

// The results are literals, so they need no freeing. A number outside the list gives "?" and not
// null, so the result can be printed without a test.
DTS_EXPORT const char *dts_kind_name(int kind) {
  switch (kind) {
    case DTS_VALUE: return "value";
    case DTS_MISSING_OPTION: return "missing-option";
    case DTS_MISSING_PACKAGE: return "missing-package";
    case DTS_UNREADABLE_PACKAGE: return "unreadable-package";
    case DTS_MALFORMED_PACKAGE: return "malformed-package";
    case DTS_UNKNOWN_OPTION: return "unknown-option";
    case DTS_UNKNOWN_SECTION: return "unknown-section";
    case DTS_MISSING_SECTION: return "missing-section";
    case DTS_UNKNOWN_FILE: return "unknown-file";
    case DTS_UNUSED_RULE: return "unused-rule";
    case DTS_LIKELY_TYPO: return "likely-typo";
    case DTS_DUPLICATE_RULE: return "duplicate-rule";
    case DTS_OUTSIDE_LINK: return "outside-link";
    default: return "?";
  }
}

namespace {

// A check's store context, reading `confdir`: the workspace's, or a new
// one; null when out of memory.
uci_context *store_for(dts_workspace *space, const char *confdir, bool follow_links) {
  if (space != nullptr) return workspace_store(space, confdir, follow_links);
  uci_context *store = uci_alloc_context();
  // A store that misses either setting is dropped whole: with the wrong directory or link policy
  // it would read other files than the caller asked for.
  if (store == nullptr || uci_set_confdir(store, confdir) != UCI_OK ||
      uci_set_links(store, follow_links ? UCI_LINKS_FOLLOW : UCI_LINKS_BENEATH) != UCI_OK) {
    uci_free_context(store);
    return nullptr;
  }
  return store;
}

// What a check took, given back: to the workspace, which keeps it, or freed.
void check_done(dts_workspace *space, uci_context *store, int32_t *asked, value_reasons *reasons) {
  // A workspace's `asked` row is left alone here, because the workspace owns it and the next check
  // uses it again. Without a workspace everything was made for this one check and goes.
  if (space != nullptr) {
    uci_forget_packages(store);
    value_reasons_empty(reasons);
    return;
  }
  value_reasons_release(reasons);
  uci_free_context(store);
  free(asked);
}

// The body of the four checking calls. A null `run` means that no rule usage is counted, and a
// null `space` that the store, the rows and the reasons are made here and freed at the end. The
// order matters: arguments, directory and package names are settled before a store is set up, so
// those failures have nothing to give back.
int check(const dts_schema *rules, dts_run *run, dts_workspace *space, const char *confdir,
          const char *const *packages, size_t package_count, unsigned flags, dts_violation_fn on_violation,
          void *data, size_t *found, dts_message *failure) {
  // Set before the arguments are tested, so that a refused call reports 0 and not what the
  // variable held.
  if (found != nullptr) *found = 0;
  const char *source = confdir != nullptr ? confdir : "";
  // Flag bits outside the three known ones are refused, not ignored, so a caller learns that an
  // option it relies on is not there.
  if (rules == nullptr || confdir == nullptr || on_violation == nullptr ||
      (flags & ~(DTS_STRICT | DTS_FOLLOW_LINKS | DTS_TRACE)) != 0 ||
      (packages == nullptr && package_count != 0))
    return fail(failure, DTS_ERR_ARGUMENT, source, "bad argument");
  if (const char *fault = directory_fault(confdir)) return fail(failure, DTS_ERR_DIRECTORY, confdir, fault);
  int32_t *asked = nullptr;
  int32_t count = 0;
  int status = packages_asked(rules, packages, package_count, &asked, &count, confdir, failure, space);
  // packages_asked has filled `failure` and released its rows already.
  if (status != DTS_OK) return status;
  rule_usage own_usage{};
  rule_usage *usage = space != nullptr ? &space->usage : &own_usage;
  const bool follow_links = (flags & DTS_FOLLOW_LINKS) != 0;
  uci_context *store = store_for(space, confdir, follow_links);
  value_reasons own_reasons{};
  value_reasons *reasons = space != nullptr ? &space->reasons : &own_reasons;
  if (store == nullptr ||
      (run != nullptr && !(space != nullptr ? workspace_usage(space, *rules) : usage_start(usage, *rules)))) {
    check_done(space, store, asked, reasons);
    return fail(failure, DTS_ERR_MEMORY, confdir, "out of memory");
  }
  const bool strict = (flags & DTS_STRICT) != 0;
  reasons->confdir = confdir;
  reasons->keep_trace = (flags & DTS_TRACE) != 0;
  // The usage is passed only for a run: a single check has nothing to add it to.
  check_request request{rules, store, confdir, asked, count, strict, run != nullptr ? usage : nullptr,
                        on_violation, data, reasons, space != nullptr ? &space->walk : nullptr, nullptr};
  size_t told = 0;
  status = schema_check(request, &told);
  // Given back as soon as the walk is over. The strict listing further down needs only the rules
  // and the directory.
  check_done(space, store, asked, reasons);
  // The check counts in a usage of its own and adds it to the run at the end, and only on success.
  // A check that was stopped or ran out of memory therefore leaves the run's figures as they were.
  if (run != nullptr) {
    if (status == DTS_OK) run_merge(run, usage);
    if (space != nullptr)
      workspace_usage_done(space, *rules);
    else
      usage_release(usage, *rules);
  }
  // Unknown files are looked for only when every package was asked for. A caller that named just
  // "network" has asked nothing about the other files.
  if (status == DTS_OK && strict && package_count == 0)
    status = tell_unknown_files(rules, confdir, follow_links, on_violation, data, &told);
  // Written on failure too, so that a stopped check still says how many violations it told.
  if (found != nullptr) *found = told;
  if (status == DTS_ERR_MEMORY) return fail(failure, status, confdir, "out of memory");
  if (status == DTS_STOPPED) return fail(failure, status, confdir, "stopped");
  return status;
}

}  // namespace

DTS_EXPORT int dts_check(const dts_schema *rules, const char *confdir, const char *const *packages,
                         size_t package_count, unsigned flags, dts_violation_fn on_violation, void *data,
                         size_t *found, dts_message *failure) {
  return check(rules, nullptr, nullptr, confdir, packages, package_count, flags, on_violation, data, found, failure);
}

// The workspace is claimed before anything in it is touched and held until the check is over,
// callbacks included. A workspace that cannot be claimed gives an error at once instead of a wait.
// Without one, this is dts_check.
DTS_EXPORT int dts_check_in(dts_workspace *space, const dts_schema *rules, const char *confdir,
                            const char *const *packages, size_t package_count, unsigned flags,
                            dts_violation_fn on_violation, void *data, size_t *found, dts_message *failure) {
  if (space == nullptr)
    return check(rules, nullptr, nullptr, confdir, packages, package_count, flags, on_violation, data, found, failure);
  if (!workspace_claim(space)) {
    if (found != nullptr) *found = 0;
    return fail(failure, DTS_ERR_ARGUMENT, confdir != nullptr ? confdir : "", "workspace in use");
  }
  const int status = check(rules, nullptr, space, confdir, packages, package_count, flags, on_violation, data, found,
                           failure);
  // Reached whatever the check returned, for a workspace left claimed could not be used again.
  workspace_leave(space);
  return status;
}

// The run keeps a pointer to `rules` and no copy, so the schema must outlive it.
DTS_EXPORT int dts_run_start(const dts_schema *rules, dts_run **out) {
  if (out == nullptr) return DTS_ERR_ARGUMENT;
  *out = nullptr;
  if (rules == nullptr) return DTS_ERR_ARGUMENT;
  auto *run = static_cast<dts_run *>(calloc(1, sizeof(dts_run)));
  if (run == nullptr) return DTS_ERR_MEMORY;
  run->s = rules;
  // The lock is made only when the usage could be started. Both failures share this branch, so it
  // releases the usage but must not destroy the mutex, which was not initialised in either case.
  if (!usage_start(&run->usage, *rules) || pthread_mutex_init(&run->lock, nullptr) != 0) {
    usage_release(&run->usage, *rules);
    free(run);
    return DTS_ERR_MEMORY;
  }
  *out = run;
  return DTS_OK;
}

// Checks against the rules the run was started with, so the caller passes none and cannot mix two
// schemas in one run.
DTS_EXPORT int dts_run_check(dts_run *run, const char *confdir, const char *const *packages, size_t package_count,
                             unsigned flags, dts_violation_fn on_violation, void *data, size_t *found,
                             dts_message *failure) {
  if (run == nullptr) {
    if (found != nullptr) *found = 0;
    return fail(failure, DTS_ERR_ARGUMENT, confdir != nullptr ? confdir : "", "bad argument");
  }
  return check(run->s, run, nullptr, confdir, packages, package_count, flags, on_violation, data, found, failure);
}

DTS_EXPORT int dts_run_check_in(dts_workspace *space, dts_run *run, const char *confdir, const char *const *packages,
                                size_t package_count, unsigned flags, dts_violation_fn on_violation, void *data,
                                size_t *found, dts_message *failure) {
  // A missing workspace falls back to the plain call, which also turns down a null run with its
  // message.
  if (space == nullptr || run == nullptr)
    return dts_run_check(run, confdir, packages, package_count, flags, on_violation, data, found, failure);
  if (!workspace_claim(space)) {
    if (found != nullptr) *found = 0;
    return fail(failure, DTS_ERR_ARGUMENT, confdir != nullptr ? confdir : "", "workspace in use");
  }
  const int status =
      check(run->s, run, space, confdir, packages, package_count, flags, on_violation, data, found, failure);
  workspace_leave(space);
  return status;
}

DTS_EXPORT int dts_run_finish(dts_run *run, unsigned flags, dts_violation_fn on_violation, void *data,
                              size_t *found) {
  if (found != nullptr) *found = 0;
  // Only DTS_STRICT is accepted: the flags for links and traces concern the reading of a
  // directory, and none is read here.
  if (run == nullptr || on_violation == nullptr || (flags & ~DTS_STRICT) != 0) return DTS_ERR_ARGUMENT;
  return run_finish(run, (flags & DTS_STRICT) != 0, on_violation, data, found);
}

DTS_EXPORT void dts_run_free(dts_run *run) {
  if (run == nullptr) return;
  // Needs the schema through `run->s`, so this must come before dts_free of the same rules.
  usage_release(&run->usage, *run->s);
  pthread_mutex_destroy(&run->lock);
  free(run);
}
