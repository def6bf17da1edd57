/*
 * Turns argv into one tool_options record by looking each option word up in a constant table whose
 * rows hold its spelling, its kind of argument, the modes it fits and a function that stores its
 * value. read_options walks the words once, moving operands to the front of argv and keeping the
 * first fault instead of stopping at it. Only then does it settle the mode, tell the fault, and
 * test each option given against that mode. print_usage lays its option list out from the same
 * table. The two lists grown here, of directories and of schema files, pass to the caller, who
 * must free them even after a failure.
 */
#include "cli/options.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "text/shown.h"

namespace {

constexpr const char USAGE_HINT[] = "dtcheck: try 'dtcheck --help'\n";

// Stores the pointer, not a copy, so the text must live as long as the options do, as argv's does.
// `confdir` is set before the list grows, so it names the last directory even when the list could
// not take it.
void add_confdir(tool_options *o, const char *dir) {
  o->confdir = dir;
  if (o->confdir_count == o->confdir_room) {
    // Room goes 0, 4, 8, 16: the fifth directory finds count and room both 4 and doubles the room
    // to 8. The first call passes realloc a null pointer, which then allocates.
    const int room = o->confdir_room == 0 ? 4 : o->confdir_room * 2;
    auto *grown = static_cast<const char **>(realloc(o->confdirs, static_cast<size_t>(room) * sizeof(char *)));
    if (grown == nullptr) {
      // A failed realloc leaves the old block valid, so `confdirs` still holds the earlier entries
      // and can still be freed. The flag records that the list is short.
      o->confdirs_lost = true;
      return;
    }
    o->confdirs = grown;
    o->confdir_room = room;
  }
  o->confdirs[o->confdir_count++] = dir;
}

// Grows its list as add_confdir does, one entry per --schema in the order given. That order and
// the repeats are kept; nothing here drops a file named twice.
void add_schema(tool_options *o, const char *path) {
  o->schema_file = path;
  if (o->schema_count == o->schema_room) {
    const int room = o->schema_room == 0 ? 4 : o->schema_room * 2;
    auto *grown = static_cast<const char **>(realloc(o->schema_files, static_cast<size_t>(room) * sizeof(char *)));
    if (grown == nullptr) {
      o->schemas_lost = true;
      return;
    }
    o->schema_files = grown;
    o->schema_room = room;
  }
  o->schema_files[o->schema_count++] = path;
}

// The modes an option applies to, one bit each.
constexpr uint8_t IN_CHECK = 1 << static_cast<int>(tool_mode::check);
constexpr uint8_t IN_LIST = 1 << static_cast<int>(tool_mode::list);
constexpr uint8_t IN_SCHEMA = 1 << static_cast<int>(tool_mode::schema);
constexpr uint8_t IN_INFER = 1 << static_cast<int>(tool_mode::infer);
// By the order of tool_mode the bits are check 1, list 2, schema 4 and infer 8, so this is 15.
// Help and version have no bit, which works because read_options returns for them before it tests
// any.
constexpr uint8_t IN_ALL = IN_CHECK | IN_LIST | IN_SCHEMA | IN_INFER;

// Decides what the parser does with the word after the option. A `value` row takes that word when
// no "=" is there; an `operand` row never does, so in "--list NAME" the NAME is read as an
// ordinary operand and ends up in the same place as in "--list=NAME".
enum class takes : uint8_t {
  nothing,
  value,    // "--name VALUE" or "--name=VALUE"
  operand,  // only as "--name=VALUE", which is then one more operand
};

// A row that takes nothing may leave `shown_argument` and `needs` null, since `needs` is read only
// for the other kinds. `apply` is a plain function pointer, so the lambdas in the table must
// capture nothing.
struct option_row {
  const char *name;    // "--confdir"
  char letter;         // 'q' for -q; 0 for none
  takes argument;
  const char *shown_argument;  // as --help writes it ("DIR")
  const char *needs;           // what a missing or empty value lacks ("a directory")
  tool_mode selects;           // the mode it chooses; check for none
  uint8_t modes;               // where it applies
  void (*apply)(tool_options *options, const char *value);
  const char *help;            // lines for --help
};

// Adding an option is adding a row; --help, the man page's test and the
// mode checks follow from it.
constexpr option_row OPTIONS[] = {
    {"--quiet", 'q', takes::nothing, nullptr, nullptr, tool_mode::check, IN_ALL,
     [](tool_options *o, const char *) { o->quiet = true; },
     "print no result lines; only the exit status tells"},
    {"--explain", 0, takes::nothing, nullptr, nullptr, tool_mode::check, IN_CHECK | IN_SCHEMA,
     [](tool_options *o, const char *) { o->explain = true; },
     "after each result line, how the expression came\n"
     "to it: one indented line per node evaluated; with\n"
     "--schema, under each value a rule rejects"},
    {"--format", 0, takes::value, "FORMAT", "a format", tool_mode::check, IN_ALL,
     [](tool_options *o, const char *name) { o->unknown_format = format_named(name, &o->format) ? nullptr : name; },
     "text (the default) or json; with --schema also\n"
     "sarif (one SARIF 2.1.0 log for the whole run) or\n"
     "github (one workflow annotation per violation)"},
    {"--json", 0, takes::nothing, nullptr, nullptr, tool_mode::check, IN_ALL,
     [](tool_options *o, const char *) { o->format = output_format::json; },
     "as --format=json: one JSON object per value instead\n"
     "of the result line; with --explain it holds the\n"
     "evaluation as a tree; with --schema, one per\n"
     "violation; with --list, one per datatype"},
    {"--confdir", 0, takes::value, "DIR", "a directory", tool_mode::check, IN_ALL,
     add_confdir,
     "read the configuration store from DIR (default\n"
     "$UCI_CONFDIR, else /etc/config); with --schema, as\n"
     "many times as there are stores to check; with\n"
     "--infer, each one is a tree"},
    {"--confdir-from", 0, takes::value, "FILE", "a file", tool_mode::check, IN_SCHEMA,
     [](tool_options *o, const char *file) { o->confdir_from = file; },
     "with --schema: also check each directory FILE names,\n"
     "one a line"},
    {"--jobs", 'j', takes::value, "N", "a number", tool_mode::check, IN_SCHEMA,
     [](tool_options *o, const char *n) { o->jobs = n; },
     "with --schema: check N directories at once (default:\n"
     "one per core); the report keeps their order"},
    {"--list", 0, takes::operand, "[NAME...]", "a name", tool_mode::list, IN_ALL,
     [](tool_options *, const char *) {},
     "describe every datatype name, or each NAME: its\n"
     "result kind, its arguments and what it accepts"},
    {"--schema", 0, takes::value, "FILE", "a file", tool_mode::schema, IN_ALL, add_schema,
     "check every option of the store's packages against\n"
     "the rules of FILE and report each violation; given\n"
     "again, the rules of every FILE apply; a directory\n"
     "is each *.schema file in it, by name"},
    {"--fail-on", 0, takes::value, "LEVEL", "a level", tool_mode::check, IN_SCHEMA,
     [](tool_options *o, const char *level) { o->fail_on = level; },
     "with --schema: 'warning' makes warnings fail the run\n"
     "too (default 'error')"},
    {"--strict", 0, takes::nothing, nullptr, nullptr, tool_mode::check, IN_SCHEMA,
     [](tool_options *o, const char *) { o->strict = true; },
     "with --schema: also options and section types that\n"
     "no rule names"},
    {"--follow-links", 0, takes::nothing, nullptr, nullptr, tool_mode::check, IN_SCHEMA,
     [](tool_options *o, const char *) { o->follow_links = true; },
     "with --schema: follow symbolic links out of the\n"
     "checked directory too (by default such a link is\n"
     "not followed, and told as an outside-link)"},
    {"--strict-expression", 0, takes::nothing, nullptr, nullptr, tool_mode::check, IN_CHECK,
     [](tool_options *o, const char *) { o->strict_expression = true; },
     "exit with status 2 when the expression has a fault\n"
     "that the engine takes without a word (a missing or\n"
     "extra argument, one of the wrong kind, an element\n"
     "left out, no element); the answers are unchanged"},
    {"--infer", 0, takes::nothing, nullptr, nullptr, tool_mode::infer, IN_ALL,
     [](tool_options *, const char *) {},
     "write a schema that the trees of every --confdir\n"
     "satisfy, each rule after a comment of its evidence"},
    {"--min-sections", 0, takes::value, "N", "a count", tool_mode::check, IN_INFER,
     [](tool_options *o, const char *count) {
       // The infer mode refuses what is no count of 1 or more.
       int64_t n = 0;
       // "12" goes 0, 1, 12; "1x" turns to -1 at the x and the loop stops there. The bound on n is
       // tested before the multiplication, so n * 10 + 9 stays far below the limit of int64_t and
       // a very long number also gives -1.
       for (const char *at = count; n >= 0 && *at != '\0'; ++at)
         n = *at >= '0' && *at <= '9' && n < (INT64_C(1) << 40) ? n * 10 + (*at - '0') : -1;
       o->min_sections = n;
     },
     "with --infer: an option every section of its type\n"
     "holds is required over at least N sections (3)"},
    {"--help", 'h', takes::nothing, nullptr, nullptr, tool_mode::help, IN_ALL,
     [](tool_options *, const char *) {}, "show this help"},
    {"--version", 0, takes::nothing, nullptr, nullptr, tool_mode::version, IN_ALL,
     [](tool_options *, const char *) {}, "show the version"},
};
constexpr int OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];
// `given` in read_options is a uint32_t shifted by the row's index, and a shift by 32 or more is
// undefined. A 33rd row needs a wider type there first.
static_assert(OPTION_COUNT <= 32, "the rows given are kept as bits of 32");

// To be asked only for a mode that an option chooses: check in a row's `selects` means that the
// row chooses none.
const char *mode_option(tool_mode mode) {
  for (const option_row &row : OPTIONS)
    if (row.selects == mode) return row.name;
  return "an expression";
}

// The first usage fault of a run, told once the whole command line is read,
// and only if neither --help nor --version was given beside it. Its pieces:
// text of ours, then argv texts escaped as put_shown writes them.
struct usage_fault {
  bool set = false;
  // Copied, because callers word it in local arrays that are gone when tell_fault runs. The
  // pointers below are not copied: they must refer to argv texts, to literals or to `letter` and
  // `candidates` of this same record, so a copied record would still point into the old one.
  char text[160] = {};
  const char *shown = nullptr;
  const char *between = "";
  const char *shown_too = nullptr;
  const char *last = "";
  char letter[3] = {};  // "-x" of a word of joined letters
  char candidates[480] = {};  // the names an abbreviation begins
};

void note_fault(usage_fault *fault, const char *text, const char *shown = nullptr, const char *between = "",
                const char *shown_too = nullptr, const char *last = "") {
  // The first fault wins; later ones are dropped, since they may only follow from it.
  if (fault->set) return;
  fault->set = true;
  snprintf(fault->text, sizeof fault->text, "%s", text);
  fault->shown = shown;
  fault->between = between;
  fault->shown_too = shown_too;
  fault->last = last;
}

// Writes the pieces in a fixed order, for example "ambiguous option '", the word, "': ", the
// names. Only the two shown pieces go through put_shown, as they can hold bytes the user typed.
void tell_fault(const usage_fault &fault) {
  fprintf(stderr, "dtcheck: %s", fault.text);
  if (fault.shown != nullptr) put_shown(stderr, fault.shown);
  fputs(fault.between, stderr);
  if (fault.shown_too != nullptr) put_shown(stderr, fault.shown_too);
  fprintf(stderr, "%s\n", fault.last);
  fputs(USAGE_HINT, stderr);
}

const option_row *row_of_letter(char letter) {
  for (const option_row &row : OPTIONS)
    if (row.letter != 0 && row.letter == letter) return &row;
  return nullptr;
}

// The row that "--name" or "--name=VALUE" names, and where VALUE starts: the
// whole name, else the one name it begins (as getopt_long abbreviates). Null
// for none, with *ambiguous set when it begins more than one.
const option_row *row_of_name(const char *arg, const char **attached, bool *ambiguous) {
  const char *equals = strchr(arg, '=');
  // Counts the name alone: "--jobs=4" compares six characters. For "--jobs=" the attached value is
  // an empty text and not null, which lets take tell an empty value from one not given.
  const size_t length = equals != nullptr ? static_cast<size_t>(equals - arg) : strlen(arg);
  *attached = equals != nullptr ? equals + 1 : nullptr;
  *ambiguous = false;
  const option_row *begun = nullptr;
  for (const option_row &row : OPTIONS) {
    // A word longer than the row's name already differs at that name's terminator, so
    // `row.name[length]` below is read only within the name.
    if (strncmp(arg, row.name, length) != 0) continue;
    // A whole name wins at once, even where it begins another: "--confdir" is not ambiguous with
    // "--confdir-from", nor "--strict" with "--strict-expression".
    if (row.name[length] == '\0') return &row;
    if (begun != nullptr) *ambiguous = true;
    begun = &row;
  }
  return *ambiguous ? nullptr : begun;
}

// Whether `arg` is an operand although it begins with "-".
bool is_dash_operand(const char *arg) {
  // Holds for "-", "-5" and "-.5". The caller has already seen the leading "-". A digit therefore
  // cannot serve as an option letter at the start of a word.
  return arg[1] == '\0' || (arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.';
}

}  // namespace

// The match is exact and minds case. On false `*format` is untouched, so the earlier or default
// format stays.
bool format_named(const char *name, output_format *format) {
  static constexpr struct {
    const char *name;
    output_format format;
  } NAMES[] = {{"text", output_format::text},
               {"json", output_format::json},
               {"sarif", output_format::sarif},
               {"github", output_format::github}};
  for (const auto &row : NAMES)
    if (strcmp(name, row.name) == 0) {
      *format = row.format;
      return true;
    }
  return false;
}

// Every fault in the words themselves goes through note_fault and the loop carries on, so that a
// --help further along is still found. The checks after the loop need the final mode and print
// their own message at once.
bool read_options(int argc, char **argv, tool_options *options) {
  // Bit i stands for row i of OPTIONS; an option given twice sets the same bit.
  uint32_t given = 0;
  const option_row *chose_mode = nullptr;  // the --list or --schema given
  bool help = false;
  bool version = false;
  int operands = 0;
  bool options_end = false;
  usage_fault fault;
  // One option found: its value checked and taken, its mode noted.
  auto take = [&](const option_row *row, const char *value) {
    // Both "--jobs=" and a final "--jobs" with nothing after it arrive here as an empty text and
    // are told as "--jobs needs a number". Returning first keeps the option from being marked as
    // given or applied.
    if (row->argument != takes::nothing && value != nullptr && *value == '\0') {
      char text[96];
      snprintf(text, sizeof text, "%s needs %s", row->name, row->needs);
      note_fault(&fault, text);
      return;
    }
    // The slot is never past the word being read, since each word adds at most one operand. The
    // cast only fits argv's type; the text is not changed.
    if (row->argument == takes::operand && value != nullptr) argv[1 + operands++] = const_cast<char *>(value);
    given |= uint32_t{1} << (row - OPTIONS);
    if (row->selects == tool_mode::help) {
      help = true;
    } else if (row->selects == tool_mode::version) {
      version = true;
    } else if (row->selects != tool_mode::check) {
      // The same row again is allowed, which is what lets --schema be repeated; two different
      // ones, such as --list and --infer, are a fault.
      if (chose_mode != nullptr && chose_mode != row) {
        char text[96];
        snprintf(text, sizeof text, "%s and %s do not go together", chose_mode->name, row->name);
        note_fault(&fault, text);
        return;
      }
      chose_mode = row;
    }
    // Runs only for a value that passed the checks above. An unknown format is noted straight
    // after, so a later valid --format clears `unknown_format` but not the fault.
    row->apply(options, value);
    if (options->unknown_format != nullptr)
      note_fault(&fault, "unknown format '", options->unknown_format, "' (text, json, sarif or github)");
  };
  for (int at = 1; at < argc; ++at) {
    char *arg = argv[at];
    if (options_end || arg[0] != '-' || is_dash_operand(arg)) {
      // With "dtcheck -q E --json V", E moves to slot 1 and V to slot 2, giving two operands in
      // their order. Slots already read may be overwritten.
      argv[1 + operands++] = arg;
      continue;
    }
    // Only the first "--" is dropped; a later one is an operand like any word after it.
    if (strcmp(arg, "--") == 0) {
      options_end = true;
      continue;
    }
    if (arg[1] != '-') {
      // Letters joined: "-qj 2", "-j4" (the rest of the word is the value).
      for (const char *letter = arg + 1; *letter != '\0'; ++letter) {
        const option_row *row = row_of_letter(*letter);
        if (row == nullptr) {
          // The letter is one byte of argv: shown escaped, as the word is.
          if (!fault.set) fault.letter[0] = '-', fault.letter[1] = *letter;
          // For "-x" the word itself says it all; for "-qx" the message is "unknown option '-x' in
          // '-qx'". The rest of the word is then skipped.
          if (arg[2] == '\0')
            note_fault(&fault, "unknown option '", arg, "'");
          else
            note_fault(&fault, "unknown option '", fault.letter, "' in '", arg, "'");
          break;
        }
        if (row->argument == takes::nothing) {
          take(row, nullptr);
          continue;
        }
        // In "-j4" the value is "4", in "-qj 2" it is the next word, and a last "-j" gives the
        // empty text that take refuses. The value uses up the rest of the word, hence the break.
        take(row, letter[1] != '\0' ? letter + 1 : at + 1 < argc ? argv[++at] : "");
        break;
      }
      continue;
    }
    const char *value = nullptr;
    bool ambiguous = false;
    const option_row *row = row_of_name(arg, &value, &ambiguous);
    if (row == nullptr && !ambiguous) {
      note_fault(&fault, "unknown option '", arg, "'");
      continue;
    }
    if (row == nullptr) {
      // Every name it begins, as "'--con' is --confdir or --confdir-from".
      static_assert(sizeof fault.candidates > OPTION_COUNT * 20, "room for every name");
      // `value - 1` is the "=", so "--con=x" compares only "--con", as row_of_name did.
      const size_t length = value != nullptr ? static_cast<size_t>(value - 1 - arg) : strlen(arg);
      // An earlier fault may already point into `candidates`, so it is filled only while none is
      // set.
      if (!fault.set) {
        size_t used = 0;
        for (const option_row &other : OPTIONS)
          if (strncmp(arg, other.name, length) == 0)
            used += static_cast<size_t>(snprintf(fault.candidates + used, sizeof fault.candidates - used, "%s%s",
                                                 used == 0 ? "" : " or ", other.name));
      }
      note_fault(&fault, "ambiguous option '", arg, "': ", fault.candidates);
      continue;
    }
    // take is not reached, so "--help=x" is a fault and does not ask for help.
    if (row->argument == takes::nothing && value != nullptr) {
      char text[96];
      snprintf(text, sizeof text, "%s takes no value", row->name);
      note_fault(&fault, text);
      continue;
    }
    // The next word is taken whatever it looks like: in "--jobs --strict" the value is "--strict".
    if (row->argument == takes::value && value == nullptr) value = at + 1 < argc ? argv[++at] : "";
    take(row, value);
  }
  options->operands = argv + 1;
  options->operand_count = operands;
  // Help comes before version, and both before a mode chosen by option, wherever they stood on the
  // line.
  options->mode = help            ? tool_mode::help
                  : version       ? tool_mode::version
                  : chose_mode    ? chose_mode->selects
                                  : tool_mode::check;
  if (help || version) return true;
  if (fault.set) {
    tell_fault(fault);
    return false;
  }
  const uint8_t mode_bit = static_cast<uint8_t>(1 << static_cast<int>(options->mode));
  // Goes by the table's order, not the command line's, and stops at the first option that does not
  // fit.
  for (int i = 0; i < OPTION_COUNT; ++i) {
    const option_row &row = OPTIONS[i];
    if ((given & (uint32_t{1} << i)) == 0 || (row.modes & mode_bit) != 0) continue;
    // "--strict --infer" is told as a clash, since a mode was chosen. "--strict" alone runs in
    // check mode by default, so the message names what would make it valid: "--strict needs
    // --schema".
    if (options->mode != tool_mode::check) {
      fprintf(stderr, "dtcheck: %s does not go with %s\n", row.name, mode_option(options->mode));
      fputs(USAGE_HINT, stderr);
      return false;
    }
    fprintf(stderr, "dtcheck: %s needs", row.name);
    const char *joint = " ";
    for (const option_row &other : OPTIONS) {
      const bool selects = other.selects == tool_mode::list || other.selects == tool_mode::schema ||
                           other.selects == tool_mode::infer;
      if (!selects || (row.modes & (1 << static_cast<int>(other.selects))) == 0) continue;
      fprintf(stderr, "%s%s", joint, other.name);
      joint = " or ";
    }
    fputc('\n', stderr);
    fputs(USAGE_HINT, stderr);
    return false;
  }
  // The formats of a whole run's report: of --schema only, and with no trace.
  const bool run_format = options->format == output_format::sarif || options->format == output_format::github;
  // The table ties options to modes, not their values, and --format itself fits every mode, so
  // these two values are tested by hand. --explain is named first when both conditions hold.
  if (run_format && (options->mode != tool_mode::schema || options->explain)) {
    fprintf(stderr, "dtcheck: --format=%s %s\n", options->format == output_format::sarif ? "sarif" : "github",
            options->explain ? "does not go with --explain" : "needs --schema");
    fputs(USAGE_HINT, stderr);
    return false;
  }
  return true;
}

void print_usage(FILE *to) {
  fputs(
      "Usage: dtcheck [options] EXPRESSION [VALUE...]\n"
      "       dtcheck --schema FILE [--confdir DIR...] [--confdir-from FILE] [--jobs N]\n"
      "               [--strict] [--format FORMAT] [--explain] [PACKAGE...]\n"
      "       dtcheck --list [--json] [NAME...]\n"
      "       dtcheck --infer [--confdir DIR...] [--min-sections N] [--json]\n"
      "               [PACKAGE...]\n"
      "Checks each VALUE against the datatype EXPRESSION and prints one line per\n"
      "value: bool, number, string or none. With no VALUE, or with -, values are\n"
      "read from standard input, one per line.\n"
      "\n"
      "Options may also follow the operands; put -- before a VALUE that begins\n"
      "with - (but for a negative number).\n"
      "\n"
      "Options:\n",
      to);
  // The help text starts in one column for every row: two spaces past the
  // widest "  -q, --quiet" part, and at column 21 at least.
  int column = 21;
  for (const option_row &row : OPTIONS) {
    // Six is the width of "  -q, " and of the six spaces that stand in for it. The widest rows are
    // 25 wide, --strict-expression among them, so the help starts at column 27.
    const int width = 6 + static_cast<int>(strlen(row.name)) +
                      (row.shown_argument ? 1 + static_cast<int>(strlen(row.shown_argument)) : 0);
    if (width + 2 > column) column = width + 2;
  }
  for (const option_row &row : OPTIONS) {
    int width = row.letter != 0 ? fprintf(to, "  -%c, %s", row.letter, row.name)
                                : fprintf(to, "      %s", row.name);
    if (row.shown_argument != nullptr) width += fprintf(to, " %s", row.shown_argument);
    for (const char *line = row.help; *line != '\0';) {
      const char *end = strchr(line, '\n');
      const size_t length = end ? static_cast<size_t>(end - line) : strlen(line);
      // The first line is padded by what the option left over: "  -q, --quiet" is 13 wide, so 14
      // spaces follow. Later lines start with `width` 0 and get the full column.
      fprintf(to, "%*s%.*s\n", column - width, "", static_cast<int>(length), line);
      width = 0;
      line += length + (end ? 1 : 0);
    }
  }
  // The literal before the padding is 8 characters wide, hence the 8.
  fprintf(to, "      --%*send of options\n", column - 8, "");
  fputs(
      "\n"
      "Exit status: 0 when every value matched with a code other than none,\n"
      "1 when any got none, 2 on a usage error or a malformed expression.\n"
      "With --schema: 0 when nothing is violated, 1 when anything is, 2 on a\n"
      "usage error or a schema that cannot be read or has a bad rule.\n"
      "With --infer: 0 when every file was read, 1 when some were skipped,\n"
      "2 on a usage error or when the schema could not be written.\n",
      to);
}
