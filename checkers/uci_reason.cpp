// Why "uci" rejected a value: the store is asked again, part by part, for
// the package, the section and the option the call names.
#include <stdlib.h>
#include <string.h>

#include "checkers/checkers.h"
#include "checkers/fault.h"
#include "checkers/store_reference.h"
#include "platform/uci/uci.h"

namespace {

// The figure fills the first of the reason's two figure slots and the other stays 0, so most
// callers give the code alone.
constexpr dt_reason reason_of(int32_t code, int64_t figure = 0, const char *detail = nullptr) {
  return dt_reason{code, {figure, 0}, detail};
}

// A package file that is absent and a request the store refuses both read as "no package". Of the
// rest only a malformed file has its own code. Both remaining codes carry the failure's line and
// text along.
dt_reason package_reason(const uci_failure &failure) {
  if (failure.code == UCI_FAILURE_NO_FILE || failure.code == UCI_FAILURE_BAD_REQUEST)
    return reason_of(DT_REASON_NO_PACKAGE);
  const int32_t code =
      failure.code == UCI_FAILURE_MALFORMED ? DT_REASON_PACKAGE_MALFORMED : DT_REASON_PACKAGE_UNREADABLE;
  return reason_of(code, failure.line, failure.reason);
}

// A list matches by one whole item: for the items "lan" and "wan", the value "lan" is held but
// "lan wan" is not.
bool option_holds(const uci_option *option, const char *value) {
  if (option->type == UCI_TYPE_STRING) return strcmp(value, option->v.string) == 0;
  if (option->type != UCI_TYPE_LIST) return false;
  for (const uci_element *item = option->v.list.first; item != nullptr; item = item->next)
    if (strcmp(value, item->name) == 0) return true;
  return false;
}

// The cast from element to option holds only because an option's element is its first member.
const uci_option *find_option(const uci_section *section, const char *name) {
  for (const uci_element *e = section->options.first; e != nullptr; e = e->next)
    if (strcmp(e->name, name) == 0) return reinterpret_cast<const uci_option *>(e);
  return nullptr;
}

// The store's own lookup, which indexes what it is asked again: a schema
// walk explains every rejected value, so a walk of the package here would
// cost a pass over it per rejection.
dt_reason typed_reason(uci_package *package, const char *type, const char *option, const char *value) {
  if (uci_typed_lookup(package, type, option, value)) return dt_reason{};
  // With an option given, one code covers both a type without sections and sections whose option
  // holds something else.
  return reason_of(option == nullptr ? DT_REASON_NO_SECTION_OF_TYPE : DT_REASON_NO_OPTION_HOLDS);
}

// Finds the first part that fails, in the order section, option, value. The path leaves its option
// null so that the lookup ends at the section; find_option then tells a missing option from a
// missing section.
dt_reason named_reason(uci_context *config, const char *package, const char *section, const char *option,
                       const char *value) {
  uci_ptr path{};
  path.package = package;
  path.section = section;
  if (uci_lookup_ptr(config, &path, nullptr, false) != UCI_OK) return reason_of(DT_REASON_NO_SECTION);
  if ((path.flags & UCI_LOOKUP_COMPLETE) == 0 || path.s == nullptr) return reason_of(DT_REASON_NO_SECTION);
  const uci_option *held = find_option(path.s, option);
  if (held == nullptr) return reason_of(DT_REASON_NO_OPTION);
  return option_holds(held, value) ? dt_reason{} : reason_of(DT_REASON_OPTION_DIFFERS);
}

// Needs names[0] and names[1] to be non-null, as explain_uci ensures before the call. The package
// is read first, since its failure has reasons of its own.
dt_reason reason_for(dt_context *ctx, const char *const names[3]) {
  uci_package *package = nullptr;
  uci_failure failure{};
  const int status = uci_read_package(ctx->config, names[0], &package, &failure);
  if (status != UCI_OK || package == nullptr) return package_reason(failure);
  if (names[1][0] == '@') return typed_reason(package, names[1] + 1, names[2], ctx->value);
  if (names[2] == nullptr) return reason_of(DT_REASON_NONE);  // told by the caller
  return named_reason(ctx->config, names[0], names[1], names[2], ctx->value);
}

}  // namespace

// Faults of the call itself come before the store is touched, so a missing argument is told even
// when there is no store.
dt_reason explain_uci(dt_context *ctx, int32_t argc) {
  if (ctx->value[0] == '\0') return reason_of(DT_REASON_EMPTY);
  const dt_uci_arguments arguments = dt_uci_read_arguments(ctx, argc);
  const bool *present = arguments.present;
  const std::string_view *raw = arguments.raw;
  dt_reason reason{};
  const dt_telling sink{&reason, ctx->value};
  // The sink points at `reason`: the left side of the comma fills it before the right side is
  // returned.
  if (!present[0]) return dt_no_text_argument(ctx, argc, 0, sink), reason;
  if (!present[1]) return dt_no_text_argument(ctx, argc, 1, sink), reason;
  // The emptiness test must come first, as it guards the index. Only the "@type" form may go
  // without a third argument.
  if (raw[1].empty() || raw[1][0] != '@') {
    if (!present[2]) return dt_no_text_argument(ctx, argc, 2, sink), reason;
  }
  if (ctx->config == nullptr) return reason_of(DT_REASON_NO_STORE);

  const char *names[3];
  char room[DT_UCI_NAMES_ROOM];
  char *scratch = dt_uci_copy_names(arguments, names, room);
  if (scratch == nullptr) {
    ctx->short_of_memory = true;
    return reason_of(DT_REASON_REJECTED);
  }
  reason = reason_for(ctx, names);
  // The names point into this block, so it can go only after reason_for is done with them.
  dt_uci_free_names(scratch, room);
  return reason;
}
