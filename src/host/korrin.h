/* korrin: a small, isolated virtual machine for cryptographic transactions.
 *
 * Each call runs one script in a fresh execution context and tears it down.
 * All texts are NUL-terminated; conf, keys and data may be NULL or empty.
 * The buffered forms write the result into out_buf and the diagnostics into
 * err_buf (each NUL-terminated after the first write; either may be NULL to
 * use the standard streams). The return value is the run's exit status.
 * Runs in one process happen one after another: these functions are not
 * re-entrant and must not be called from several threads at once. */
#ifndef KORRIN_H
#define KORRIN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int korscript_exec(const char *script, const char *conf, const char *keys, const char *data);
int korrin_exec(const char *script, const char *conf, const char *keys, const char *data);
int korscript_exec_tobuf(const char *script, const char *conf, const char *keys, const char *data,
                         char *out_buf, size_t out_size, char *err_buf, size_t err_size);
int korrin_exec_tobuf(const char *script, const char *conf, const char *keys, const char *data,
                      char *out_buf, size_t out_size, char *err_buf, size_t err_size);

/* Writes the engine's last traceback, if any, to standard error.
 * L is the interpreter of a live context (a lua_State pointer). */
void korscript_traceback(void *L);

#ifdef __cplusplus
}
#endif

#endif
