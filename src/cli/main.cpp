// The korrin command: runs one script over optional KEYS and DATA files.
#include <getopt.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cli/banner.h"
#include "cli/console.h"
#include "cli/file_loader.h"
#include "cli/protected.h"
#include "host/config.h"
#include "host/context.h"
#include "host/extensions.h"
#include "host/log.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

constexpr size_t NAME_BUFFER = 20480;
constexpr size_t DOC_BUFFER = 16384;

const char *const USAGE =
    "Usage: korrin [-h] [ -D scenario ] [ -i ] [ -c config ] [ -k keys ] [ -a data ] [ -S seed ] "
    "[ -p ] [ -z ] [ -l lib ] [ script.lua ]\n";

// The base statement sets by block, and "base" for all of them; any other
// name is a scenario.
const char *const DOC_PREAMBLE =
    "local name = string.lower('%s')\n"
    "local when = {'when', 'hash', 'array', 'random', 'dictionary', 'verify'}\n"
    "local sets = {given = {'given'}, when = when, ['then'] = {'then'}}\n"
    "sets.base = {'given', table.unpack(when)}\n"
    "table.insert(sets.base, 'then')\n"
    "if DEBUG > 0 and sets[name] then table.insert(sets[name], 'debug') end\n"
    "function Given(text, fn) KOR.given_steps[text] = true end\n"
    "function When(text, fn) KOR.when_steps[text] = true end\n"
    "function Then(text, fn) KOR.then_steps[text] = true end\n"
    "function KOR.add_schema(arr)\n"
    "  for k,v in pairs(arr) do KOR.schemas[k] = true end end\n"
    "KOR.given_steps = {}\n"
    "KOR.when_steps = {}\n"
    "KOR.then_steps = {}\n"
    "KOR.schemas = {}\n"
    "for _, m in ipairs(sets[name] or {name}) do require_once('korscript_' .. m) end\n"
    "print(JSON.encode(\n"
    "{ Scenario = name,\n"
    "  Given = KOR.given_steps,\n"
    "  When = KOR.when_steps,\n"
    "  Then = KOR.then_steps,\n"
    "  Schemas = KOR.schemas }))";

struct options {
    char *conf, *script_name, *lib_name, *keys_name, *data_name, *seed, *scenario;
    char *script, *lib, *keys, *data;
    bool interactive = false;
    bool korscript = false;
};

options opts;

void allocate_buffers() {
    char **names[] = {&opts.conf,      &opts.script_name, &opts.lib_name, &opts.keys_name,
                      &opts.data_name, &opts.seed,        &opts.scenario};
    for (char **p : names) *p = static_cast<char *>(std::calloc(NAME_BUFFER, 1));
    char **texts[] = {&opts.script, &opts.lib, &opts.keys, &opts.data};
    for (char **p : texts) *p = static_cast<char *>(std::calloc(TEXT_BUFFER, 1));
    for (char **p : names)
        if (!*p) std::exit(1);
    for (char **p : texts)
        if (!*p) std::exit(1);
}

void release_buffers() {
    char *all[] = {opts.conf,      opts.script_name, opts.lib_name, opts.keys_name,
                   opts.data_name, opts.seed,        opts.scenario, opts.script,
                   opts.lib,       opts.keys,        opts.data};
    for (char *p : all) std::free(p);
}

[[noreturn]] void finish(int status) {
    release_buffers();
    std::exit(status);
}

void copy_argument(char *dest, const char *arg) {
    std::strncpy(dest, arg, NAME_BUFFER - 1);
    dest[NAME_BUFFER - 1] = 0;
}

const char *given(const char *buffer) {
    return *buffer ? buffer : nullptr;
}

void parse_options(int argc, char **argv) {
    int c;
    while ((c = getopt(argc, argv, "hD:ic:k:a:l:S:pz")) != -1) {
        switch (c) {
            case 'h':
                std::fputs(USAGE, stdout);
                finish(0);
            case 'D':
                copy_argument(opts.scenario, optarg);
                break;
            case 'i':
                opts.interactive = true;
                break;
            case 'c':
                copy_argument(opts.conf, optarg);
                break;
            case 'k':
                copy_argument(opts.keys_name, optarg);
                break;
            case 'a':
                copy_argument(opts.data_name, optarg);
                break;
            case 'l':
                copy_argument(opts.lib_name, optarg);
                break;
            case 'S':
                copy_argument(opts.seed, optarg);
                break;
            case 'z':
                opts.korscript = true;
                opts.interactive = false;
                break;
            default:
                error(nullptr, "%s", USAGE);
                finish(1);
        }
    }
    for (int i = optind; i < argc; i++) copy_argument(opts.script_name, argv[i]);
}

void load_named(const char *what, const char *name, char *dest) {
    act(nullptr, "reading %s from file: %s", what, name);
    load_file(dest, std::fopen(name, "rb"));
}

long elapsed_us(const timespec &start) {
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    long ns = (end.tv_sec - start.tv_sec) * 1000000000L + (end.tv_nsec - start.tv_nsec);
    return ns / 1000;
}

// Scenario names become part of the documentation script: letters, digits
// and underscores only, so a name cannot change what that script does.
bool valid_scenario_name(const char *name) {
    for (const char *p = name; *p; p++)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
    return true;
}

// A name documents something when it is "base" or names a statement module.
bool known_scenario(const char *name) {
    if (strcasecmp(name, "base") == 0) return true;
    for (const kor_extension *e = kor_extensions; e->name; e++)
        if (strncasecmp(e->name, "korscript_", 10) == 0 && strcasecmp(e->name + 10, name) == 0)
            return true;
    return false;
}

[[noreturn]] void document_scenario(kor_context *ctx) {
    notice(nullptr, "Documentation for scenario: %s", opts.scenario);
    bool valid = valid_scenario_name(opts.scenario);
    if (!valid || !known_scenario(opts.scenario)) {
        error(nullptr, "%s: %s", valid ? "Unknown scenario" : "Invalid scenario name",
              opts.scenario);
        error(nullptr, "%s", "Statement sets: given, when, then, base (all three), or a scenario");
        kor_teardown(ctx);
        finish(1);
    }
    static char doc[DOC_BUFFER];
    ctx->snprintf(doc, DOC_BUFFER - 1, DOC_PREAMBLE, opts.scenario);
    lua_State *L = ctx->lua;
    int status = luaL_loadbufferx(L, doc, std::strlen(doc), doc, "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
    if (status != LUA_OK) {
        error(nullptr, "%s", "Korscript execution error");
        error(nullptr, "Script:\n%s", doc);
        error(nullptr, "%s", kor_error_text(L));
        std::fflush(stderr);
    }
    kor_teardown(ctx);
    finish(status == LUA_OK ? 0 : 1);
}

void load_script() {
    if (*opts.script_name) {
        notice(nullptr, "reading Korscript from file: %s", opts.script_name);
        load_file(opts.script, std::fopen(opts.script_name, "rb"));
    } else {
        act(nullptr, "%s", "reading Korscript from stdin");
        load_file(opts.script, stdin);
        func(nullptr, "%s\n--", opts.script);
    }
    if (opts.korscript) {
        notice(nullptr, "%s", "Direct Korscript execution");
        func(nullptr, "%s", opts.script);
    }
}

}  // namespace

int main(int argc, char **argv) {
    allocate_buffers();
    set_color(1);
    parse_options(argc, argv);
    // The configuration is read once here so that its verbosity also governs
    // the banner; kor_init applies the same accepted string again.
    if (*opts.conf && !kor_conf_parse(opts.conf)) {
        error(nullptr, "%s", "Fatal error");
        error(nullptr, "%s", "Initialisation failed.");
        finish(1);
    }
    if (get_debug() > 0) print_banner();
    if (*opts.keys_name) load_named("KEYS", opts.keys_name, opts.keys);
    if (*opts.data_name) load_named("DATA", opts.data_name, opts.data);
    if (opts.interactive) finish(run_console(given(opts.conf), given(opts.keys), given(opts.data)));
    if (*opts.conf)
        act(nullptr, "configuration: %s", opts.conf);
    else
        act(nullptr, "%s", "using default configuration");

    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    kor_context *ctx = kor_init(given(opts.conf), given(opts.keys), given(opts.data));
    if (!ctx) {
        error(nullptr, "%s", "Initialisation failed.");
        finish(1);
    }
    if (*opts.scenario) document_scenario(ctx);
    if (*opts.lib_name) {
        notice(nullptr, "Side loading library: %s", opts.lib_name);
        load_file(opts.lib, std::fopen(opts.lib_name, "rb"));
        kor_exec_script(ctx, opts.lib);
    }
    load_script();
    int status = 0;
    if (SETTINGS.seccomp)
        status = run_protected(ctx, opts.script, opts.korscript);
    else if (opts.korscript ? kor_exec_korscript(ctx, opts.script)
                            : kor_exec_script(ctx, opts.script))
        finish(1);
    kor_teardown(ctx);
    act(nullptr, "Time used: %lu \xce\xbcs", static_cast<unsigned long>(elapsed_us(start)));
    finish(status);
}
