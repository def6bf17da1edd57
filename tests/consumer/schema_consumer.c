/* A plain C program against the installed schema library: a bad schema's
 * every rule told with its line and column, then the fixture store checked
 * against the fixture schema, as the tool checks it. */
#include <dtcheck-schema.h>
#include <stdio.h>
#include <string.h>

/* Keeps the positions of the first four messages but counts them all, so a surplus message shows
   up as a wrong total instead of a write past the arrays. */
struct seen {
  int messages;
  int lines[4];
  int columns[4];
};

static void on_message(void *data, const dts_message *m) {
  struct seen *s = data;
  if (s->messages < 4) {
    s->lines[s->messages] = m->line;
    s->columns[s->messages] = m->column;
  }
  s->messages++;
}

struct count {
  int values, missing, other;
  int first_line;
};

static int on_violation(void *data, const dts_violation *v) {
  struct count *c = data;
  /* Tested before any counter is raised, so it holds only for the first violation and first_line
     keeps that one's line. */
  if (c->values + c->missing + c->other == 0) c->first_line = v->line;
  /* The length test passes only when the value ends in a NUL and has none inside it; a value that
     fails it is counted in other, which main requires to stay 0. */
  if (v->kind == DTS_VALUE && v->value != NULL && strlen(v->value) == v->value_length)
    c->values++;
  else if (v->kind == DTS_MISSING_OPTION)
    c->missing++;
  else
    c->other++;
  return 0;
}

int main(int argc, char **argv) {
  int failures = 0;
  if (argc != 3) return 2;
  /* The text's second line has an unknown type, its fourth no type at all, its fifth an unclosed
     or(. The comment between them still counts as a line. */
  static const char bad[] = "a.@t.x string\na.@t.y bogus\n# fine\na.lan\na.@t.z or(port\n";
  struct seen s = {0, {0}, {0}};
  dts_schema *rules = NULL;
  if (dts_load_buffer("bad", bad, sizeof bad - 1, &rules, on_message, &s) != DTS_ERR_RULES || rules != NULL)
    failures++;
  if (s.messages != 3 || s.lines[0] != 2 || s.lines[1] != 4 || s.lines[2] != 5) failures++;
  /* Seven characters stand before bogus in its line, hence column 7; the rule with no type is
     reported at column 0. */
  if (s.columns[0] != 7 || s.columns[1] != 0) failures++;

  if (dts_load_file(argv[1], &rules, on_message, &s) != DTS_OK || rules == NULL) return printf("no schema\n"), 1;
  struct count c = {0, 0, 0, 0};
  size_t found = 0;
  dts_message failure;
  if (dts_check(rules, argv[2], NULL, 0, 0, on_violation, &c, &found, &failure) != DTS_OK) failures++;
  if (found != 12 || c.values != 11 || c.missing != 1 || c.other != 0 || c.first_line != 20) failures++;
  if (dts_check(rules, "/nonexistent-dir", NULL, 0, 0, on_violation, &c, NULL, &failure) != DTS_ERR_DIRECTORY ||
      strcmp(failure.text, "no such directory") != 0)
    failures++;
  dts_rule rule;
  char line[256];
  if (dts_rule_at(rules, 1, &rule) != DTS_OK ||
      dts_format_rule(&rule, line, sizeof line) != strlen("network.@interface.proto required or('static', 'dhcp', 'dhcpv6', 'none')") ||
      strcmp(line, "network.@interface.proto required or('static', 'dhcp', 'dhcpv6', 'none')") != 0)
    failures++;
  if (strcmp(dts_kind_name(DTS_MISSING_SECTION), "missing-section") != 0) failures++;
  dts_free(rules);
  printf("%d failures\n", failures);
  return failures != 0;
}
