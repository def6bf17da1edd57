// Options of the schema mode, and the run: load the schema once through the
// schema library, then check each store directory with it, on threads when
// there are several, writing each directory's report in the order given.
#include "cli/schema_main.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <dtcheck-schema.h>

#include "cli/directory_list.h"
#include "cli/options.h"
#include "cli/printer.h"
#include "cli/schema_report.h"
#include "cli/schema_source.h"
#include "files/whole_file.h"
#include "text/shown.h"

namespace {

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_VIOLATED = 1;
constexpr int EXIT_USAGE = 2;
constexpr size_t OUTPUT_ROOM = 1 << 16;

// A growing list of texts borrowed from argv or owned (from a file).
struct text_list {
  char **items = nullptr;
  size_t used = 0, room = 0;
  bool add(char *text) {
    if (used == room) {
      room = room == 0 ? 8 : room * 2;
      auto *grown = static_cast<char **>(realloc(items, room * sizeof(char *)));
      if (grown == nullptr) return false;
      items = grown;
    }
    items[used++] = text;
    return true;
  }
};

// The directories to check and what the command line asked.
struct schema_options {
  const tool_options *tool;
  text_list confdirs;
  directory_list read_dirs;  // the lines of --confdir-from, which confdirs point into
  long jobs = 0;              // 0: one per core
  bool fail_on_warning = false;
};

bool out_of_memory() {
  fputs("dtcheck: out of memory\n", stderr);
  return false;
}

bool cannot_read(const char *path, const char *why) {
  fputs("dtcheck: --confdir-from: cannot read '", stderr);
  put_shown(stderr, path);
  fputs("': ", stderr);
  fputs(why, stderr);
  fputc('\n', stderr);
  return false;
}

bool bad_list(const char *path, long line, const char *fault) {
  fputs("dtcheck: --confdir-from '", stderr);
  put_shown(stderr, path);
  fprintf(stderr, "': line %ld %s\n", line, fault);
  return false;
}

// Every line of `path` that is not blank is a directory
// (cli/directory_list.h). A regular file only, opened without waiting: a
// FIFO with no writer would hold the run up for good.
bool read_directories(const char *path, schema_options *options) {
  const char *refused = nullptr;
  int error = 0;
  const int fd = open_regular_file(path, &refused, &error);
  if (fd < 0) return cannot_read(path, refused != nullptr ? refused : strerror(error));
  directory_list &list = options->read_dirs;
  char chunk[16384];
  bool fed = true;
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0 || !(fed = directory_list_feed(&list, chunk, static_cast<size_t>(got)))) break;
  }
  close(fd);
  if (error != 0) return cannot_read(path, strerror(error));
  if (fed && !directory_list_finish(&list)) fed = false;
  if (!fed && list.fault == list_fault::no_memory) return out_of_memory();
  if (!fed) return bad_list(path, list.line, list_fault_text(list.fault));
  for (const char *dir = directory_list_next(list, nullptr); dir != nullptr; dir = directory_list_next(list, dir))
    if (!options->confdirs.add(const_cast<char *>(dir))) return out_of_memory();
  return true;
}

bool parse_jobs(const char *text, long *jobs) {
  char *end = nullptr;
  const long n = strtol(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || n < 1 || n > 1024) {
    fputs("dtcheck: --jobs needs a number from 1 to 1024\n", stderr);
    return false;
  }
  *jobs = n;
  return true;
}

// The directory the store reads without --confdir.
char *default_directory() {
  const char *dir = getenv("UCI_CONFDIR");
  return const_cast<char *>(dir != nullptr && *dir != '\0' ? dir : "/etc/config");
}

// The directories in order: each --confdir, then those of --confdir-from;
// with neither, the store's default.
bool settle_options(const tool_options &tool, schema_options *options) {
  options->tool = &tool;
  if (tool.confdirs_lost) return out_of_memory();
  for (int i = 0; i < tool.confdir_count; ++i)
    if (!options->confdirs.add(const_cast<char *>(tool.confdirs[i]))) return out_of_memory();
  if (tool.confdir_from != nullptr && !read_directories(tool.confdir_from, options)) return false;
  if (tool.confdir_from != nullptr && options->confdirs.used == 0) {
    fputs("dtcheck: --confdir-from: the file names no directory\n", stderr);
    return false;
  }
  if (options->confdirs.used == 0 && !options->confdirs.add(default_directory())) return out_of_memory();
#ifdef DTCHECK_DEVICE_PROFILE
  // A device checks the one store it runs on; fleets are a build host's.
  if (options->confdirs.used > 1 || tool.confdir_from != nullptr || tool.jobs != nullptr) {
    fputs("dtcheck: a fleet of stores (--confdir again, --confdir-from, --jobs) is not in the device build\n",
          stderr);
    return false;
  }
#endif
  if (tool.schemas_lost) return out_of_memory();
  for (int i = 0; i < tool.schema_count; ++i)
    if (strcmp(tool.schema_files[i], "-") == 0 && tool.schema_count > 1) {
      fputs("dtcheck: --schema -: standard input is the one schema, no other --schema beside it\n", stderr);
      return false;
    }
  if (tool.fail_on != nullptr) {
    options->fail_on_warning = strcmp(tool.fail_on, "warning") == 0;
    if (!options->fail_on_warning && strcmp(tool.fail_on, "error") != 0) {
      fputs("dtcheck: --fail-on needs 'error' or 'warning'\n", stderr);
      return false;
    }
  }
  return tool.jobs == nullptr || parse_jobs(tool.jobs, &options->jobs);
}

void put_message(void *, const dts_message *m) { report_message(stderr, *m); }

// A bad rule with its column and a caret under its line.
void put_rule_fault(void *, const dts_message *m) { report_rule_fault(stderr, *m); }

// With --json, each bad rule is an object on stdout; a file that cannot be
// read is a failure, told on stderr.
void put_json_message(void *, const dts_message *m) {
  if (m->status == DTS_ERR_RULES)
    report_message_json(stdout, *m);
  else
    report_message(stderr, *m);
}

// With --format=github, each bad rule is also an annotation on stdout.
void put_github_message(void *, const dts_message *m) {
  if (m->status == DTS_ERR_RULES && m->line > 0) report_message_github(stdout, *m);
  report_rule_fault(stderr, *m);
}

dts_message memory_failure(const char *confdir) {
  dts_message m{};
  m.status = DTS_ERR_MEMORY;
  m.source = confdir;
  m.column = -1;
  m.text = "out of memory";
  return m;
}

// One directory's check and what it wrote.
struct directory_run {
  const char *confdir;
  byte_buffer report;  // held back until its turn comes, in a fleet
  report_style style{nullptr};
  int status = DTS_OK;
  size_t found = 0;
  dts_message failure{};
  bool done = false;
};

struct fleet {
  const dts_schema *rules;
  dts_run *tally;  // what every directory's check saw of the rules
  const schema_options *options;
  directory_run *runs;
  size_t count;
  report_run *report;  // null when nothing is printed (-q)
  size_t next = 0;     // the next directory a worker takes
  pthread_mutex_t lock;
  pthread_cond_t finished;
  // Reports' buffers written out and given back, which the workers take
  // again (under `lock`), so that a fleet's reports reuse a few.
  byte_buffer *spares = nullptr;
  size_t spare_count = 0, spare_room = 0;
  bool flush_each = true;  // each directory's report flushed when written: to a terminal
};

// Quiet, the first violation that counts settles the answer.
int stop_at_first(void *data, const dts_violation *v) {
  report_style &style = *static_cast<report_style *>(data);
  ++(v->severity == DTS_WARNING ? style.warnings : style.errors);
  return v->severity != DTS_WARNING || style.fail_on_warning;
}

// Checks one directory, its violations going to `out` as they come or held
// in `held`, in the worker's workspace (null: none, for a lone directory or
// when none could be had).
void check_directory(const fleet &f, directory_run *run, FILE *out, byte_buffer *held, dts_workspace *space) {
  const tool_options &o = *f.options->tool;
  run->style = report_style{out, o.format};
  report_style &style = run->style;
  style.held = held;
  style.run = f.report;
  style.fail_on_warning = f.options->fail_on_warning;
  style.explain = f.report != nullptr && o.explain;
  // The check words every reason; under --explain it keeps the steps too.
  const unsigned flags = (o.strict ? DTS_STRICT : 0u) | (o.follow_links ? DTS_FOLLOW_LINKS : 0u) |
                         (style.explain ? DTS_TRACE : 0u);
  // Quiet, the first violation settles the answer.
  run->status = dts_run_check_in(space, f.tally, run->confdir, o.operands, static_cast<size_t>(o.operand_count),
                                 flags, f.report == nullptr ? stop_at_first : report_violation, &style, &run->found,
                                 &run->failure);
  if (f.report == nullptr && run->status == DTS_STOPPED) run->status = DTS_OK;
}

// Checks one directory of a fleet, its report held in memory: in the room
// its buffer already has, when it was handed one.
void check_held(const fleet &f, directory_run *run, dts_workspace *space) {
  run->report.used = 0;
  check_directory(f, run, nullptr, &run->report, space);
}

#ifdef DTCHECK_DEVICE_PROFILE
// The device profile checks its one directory on this thread.
long job_count(const schema_options &, size_t) { return 1; }
#else
// Each worker checks its directories in a workspace of its own, so that
// one after another they take no fresh memory.
void *worker(void *data) {
  fleet &f = *static_cast<fleet *>(data);
  dts_workspace *space = nullptr;
  if (dts_workspace_start(&space) != DTS_OK) space = nullptr;  // checks without one
  for (;;) {
    pthread_mutex_lock(&f.lock);
    const size_t at = f.next < f.count ? f.next++ : f.count;
    if (at < f.count && f.spare_count > 0) f.runs[at].report = f.spares[--f.spare_count];
    pthread_mutex_unlock(&f.lock);
    if (at == f.count) {
      dts_workspace_free(space);
      return nullptr;
    }
    directory_run *run = &f.runs[at];
    check_held(f, run, space);
    pthread_mutex_lock(&f.lock);
    run->done = true;
    pthread_cond_broadcast(&f.finished);
    pthread_mutex_unlock(&f.lock);
  }
}

// A written report's buffer, kept for a worker to take again while there
// is room for it, else freed.
void give_back(fleet &f, byte_buffer *report) {
  pthread_mutex_lock(&f.lock);
  const bool kept = !report->failed && f.spare_count < f.spare_room;
  if (kept) f.spares[f.spare_count++] = *report;
  pthread_mutex_unlock(&f.lock);
  if (!kept) byte_buffer_free(*report);
  *report = byte_buffer{};
}

long job_count(const schema_options &o, size_t directories) {
  long jobs = o.jobs;
  if (jobs == 0) jobs = sysconf(_SC_NPROCESSORS_ONLN);
  if (jobs < 1) jobs = 1;
  if (static_cast<size_t>(jobs) > directories) jobs = static_cast<long>(directories);
  return jobs;
}
#endif

// Tells how the directory's check ended; the exit status it asks for.
// Warnings fail the run only when asked to.
int settle(directory_run &run) {
  const report_style &s = run.style;
  if (run.status == DTS_OK && (s.lost || run.report.failed)) {
    run.status = DTS_ERR_MEMORY;
    run.failure = memory_failure(run.confdir);
  }
  if (run.status == DTS_OK) return s.errors > 0 || (s.fail_on_warning && s.warnings > 0) ? EXIT_VIOLATED : EXIT_CLEAN;
  // The reports before it come before it in a log of both streams.
  fflush(stdout);
  put_message(nullptr, &run.failure);
  return EXIT_USAGE;
}

int worst(int a, int b) { return a > b ? a : b; }

// A checked directory's held report, between its printer's begin and end;
// its buffer stays with it.
int write_held(fleet &f, directory_run *run) {
  if (f.report != nullptr) printer_of(f.report->format).begin_directory(*f.report, run->style);
  if (run->report.used > 0) fwrite(run->report.data, 1, run->report.used, stdout);
  if (f.report != nullptr) {
    printer_of(f.report->format).end_directory(*f.report, run->style);
    f.report->printed += run->style.printed;
  }
  if (f.flush_each) fflush(stdout);
  return settle(*run);
}

// Every directory in order. A lone one streams; those of a fleet are each
// held until those before them are written, with one job or many alike, so
// that the output is the same for every --jobs.
int check_each(fleet &f, long jobs) {
  directory_run *runs = f.runs;
  if (f.count == 1) {
    if (f.report != nullptr) printer_of(f.report->format).begin_directory(*f.report, runs[0].style);
    check_directory(f, &runs[0], stdout, nullptr, nullptr);
    if (f.report != nullptr) {
      printer_of(f.report->format).end_directory(*f.report, runs[0].style);
      f.report->printed += runs[0].style.printed;
    }
    return settle(runs[0]);
  }
  int status = EXIT_CLEAN;
  f.flush_each = isatty(fileno(stdout)) != 0;
  if (jobs <= 1) {
    dts_workspace *space = nullptr;
    if (dts_workspace_start(&space) != DTS_OK) space = nullptr;
    byte_buffer kept;  // one report's room, for each in turn
    for (size_t i = 0; i < f.count; ++i) {
      runs[i].report = kept;
      check_held(f, &runs[i], space);
      status = worst(status, write_held(f, &runs[i]));
      kept = runs[i].report;
      runs[i].report = byte_buffer{};
      if (kept.failed) byte_buffer_free(kept);
    }
    byte_buffer_free(kept);
    dts_workspace_free(space);
    return status;
  }
#ifndef DTCHECK_DEVICE_PROFILE
  // A spare for each worker and as many again for the reports held ahead.
  f.spares = static_cast<byte_buffer *>(calloc(2 * static_cast<size_t>(jobs), sizeof(byte_buffer)));
  f.spare_room = f.spares != nullptr ? 2 * static_cast<size_t>(jobs) : 0;
  auto *threads = static_cast<pthread_t *>(calloc(static_cast<size_t>(jobs), sizeof(pthread_t)));
  long started = 0;
  if (threads != nullptr)
    for (; started < jobs; ++started)
      if (pthread_create(&threads[started], nullptr, worker, &f) != 0) break;
  if (started == 0) {  // no thread to be had: this one does it all
    worker(&f);
  }
  for (size_t i = 0; i < f.count; ++i) {
    pthread_mutex_lock(&f.lock);
    while (!runs[i].done) pthread_cond_wait(&f.finished, &f.lock);
    pthread_mutex_unlock(&f.lock);
    status = worst(status, write_held(f, &runs[i]));
    give_back(f, &runs[i].report);
  }
  for (long t = 0; t < started; ++t) pthread_join(threads[t], nullptr);
  free(threads);
  for (size_t i = 0; i < f.spare_count; ++i) byte_buffer_free(f.spares[i]);
  free(f.spares);
#endif
  return status;
}

// After every directory: the rules given twice, and those that matched
// nothing in any directory, once, held and written as a directory's.
int tell_rules(fleet &f) {
  const tool_options &o = *f.options->tool;
  directory_run rules;
  rules.confdir = "";
  rules.style = report_style{nullptr, o.format};
  rules.style.run = f.report;
  rules.style.fail_on_warning = f.options->fail_on_warning;
  rules.style.held = &rules.report;
  rules.status = dts_run_finish(f.tally, o.strict ? DTS_STRICT : 0u,
                                f.report == nullptr ? stop_at_first : report_violation, &rules.style, nullptr);
  if (rules.status == DTS_STOPPED) rules.status = DTS_OK;
  const int status = write_held(f, &rules);
  byte_buffer_free(rules.report);
  return status;
}

// The run: its printer's begin and end around every directory.
int check_all(const dts_schema *rules, dts_run *tally, const schema_options &o) {
  const size_t count = o.confdirs.used;
  auto *runs = static_cast<directory_run *>(calloc(count, sizeof(directory_run)));
  if (runs == nullptr) return out_of_memory(), EXIT_USAGE;
  for (size_t i = 0; i < count; ++i) runs[i].confdir = o.confdirs.items[i];
  const tool_options &tool = *o.tool;
  report_run report{stdout, tool.format, rules, count};
  fleet f{rules, tally, &o, runs, count, tool.quiet ? nullptr : &report, 0, PTHREAD_MUTEX_INITIALIZER,
          PTHREAD_COND_INITIALIZER};
  if (f.report != nullptr) printer_of(report.format).begin_run(report);
  int status = check_each(f, job_count(o, count));
  if (status != EXIT_USAGE) status = worst(status, tell_rules(f));
  if (f.report != nullptr) printer_of(report.format).end_run(report);
  free(runs);
  return status;
}

// A package no rule names is a usage error, told once for all directories.
bool packages_known(const dts_schema *rules, char *const *packages, int count) {
  for (int i = 0; i < count; ++i) {
    bool known = false;
    for (size_t p = 0; p < dts_package_count(rules) && !known; ++p)
      known = strcmp(dts_package_name(rules, p), packages[i]) == 0;
    if (!known) {
      fputs("dtcheck: no rule of the schema names the package '", stderr);
      put_shown(stderr, packages[i]);
      fputs("'\n", stderr);
      return false;
    }
  }
  return true;
}

int run(const schema_options &options) {
  const tool_options &tool = *options.tool;
  dts_schema *rules = nullptr;
  const dts_message_fn told = tool.format == output_format::json     ? put_json_message
                              : tool.format == output_format::github ? put_github_message
                                                                     : put_rule_fault;
  const bool from_stdin = tool.schema_count == 1 && strcmp(tool.schema_files[0], "-") == 0;
  const int loaded = from_stdin ? load_schema_source(tool.schema_file, &rules, told, nullptr)
                                : dts_load_paths(tool.schema_files, static_cast<size_t>(tool.schema_count), &rules,
                                                 told, nullptr);
  if (loaded != DTS_OK) return EXIT_USAGE;
  int status = EXIT_USAGE;
  dts_run *tally = nullptr;
  if (dts_run_start(rules, &tally) != DTS_OK)
    out_of_memory();
  else if (packages_known(rules, tool.operands, tool.operand_count))
    status = check_all(rules, tally, options);
  dts_run_free(tally);
  dts_free(rules);
  return status;
}

}  // namespace

int schema_main(const tool_options &tool) {
  schema_options options;
  const bool settled = settle_options(tool, &options);
  // A fleet's reports leave in large writes where no one watches them come;
  // nothing is written yet.
  char *room = nullptr;
  if (settled && options.confdirs.used > 1 && isatty(fileno(stdout)) == 0) {
    room = static_cast<char *>(malloc(OUTPUT_ROOM));
    if (room != nullptr && setvbuf(stdout, room, _IOFBF, OUTPUT_ROOM) != 0) {
      free(room);
      room = nullptr;
    }
  }
  int status = settled ? run(options) : EXIT_USAGE;
  free(options.confdirs.items);
  directory_list_free(&options.read_dirs);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fputs("dtcheck: output error\n", stderr);
    status = EXIT_USAGE;
  }
  if (room != nullptr) {
    setvbuf(stdout, nullptr, _IONBF, 0);  // no longer its buffer
    free(room);
  }
  return status;
}
