// "file", "device" and "directory": one stat of the value as a path, which
// follows symbolic links, so a link is judged by what it points to.
#include <errno.h>
#include <sys/stat.h>

#include "checkers/checkers.h"
#include "checkers/fault.h"

namespace {

// Errors without a case of their own share DT_REASON_STAT_FAILED; the raw errno that stat_mode
// records beside the code still tells them apart.
int32_t errno_reason(int error) {
  switch (error) {
    case ENOENT: return DT_REASON_NO_SUCH_FILE;
    case EACCES: return DT_REASON_PERMISSION_DENIED;
    case ENOTDIR: return DT_REASON_PATH_NOT_DIRECTORY;
    case ELOOP: return DT_REASON_PATH_LOOP;
    case ENAMETOOLONG: return DT_REASON_PATH_TOO_LONG;
    default: return DT_REASON_STAT_FAILED;
  }
}

int64_t kind_of(mode_t mode) {
  if (S_ISREG(mode)) return DT_FILE_REGULAR;
  if (S_ISDIR(mode)) return DT_FILE_DIRECTORY;
  if (S_ISCHR(mode)) return DT_FILE_CHARACTER_DEVICE;
  if (S_ISBLK(mode)) return DT_FILE_BLOCK_DEVICE;
  if (S_ISFIFO(mode)) return DT_FILE_FIFO;
  if (S_ISSOCK(mode)) return DT_FILE_SOCKET;
  return DT_FILE_OTHER;
}

// Sets `*mode` only when it returns true. On failure the sink already has its reason, so the
// judges return at once and leave `mode` unread.
template <class R>
bool stat_mode(const dt_context *ctx, mode_t *mode, const R &r) {
  struct stat status;
  if (stat(ctx->value, &status) != 0) {
    // Both arguments need errno as stat left it, so no call that may change it can come between.
    if constexpr (R::telling) r.no(errno_reason(errno), errno);
    return false;
  }
  *mode = status.st_mode;
  return true;
}

template <class R>
bool judge_directory(dt_context *ctx, int32_t, const R &r) {
  mode_t mode;
  if (!stat_mode(ctx, &mode, r)) return false;
  // Only the telling sink needs the kind: a regular file is told as DT_FILE_REGULAR, while the
  // quiet sink ignores the 0.
  return S_ISDIR(mode) || r.no(DT_REASON_WRONG_KIND, R::telling ? kind_of(mode) : 0);
}

template <class R>
bool judge_device(dt_context *ctx, int32_t, const R &r) {
  mode_t mode;
  if (!stat_mode(ctx, &mode, r)) return false;
  return S_ISCHR(mode) || S_ISBLK(mode) || r.no(DT_REASON_WRONG_KIND, R::telling ? kind_of(mode) : 0);
}

template <class R>
bool judge_file(dt_context *ctx, int32_t, const R &r) {
  mode_t mode;
  if (!stat_mode(ctx, &mode, r)) return false;
  return S_ISREG(mode) || r.no(DT_REASON_WRONG_KIND, R::telling ? kind_of(mode) : 0);
}

}  // namespace

// Each explainer runs stat afresh, so it describes the path as it is then, and gives no reason if
// the path now passes.
DT_CHECK_AND_EXPLAIN(directory)
DT_CHECK_AND_EXPLAIN(device)
DT_CHECK_AND_EXPLAIN(file)
