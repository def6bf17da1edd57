/* The configuration store: a stand-in for the device's libuci, with the
 * calls and records that dtcheck relies on. */
#ifndef DTCHECK_UCI_H
#define DTCHECK_UCI_H

#ifdef __cplusplus
extern "C" {
#endif

struct uci_context;

/* A new context, or null when none can be had. Opens no file. */
struct uci_context *uci_alloc_context(void);

/* Releases a context and everything read through it. Null is allowed. */
void uci_free_context(struct uci_context *ctx);

#ifdef __cplusplus
}
#endif

#endif /* DTCHECK_UCI_H */
