// "file", "device" and "directory": one stat of the value as a path, which
// follows symbolic links, so a link is judged by what it points to.
#include <sys/stat.h>

#include "checkers/checkers.h"

namespace {

bool stat_mode(const dt_context *ctx, mode_t *mode) {
  struct stat status;
  if (stat(ctx->value, &status) != 0) return false;
  *mode = status.st_mode;
  return true;
}

}  // namespace

bool check_directory(dt_context *ctx, int32_t) {
  mode_t mode;
  return stat_mode(ctx, &mode) && S_ISDIR(mode);
}

bool check_device(dt_context *ctx, int32_t) {
  mode_t mode;
  return stat_mode(ctx, &mode) && (S_ISCHR(mode) || S_ISBLK(mode));
}

bool check_file(dt_context *ctx, int32_t) {
  mode_t mode;
  return stat_mode(ctx, &mode) && S_ISREG(mode);
}
