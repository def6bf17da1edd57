/* The reader of package files, reachable on its own so that tests and
 * fuzzers can feed it a buffer without touching the file system. */
#ifndef DTCHECK_UCI_READER_H
#define DTCHECK_UCI_READER_H

#include <stddef.h>

#include "platform/uci/uci.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Parses `length` bytes at `text` (not zero-terminated; null when length is
 * 0) as the file of the package `name`, in one pass. UCI_OK with *out on a
 * package that owns all its records, to be released with uci_package_free;
 * otherwise *out is null and nothing is kept: UCI_ERR_PARSE for a malformed
 * text, UCI_ERR_INVAL for a name of anything but letters, digits, '_' and
 * '-', UCI_ERR_MEM. */
int uci_parse_buffer(const char *name, const char *text, size_t length, struct uci_package **out);

/* uci_parse_buffer that also tells, when failure is not null, the line and
 * the reason of a failure (reason null on success). */
int uci_read_buffer(const char *name, const char *text, size_t length, struct uci_package **out,
                    struct uci_failure *failure);

/* Releases a package from uci_parse_buffer. Null is allowed. Never call it
 * on a package that a lookup returned: its context owns that one. */
void uci_package_free(struct uci_package *package);

#ifdef __cplusplus
}

struct store_pool;

/* uci_read_buffer on a text of `length` bytes that it takes over: `text`
 * holds length + 1 bytes, is written to, and is freed with the package or
 * on failure; it comes from `pool`, as the package's memory will (null:
 * malloc's). The store's own, not exported. */
int store_read_text(const char *name, char *text, size_t length, uci_package **out, uci_failure *failure,
                    store_pool *pool = nullptr);

/* store_read_text that, without `usual_lines`, reads every line the general
 * way, as the short way for the usual option line must read it too: the
 * tests hold the two to the same answers. */
int store_read_text_scanned(const char *name, char *text, size_t length, uci_package **out,
                            uci_failure *failure, bool usual_lines, store_pool *pool = nullptr);
#endif

#endif /* DTCHECK_UCI_READER_H */
