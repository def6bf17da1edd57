/* dtcheck: tells whether a text value is of a given datatype.
 *
 * One function, dt_parse, checks a value against a datatype expression such
 * as "or(port, portrange)", "range(1, 65535)" or "list(ipaddr)".
 * Safe to call from many threads at once; keeps no state between calls. */
#ifndef DTCHECK_H
#define DTCHECK_H

#include <stdint.h>

#if defined(_WIN32)
#define DTCHECK_EXPORT
#else
#define DTCHECK_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The answer of one check: whether the value matched, and as what. */
typedef int32_t dt_result;

#define DTR_NONE 0   /* no match, absent or empty value, malformed expression,
                        or a match along which nothing recorded a code */
#define DTR_BOOL 1   /* matched as a boolean word ("on", "false", ...) */
#define DTR_NUMBER 2 /* matched as a number */
#define DTR_STRING 3 /* matched as text */

/* Checks `value` against the datatype expression `code`.
 * Both are zero-terminated texts that stay unchanged during the call; either
 * may be null, which answers DTR_NONE. A malformed expression writes one line
 * "Syntax error, ..." to standard output and answers DTR_NONE. */
DTCHECK_EXPORT dt_result dt_parse(const char *code, const char *value)
#ifdef __cplusplus
    noexcept
#endif
    ;

#ifdef __cplusplus
}
#endif

#endif /* DTCHECK_H */
