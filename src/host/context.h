// The execution context of one run and the host's entry points.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "host/memory.h"

struct lua_State;
struct kor_rng;
struct kor_settings;
struct kor_library;
struct kor_sink;
struct kor_arena;

// The formatter pair of a context; calls through them are checked like printf.
typedef int (*kor_snprintf_fn)(char *buf, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
typedef int (*kor_vsnprintf_fn)(char *buf, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

constexpr size_t KOR_SEED_SIZE = 64;

// Everything of one run. A context is current on the thread that runs it (Z),
// and nothing of a run lives outside its context but what the caller lends it
// for the run's length: the settings, where the exit status goes, the sinks.
struct kor_context {
    const kor_library *library;  // what the floors above hand this run
    kor_settings *settings;      // the settings in force for the run (see kor_bind_settings)
    int *exitcode;               // where exitcode(n) writes (see kor_bind_exitcode)
    lua_State *lua;
    kor_memory *mem;
    char *out_buf;
    size_t out_size;
    size_t out_pos;
    size_t out_full;
    char *err_buf;
    size_t err_size;
    size_t err_pos;
    size_t err_full;
    // Sinks in place of the standard streams (see kor_bind_sinks), or none.
    kor_sink *out_sink;
    kor_sink *err_sink;
    // Receives the text of the first error line of the run (see kor_note_failure), or none.
    kor_sink *failure_sink;
    // Set when a bound of the configuration (instructions, memory, output) stopped the run.
    int32_t limit_reached;
    kor_rng *rng;
    uint8_t seed[KOR_SEED_SIZE];
    int32_t seed_external;
    int32_t severity;
    kor_snprintf_fn snprintf;
    kor_vsnprintf_fn vsnprintf;
    uint8_t random256[256];      // drawn at start-up, for wiping freed memory
    uint64_t instruction_limit;  // the run's instruction bound; 0: none
    uint64_t instructions_done;  // counted toward it
    size_t unreported_bytes;     // native bytes not yet reported to the collector
    // Closing the interpreter leaves its blocks to the manager, which
    // forgets them all at once (a runner's arena, without memory wiping).
    int32_t release_in_bulk;
    kor_arena *arena;  // the runner's arena the run allocates from, or none
    // The heap guard's memory (see heap_guard.cpp): the table it last found
    // whole with every table below it marked, or none; set when a marked
    // table was written since.
    const void *guard_root;
    int32_t guard_changed;
    // Of a run started from an image: the memory in use after start-up, before
    // what the image loads ahead for the run, and the log lines of the start-up
    // that made the image, which the run gives again.
    unsigned startup_kb;
    char *startup_log;
    size_t startup_log_length;
};

// The context current on this thread, or nullptr between runs.
extern thread_local kor_context *Z;
// The process-wide exit status of the old entry points and the command: 1 at
// process start, kept from run to run.
extern int EXITCODE;

// Lends this thread the place where the next context created here keeps its
// exit status (a runner's); nullptr gives back the process-wide EXITCODE.
void kor_bind_exitcode(int *exitcode);
// Sets the exit status of the current run (the process-wide one between runs).
void kor_set_exitcode(int code);

// An input text with its length: KEYS and DATA may hold zero bytes (a CBOR
// document, say). A null pointer or a zero length means the input is absent.
struct kor_input {
    const char *bytes;
    size_t length;
};

// The first step of a run: parses conf (logging "Fatal error" when it is
// rejected, result false) or, without one, clears the seed of earlier runs.
bool kor_configure(const char *conf);
// What a caller that parses its settings itself (kor_conf_parse into lent
// settings) calls once before creating a context.
void kor_prepare_libraries();
// Creates a context under the settings as they stand, with the classes,
// scripts and class-bound globals of library (which must outlive it): the
// caller has parsed this run's configuration (or cleared the seed) itself.
kor_context *kor_context_create(const kor_library *library, kor_input keys, kor_input data);
// One layer of a runner's start-up images: the arena's image slot that holds
// it, and the Lua text run once to load ahead what the layer holds (or none).
struct kor_warm_layer {
    int slot;
    const char *preload;
};

// As kor_context_create, for one run of many in the arena lent to this thread
// (a runner's), when the settings let the arena forget a run's blocks at once:
// the state after start-up comes from an image of the arena. The first layer
// is a start-up with its preload run; each later layer is the one before with
// its own preload run. The deepest layer that has an image is restored, and
// the images of those above it are made from it as the run starts (a layer
// whose preload fails gets none: the run starts from the layer below). The
// run's seed is drawn afresh unless the settings give one, and each slot keeps
// to the settings it was taken under. Anything else (or no image to be had)
// creates the context as usual.
kor_context *kor_context_create_warm(const kor_library *library, kor_input keys, kor_input data,
                                     const kor_warm_layer *layers, int count);
void kor_teardown(kor_context *ctx);
int kor_exec_script(kor_context *ctx, const char *script);
// Runs script as Lua under a chunk name of the caller's choice ("@file" names
// a file in error messages and tracebacks).
int kor_exec_script_named(kor_context *ctx, const char *script, const char *chunk_name);
int kor_exec_korscript(kor_context *ctx, const char *script);
// Names the Korscript program in its error lines ("file:line: ..."); the
// name holds for the later runs of the context.
void kor_set_korscript_source(kor_context *ctx, const char *name);

// Logs an error line and raises a script error with the caller's position.
[[noreturn]] void lerror(lua_State *L, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The version text the context declares before the start-up script parses it.
#define KOR_VERSION "1.0.0+ce0fb4c"

// Text of the error value on top of the stack, never null.
const char *kor_error_text(lua_State *L);

// The libraries below the classes start on first use (OpenSSL reads its
// configuration and sets up its providers then). A process about to forbid
// itself the system calls this needs starts them here first; returns 0, or
// 1 when one cannot start.
int kor_start_libraries();
