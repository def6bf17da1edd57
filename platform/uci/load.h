// Reading a package's file from the store's directory.
#pragma once

#include <stddef.h>

#include "platform/uci/uci.h"

struct store_pool;

// Reads and parses the package `name` from the first `dir_length` bytes of
// `dir`. UCI_OK with *out; otherwise *out is null: UCI_ERR_NOTFOUND for an
// invalid name, a missing, unreadable, non-regular or oversized file,
// UCI_ERR_PARSE for a malformed one, UCI_ERR_MEM; *failure tells the line
// and the reason. `dir` is zero-terminated there too. With `beneath`, a
// link is followed only while it stays beneath `dir` (UCI_LINKS_BENEATH); a
// link out is UCI_FAILURE_OUTSIDE_LINK. The text and the package's memory
// come from `pool` (null: malloc's).
int store_load(const char *dir, size_t dir_length, bool beneath, const char *name, uci_package **out,
               uci_failure *failure, store_pool *pool);
