// Reading the trees, then the two passes and the schema.
#include "infer/infer.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <dtcheck-schema.h>

#include "text/json.h"
#include "text/shown.h"
#include "infer/audit.h"
#include "infer/decide.h"
#include "infer/write.h"
#include "infer/observe.h"
#include "infer/references.h"
#include "bytes/name_bytes.h"
#include "platform/uci/uci.h"

namespace {

// A file left out, told as the tool tells its faults; a quote that ran past
// its line is named where it opened, as --schema names it.
void report_file(FILE *errors, const char *dir, const char *name, int line, const char *reason,
                 int quote_line = 0) {
  fputs("dtcheck: ", errors);
  put_shown(errors, dir);
  fputc('/', errors);
  put_shown(errors, name);
  if (line > 0) fprintf(errors, ":%d", line);
  fprintf(errors, ": %s", reason);
  if (quote_line > 0) fprintf(errors, "; the quote opened at line %d runs past its line", quote_line);
  fputc('\n', errors);
}

bool is_package_name(const char *name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (!is_name_byte(*name, DASHED_NAME_BYTE)) return false;
  return true;
}

int compare_names(const void *a, const void *b) {
  return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// The package names to read from `dir`: every file named as a package can
// be, sorted. Null when out of memory; a count of -1 when the directory
// cannot be listed (reported).
char **package_names(const infer_request &request, const char *dir, int32_t *count, bool *skipped) {
  DIR *listing = opendir(dir);
  if (listing == nullptr && errno == ENOMEM) return nullptr;
  if (listing == nullptr) {
    fputs("dtcheck: ", request.errors);
    put_shown(request.errors, dir);
    fprintf(request.errors, ": %s\n", strerror(errno));
    *skipped = true;
    *count = -1;
    return static_cast<char **>(calloc(1, sizeof(char *)));
  }
  // Each name with what the listing says it is, after its zero byte.
  char **names = nullptr;
  int32_t used = 0, room = 0;
  bool fine = true;
  while (const dirent *entry = readdir(listing)) {
    // Only names a package can have: the store never reads "x.bak".
    if (!is_package_name(entry->d_name)) continue;
    const size_t length = strlen(entry->d_name);
    fine = reserve_one(&names, used, &room) && (names[used] = static_cast<char *>(malloc(length + 2))) != nullptr;
    if (!fine) break;
    memcpy(names[used], entry->d_name, length + 1);
    names[used][length + 1] = entry->d_type == DT_REG ? 1 : 0;
    ++used;
  }
  closedir(listing);
  if (!fine) {
    for (int32_t i = 0; i < used; ++i) free(names[i]);
    free(names);
    return nullptr;
  }
  if (used > 0) qsort(names, static_cast<size_t>(used), sizeof(char *), compare_names);
  *count = used;
  if (names == nullptr) names = static_cast<char **>(calloc(1, sizeof(char *)));
  return names;
}

// Whether the store may open DIR/NAME: not a link (it could lead out of
// the directory), not a directory; false silently when it is not there.
// *failed when out of memory.
bool may_read(const infer_request &request, const char *dir, const char *name, bool *skipped, bool *failed) {
  const size_t length = strlen(dir) + 1 + strlen(name) + 1;
  char *path = static_cast<char *>(malloc(length));
  if (path == nullptr) return *failed = true, false;
  snprintf(path, length, "%s/%s", dir, name);
  struct stat status;
  const int got = lstat(path, &status);
  free(path);
  if (got != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    report_file(request.errors, dir, name, 0, "cannot be read");
    *skipped = true;
    return false;
  }
  if (S_ISDIR(status.st_mode)) return false;
  if (S_ISLNK(status.st_mode)) {
    report_file(request.errors, dir, name, 0, "a symbolic link, not followed");
    *skipped = true;
    return false;
  }
  return true;
}

bool read_tree(inference *in, const infer_request &request, const char *dir, bool *skipped) {
  if (!reserve_one(&in->trees, in->tree_count, &in->tree_room)) return false;
  const int32_t index = in->tree_count++;
  tree &fresh = in->trees[index];
  fresh = tree{};
  fresh.dir = dir;
  fresh.store = uci_alloc_context();
  if (fresh.store == nullptr) return false;
  int32_t count = 0;
  char **names = package_names(request, dir, &count, skipped);
  if (names == nullptr) return false;
  if (count < 0) {
    // A directory that cannot be listed is no tree.
    free(names);
    uci_free_context(fresh.store);
    --in->tree_count;
    return true;
  }
  // Links as the check of the trees follows them, for the packages that
  // references read there (the tree's own are never links).
  bool fine = uci_set_confdir(in->trees[index].store, dir) == UCI_OK &&
              uci_set_links(in->trees[index].store, UCI_LINKS_BENEATH) == UCI_OK;
  for (int32_t i = 0; i < count && fine; ++i) {
    // A file the listing calls regular is read at once; what it is, is
    // asked only when the read fails, as before any read.
    const bool regular = names[i][strlen(names[i]) + 1] == 1;
    bool failed = false;
    if (!regular && !may_read(request, dir, names[i], skipped, &failed)) {
      fine = !failed;
      continue;
    }
    uci_package *package = nullptr;
    uci_failure failure{};
    const int status = uci_read_package(in->trees[index].store, names[i], &package, &failure);
    if (status == UCI_ERR_MEM) {
      fine = false;
    } else if (status != UCI_OK && regular && !may_read(request, dir, names[i], skipped, &failed)) {
      fine = !failed;
      continue;
    } else if (status != UCI_OK) {
      // Gone since it was listed: as if it had never been there.
      if (failure.reason != nullptr && strcmp(failure.reason, "no such file") == 0) continue;
      report_file(request.errors, dir, names[i], failure.line, failure.reason != nullptr ? failure.reason : "cannot be read",
                  failure.quote_line);
      *skipped = true;
    } else {
      tree &t = in->trees[index];
      fine = reserve_one(&t.packages, t.package_count, &t.package_room);
      if (fine) t.packages[t.package_count++] = package;
      fine = fine && observe_package(in, index, package);
    }
  }
  for (int32_t i = 0; i < count; ++i) free(names[i]);
  free(names);
  return fine;
}

// A value, or a missing option, that the inferred rule rejects in a tree.
struct outlier {
  const char *file, *package, *section, *type, *option, *value;
  int line, index, item, kind;
  int32_t option_key;
};

struct audit {
  inference *in;
  const schema_lines *lines;
  rule_outliers *found;  // by option
  int32_t *last_tree;    // by option
  int32_t tree;
  outlier *records;
  int64_t count, room;
  bool failed;
};

const char *kept(audit *a, const char *text) {
  if (text == nullptr) return nullptr;
  const char *copy = text_keep(&a->in->names, text);
  if (copy == nullptr) a->failed = true;
  return copy;
}

// A violation of option `key`'s rule in tree `tree`: one more outlier.
bool note_outlier(void *data, int32_t key, int32_t tree, const dts_violation &violation) {
  audit &a = *static_cast<audit *>(data);
  const dts_violation *v = &violation;
  a.tree = tree;
  rule_outliers &f = a.found[key];
  if (v->kind == DTS_MISSING_OPTION) {
    ++f.missing;
  } else {
    ++f.values;
    if (a.last_tree[key] != a.tree) ++f.trees, a.last_tree[key] = a.tree;
  }
  if (!reserve_one(&a.records, a.count, &a.room)) return a.failed = true, false;
  outlier &o = a.records[a.count++];
  o = outlier{kept(&a, v->file), kept(&a, v->package), kept(&a, v->section), kept(&a, v->type), kept(&a, v->option),
              v->value == nullptr ? nullptr : text_keep(&a.in->names, std::string_view(v->value, v->value_length)),
              v->line, v->index, v->item, v->kind, key};
  if (v->value != nullptr && o.value == nullptr) a.failed = true;
  return !a.failed;
}

// What the schema library's check of the written schema found: the
// violations of option rules, as the full computation of the audit.
int on_outlier(void *data, const dts_violation *v) {
  audit &a = *static_cast<audit *>(data);
  if (v->rule_line <= 0 || v->rule_line >= a.lines->count) return 0;
  const int32_t key = a.lines->line_option[v->rule_line];
  if (key < 0 || (v->kind != DTS_VALUE && v->kind != DTS_MISSING_OPTION)) return 0;
  return note_outlier(data, key, a.tree, *v) ? 0 : 1;
}

// Where, in the check's terms: package.section or package.@type[index].
void put_place(FILE *out, const outlier &o) {
  put_shown(out, o.package);
  fputc('.', out);
  if (o.section != nullptr) {
    put_shown(out, o.section);
  } else {
    fputc('@', out);
    put_shown(out, o.type != nullptr ? o.type : "");
    fprintf(out, "[%d]", o.index);
  }
  fputc('.', out);
  put_shown(out, o.option != nullptr ? o.option : "");
}

void report_outlier(const infer_request &request, const inference &in, const outlier &o, const rule_outliers &f,
                    const option_rule &rule_of) {
  const option_key &key = in.options[o.option_key];
  const option_decision &d = rule_of.decision;
  const text_buffer &expression = rule_of.expression;
  const std::string_view rule = expression.failed ? std::string_view() : std::string_view(expression.data, expression.used);
  const type_key &t = in.types[key.type_key];
  FILE *out = request.errors;
  if (request.json) {
    fputs("{\"file\":", out);
    json_put_string(out, o.file != nullptr ? o.file : "");
    fprintf(out, ",\"line\":%d,\"package\":", o.line);
    json_put_string(out, o.package);
    fputs(",\"section\":", out);
    if (o.section != nullptr) json_put_string(out, o.section); else fputs("null", out);
    fputs(",\"type\":", out);
    json_put_string(out, o.type != nullptr ? o.type : "");
    fprintf(out, ",\"index\":%d,\"option\":", o.index);
    json_put_string(out, o.option != nullptr ? o.option : "");
    fputs(",\"value\":", out);
    if (o.value != nullptr) json_put_string(out, o.value); else fputs("null", out);
    fputs(",\"rule\":", out);
    json_put_string(out, rule);
    if (o.kind == DTS_MISSING_OPTION) {
      fprintf(out, ",\"missing\":%lld,\"sections\":%lld}\n", static_cast<long long>(f.missing),
              static_cast<long long>(t.sections));
    } else {
      fprintf(out, ",\"outliers\":%lld,\"values\":%lld,\"outlier_trees\":%d,\"trees\":%d}\n",
              static_cast<long long>(f.values), static_cast<long long>(d.from->texts), f.trees, key.trees);
    }
  } else {
    fputs("dtcheck: outlier: ", out);
    put_shown(out, o.file != nullptr ? o.file : "");
    if (o.line > 0) fprintf(out, ":%d", o.line);
    fputs(": ", out);
    put_place(out, o);
    if (o.kind == DTS_MISSING_OPTION) {
      fputs(" missing; required by ", out);
      put_shown(out, rule);
      fprintf(out, ": missing from %lld of %lld sections\n", static_cast<long long>(f.missing),
              static_cast<long long>(t.sections));
    } else {
      fputs(": '", out);
      put_shown(out, o.value != nullptr ? o.value : "");
      fputs("' is not ", out);
      put_shown(out, rule);
      fprintf(out, ": %lld of %lld values in %d of %d trees\n", static_cast<long long>(f.values),
              static_cast<long long>(d.from->texts), f.trees, key.trees);
    }
  }
}

// Decides every rule, checks every tree against them, then writes the
// schema with the outliers counted and reports them. The full way writes
// the schema into memory first and checks each tree with the schema
// library.
bool write_and_audit(inference *in, const infer_request &request) {
  rule_book book{};
  schema_lines lines{};
  audit a{in, &lines, nullptr, nullptr, 0, nullptr, 0, 0, false};
  a.found = static_cast<rule_outliers *>(calloc(static_cast<size_t>(in->option_count) + 1, sizeof(rule_outliers)));
  a.last_tree = static_cast<int32_t *>(malloc((static_cast<size_t>(in->option_count) + 1) * sizeof(int32_t)));
  bool fine = rule_book_start(&book, in->option_count) && a.found != nullptr && a.last_tree != nullptr;
  for (int32_t k = 0; fine && k < in->option_count; ++k) a.last_tree[k] = -1;
  if (fine && !in->plain_ways) {
    fine = prepare_rules(*in, request, &book) && audit_trees(*in, book, note_outlier, &a);
  } else if (fine) {
    char *first = nullptr;
    size_t first_length = 0;
    FILE *memory = open_memstream(&first, &first_length);
    if (memory == nullptr) fine = false;
    fine = fine && write_schema(*in, request, memory, nullptr, &lines, &book);
    fine = memory != nullptr && fclose(memory) == 0 && fine;
    dts_schema *rules = nullptr;
    // A schema of comments only loads as no rules, and checks nothing.
    const int loaded = fine ? dts_load_buffer("inferred", first, first_length, &rules, nullptr, nullptr) : DTS_OK;
    if (loaded == DTS_ERR_MEMORY) fine = false;
    for (int32_t t = 0; fine && loaded == DTS_OK && t < request.directory_count && !a.failed; ++t) {
      a.tree = t;
      if (dts_check(rules, request.directories[t], nullptr, 0, 0, on_outlier, &a, nullptr, nullptr) == DTS_ERR_MEMORY)
        fine = false;
    }
    dts_free(rules);
    free(first);
  }
  fine = fine && !a.failed && write_schema(*in, request, request.out, a.found, nullptr, &book);
  if (fine) {
    // Each rule was decided once, however many outliers it has.
    for (int64_t i = 0; fine && i < a.count; ++i) {
      const option_rule &r = book.rules[a.records[i].option_key];
      fine = r.decided && !r.expression.failed;
      if (fine) report_outlier(request, *in, a.records[i], a.found[a.records[i].option_key], r);
    }
    if (request.outliers != nullptr) *request.outliers = a.count;
  }
  rule_book_release(&book);
  free(a.found);
  free(a.last_tree);
  free(a.records);
  free(lines.line_option);
  return fine;
}

}  // namespace

infer_status infer_schema(const infer_request &request) {
  inference in;
  bool skipped = false;
  bool fine = inference_start(&in);
  in.plain_ways = request.probe != nullptr && request.probe->plain_ways;
  for (int32_t d = 0; d < request.directory_count && fine; ++d)
    fine = read_tree(&in, request, request.directories[d], &skipped);
  fine = fine && observe_pieces(&in) && sort_facet_texts(&in) && find_references(&in) && prepare_vocabularies(&in) &&
         write_and_audit(&in, request);
  fine = fine && !in.short_of_memory;
  if (request.probe != nullptr) request.probe->widen_steps = in.widen_steps, request.probe->row_runs = in.row_runs,
                                 request.probe->policy_steps = in.policy_steps, request.probe->reference_steps = in.reference_steps;
  inference_release(&in);
  if (!fine) {
    fputs("dtcheck: out of memory\n", request.errors);
    return INFER_FAILED;
  }
  return skipped ? INFER_SKIPPED : INFER_DONE;
}
