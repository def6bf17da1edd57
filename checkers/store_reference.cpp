// "uci": the value names a section of a type, or is held by an option,
// in the configuration store that the context opened.
#include "checkers/store_reference.h"

#include <stdlib.h>
#include <string.h>

#include "checkers/checkers.h"
#include "platform/uci/uci.h"

uci_element *dt_uci_lookup(const dt_context *ctx, const char *package, const char *section,
                           const char *option, int expected_type) {
  if (ctx->config == nullptr) return nullptr;
  uci_ptr path{};
  path.package = package;
  path.section = section;
  path.option = option;
  const int status = uci_lookup_ptr(ctx->config, &path, nullptr, false);
  if (status == UCI_ERR_MEM) ctx->short_of_memory = true;
  if (status != UCI_OK) return nullptr;
  if ((path.flags & UCI_LOOKUP_COMPLETE) == 0) return nullptr;
  if (path.last == nullptr || path.last->type != expected_type) return nullptr;
  return path.last;
}

bool dt_uci_match_option(const dt_context *ctx, const char *package, const char *section,
                         const char *option) {
  uci_element *found = dt_uci_lookup(ctx, package, section, option, UCI_TYPE_OPTION);
  if (found == nullptr) return false;
  const uci_option *held = uci_to_option(found);
  if (held->type == UCI_TYPE_STRING) return strcmp(ctx->value, held->v.string) == 0;
  if (held->type != UCI_TYPE_LIST) return false;
  for (const uci_element *item = held->v.list.first; item != nullptr; item = item->next)
    if (strcmp(ctx->value, item->name) == 0) return true;
  return false;
}

namespace {

// The type form: any section of the type named by the value, or any such
// section whose option holds the value. The store indexes what is asked of
// it again, so a check of many values against one large package walks it
// once.
bool match_typed_section(const dt_context *ctx, const char *package, const char *type,
                         const char *option) {
  uci_element *found = dt_uci_lookup(ctx, package, nullptr, nullptr, UCI_TYPE_PACKAGE);
  return found != nullptr && uci_typed_lookup(uci_to_package(found), type, option, ctx->value);
}

}  // namespace

bool check_uci(dt_context *ctx, int32_t argc) {
  if (ctx->config == nullptr) return false;
  const dt_uci_arguments arguments = dt_uci_read_arguments(ctx, argc);
  if (!arguments.present[0] || !arguments.present[1]) return false;
  const char *names[3];
  char room[DT_UCI_NAMES_ROOM];
  char *scratch = dt_uci_copy_names(arguments, names, room);
  if (scratch == nullptr) {
    ctx->short_of_memory = true;
    return false;
  }

  bool accepted;
  if (names[1][0] == '@')
    accepted = match_typed_section(ctx, names[0], names[1] + 1, names[2]);
  else
    accepted = names[2] != nullptr && dt_uci_match_option(ctx, names[0], names[1], names[2]);
  dt_uci_free_names(scratch, room);
  return accepted;
}
