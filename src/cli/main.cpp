// The korrin command: runs one script over optional KEYS and DATA files.
#include <getopt.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cli/authoring.h"
#include "cli/banner.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/file_loader.h"
#include "cli/heap_settings.h"
#include "cli/protected.h"
#include "cli/script_kind.h"
#include "host/arena.h"
#include "host/conf_display.h"
#include "host/config.h"
#include "host/context.h"
#include "host/extensions.h"
#include "host/log.h"
#include "host/output.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

// Size of each option text; copy_argument cuts longer arguments to 20479 bytes.
constexpr size_t NAME_BUFFER = 20480;
constexpr size_t DOC_BUFFER = 16384;

const char *const USAGE =
    "Usage: korrin [-h] [-v] [ -D scenario ] [ -i ] [ -c config ] [ -k keys ] [ -a data ] "
    "[ -S seed ] [ -z ] [ -l lib ] [ script.lua ]\n"
    "       korrin --check program.kor | --reference [ --json | --markdown ] [ scenario ]\n";

const char *const OPTIONS_HELP =
    "Runs a Lua script or a Korscript program, read from the named file or\n"
    "from standard input (also when the name is -). A .kor file, or one whose\n"
    "first line is a Korscript block (Rule, Scenario, Given, ...), is Korscript.\n"
    "\n"
    "  -h, --help      print this help and exit\n"
    "  -v, --version   print the version and exit\n"
    "  -z              the script is Korscript, whatever its name\n"
    "  -c config       configuration string, e.g. debug=0 or debug=3,memmanager=lw\n"
    "  -k file         read KEYS from the file (- for standard input)\n"
    "  -a file         read DATA from the file (- for standard input)\n"
    "  -l file         run a Lua library before the script\n"
    "  -D scenario     print the statements of a scenario (given, when, then, base, ecdh, ...)\n"
    "  -i              interactive console: each read of standard input runs as Lua\n"
    "  -S seed         accepted and ignored; set the seed with -c rngseed=hex:...\n"
    "  --check         read the Korscript program without running it and report\n"
    "                  every problem as file:line:column: message\n"
    "  --reference     print every statement (or those of the scenario named, or\n"
    "                  base) with its slots, what it reads, writes and raises, an\n"
    "                  example, the schemas and the rules; --json or --markdown\n"
    "                  print it as JSON or Markdown\n"
    "\n"
    "Colour is used only on a terminal; NO_COLOR set in the environment or\n"
    "-c color=0 turns it off. Notices and progress lines appear on a terminal,\n"
    "or from -c debug=2.\n"
    "\n"
    "Exit status: 0 after a completed run; 1 for a failing program or a\n"
    "result that could not be written; 2 for a usage or configuration error\n"
    "(a bad option, several scripts, an unreadable, empty or oversize file, a\n"
    "rejected configuration, an unknown -D name).\n";

// The base statement sets by block (the list the start-up script loads), and
// "base" for all of them; any other name is a scenario.
const char *const DOC_PREAMBLE =
    "local name = string.lower('%s')\n"
    "local sets = {base = {}}\n"
    "for _, set in ipairs(require('kor_base_sets')) do\n"
    "  table.insert(sets.base, set.module)\n"
    "  for _, block in ipairs(set.blocks) do\n"
    "    sets[block] = sets[block] or {}\n"
    "    table.insert(sets[block], set.module)\n"
    "  end\n"
    "end\n"
    "function Given(text, fn) KOR.given_steps[text] = true end\n"
    "function When(text, fn) KOR.when_steps[text] = true end\n"
    "function Then(text, fn) KOR.then_steps[text] = true end\n"
    "function KOR.add_schema(arr)\n"
    "  for k,v in pairs(arr) do KOR.schemas[k] = true end end\n"
    "KOR.given_steps = {}\n"
    "KOR.when_steps = {}\n"
    "KOR.then_steps = {}\n"
    "KOR.schemas = {}\n"
    "for _, m in ipairs(sets[name] or {'korscript_' .. name}) do require_once(m) end\n"
    "print(JSON.encode(\n"
    "{ Scenario = name,\n"
    "  Given = KOR.given_steps,\n"
    "  When = KOR.when_steps,\n"
    "  Then = KOR.then_steps,\n"
    "  Schemas = KOR.schemas }))";

// The buffers are in zero-initialised static storage: the kernel maps a page
// of one only when it is first written, so a run costs the pages of what it
// reads and nothing for the rest.
struct options {
    char conf[NAME_BUFFER], script_name[NAME_BUFFER], lib_name[NAME_BUFFER], keys_name[NAME_BUFFER],
        data_name[NAME_BUFFER], seed[NAME_BUFFER], scenario[NAME_BUFFER];
    char script[TEXT_BUFFER], lib[TEXT_BUFFER], keys[TEXT_BUFFER], data[TEXT_BUFFER];
    bool interactive = false;
    bool korscript = false;
    bool check = false;
    bool reference = false;
    reference_form form = reference_form::text;
};

// Long options without a short form.
enum long_only : int { OPT_CHECK = 256, OPT_REFERENCE, OPT_JSON, OPT_MARKDOWN };

options opts;

// A result that could not be written whole makes the run a failure.
int output_status(int status) {
    // Standard output is buffered, so a failed write, on a full disk for example, may show only at
    // the flush; ferror also catches one that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        error(nullptr, "cannot write the result: %s", std::strerror(errno));
        return 1;
    }
    // A nonzero result is an errno value kept by the output code. It overrides the run's status,
    // even a 0.
    if (int lost = kor_output_error()) {
        error(nullptr, "cannot write the result: %s", std::strerror(lost));
        return 1;
    }
    return status;
}

// What the command holds goes with the process: nothing is freed before exit.
[[noreturn]] void finish(int status) {
    std::exit(output_status(status));
}

// Going through finish means that help or version text that cannot be written gives status 1, not
// 0.
[[noreturn]] void print_and_finish(const char *text) {
    std::fputs(text, stdout);
    finish(0);
}

// Only the name's bytes are written: padding the rest of the buffer with
// zeros would touch every page of it.
void copy_argument(char *dest, const char *arg) {
    size_t length = strnlen(arg, NAME_BUFFER - 1);
    std::memcpy(dest, arg, length);
    dest[length] = 0;
}

const char *given(const char *buffer) {
    return *buffer ? buffer : nullptr;
}

void parse_options(int argc, char **argv) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {"check", no_argument, nullptr, OPT_CHECK},
        {"reference", no_argument, nullptr, OPT_REFERENCE},
        {"json", no_argument, nullptr, OPT_JSON},
        {"markdown", no_argument, nullptr, OPT_MARKDOWN},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "hvD:ic:k:a:l:S:z", long_options, nullptr)) != -1) {
        switch (c) {
            case 'h':
                std::fputs(USAGE, stdout);
                print_and_finish(OPTIONS_HELP);
            case 'v':
                print_and_finish("korrin " KOR_VERSION "\n");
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
            case OPT_CHECK:
                opts.check = true;
                break;
            case OPT_REFERENCE:
                opts.reference = true;
                break;
            case OPT_JSON:
                opts.form = reference_form::json;
                break;
            case OPT_MARKDOWN:
                opts.form = reference_form::markdown;
                break;
            default:
                error(nullptr, "%s", USAGE);
                finish(EXIT_USAGE);
        }
    }
    // One script per run: a second name would otherwise be silently dropped.
    if (argc - optind > 1) {
        error(nullptr, "several scripts named: %s and %s; name one, and run libraries with -l",
              argv[optind], argv[optind + 1]);
        finish(EXIT_USAGE);
    }
    if (optind < argc) copy_argument(opts.script_name, argv[optind]);
}

size_t load_named(const char *what, const char *name, char *dest) {
    act(nullptr, "reading %s from file: %s", what, file_display_name(name));
    return load_file(dest, name);
}

long elapsed_us(const timespec &start) {
    timespec end;
    clock_gettime(CLOCK_MONOTONIC, &end);
    // The nanosecond part may be negative and the seconds make up for it: from 1.9 s to 2.1 s
    // gives 1000000000 - 800000000 = 200000000 ns, returned as 200000. The monotonic clock keeps
    // changes of the system time out of it.
    long ns = (end.tv_sec - start.tv_sec) * 1000000000L + (end.tv_nsec - start.tv_nsec);
    return ns / 1000;
}

// Scenario names become part of the documentation script: letters, digits
// and underscores only, so a name cannot change what that script does.
bool valid_scenario_name(const char *name) {
    // The cast matters: isalnum is undefined for negative values, which a plain char may hold for
    // bytes above 127.
    for (const char *p = name; *p; p++)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
    return true;
}

// A name documents something when it is "base" or names a statement module.
bool known_scenario(const char *name) {
    if (strcasecmp(name, "base") == 0) return true;
    // The table ends at an entry with a null name. 10 is the length of "korscript_", so the rest
    // of the entry's name is compared. Case is ignored because DOC_PREAMBLE lowers the name before
    // loading the module.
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
        finish(EXIT_USAGE);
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

// Lua names a chunk "@file" in its messages as "file:line:".
void chunk_name(char *dest, const char *file) {
    // A leading "=" makes Lua show the rest as it stands, so messages read "stdin:3:"; a file
    // a.lua becomes "@a.lua".
    if (std::strcmp(file, "-") == 0)
        std::snprintf(dest, NAME_BUFFER, "%s", "=stdin");
    else
        std::snprintf(dest, NAME_BUFFER, "@%s", file);
}

void load_script() {
    if (*opts.script_name && std::strcmp(opts.script_name, "-") != 0) {
        notice(nullptr, "reading Korscript from file: %s", opts.script_name);
        load_text_file(opts.script, opts.script_name);
    } else {
        copy_argument(opts.script_name, "-");
        act(nullptr, "%s", "reading Korscript from stdin");
        load_text_file(opts.script, "-");
        func(nullptr, "%s\n--", opts.script);
    }
    if (!opts.korscript) opts.korscript = is_korscript(opts.script_name, opts.script);
    if (opts.korscript) {
        notice(nullptr, "%s", "Direct Korscript execution");
        func(nullptr, "%s", opts.script);
    }
}

// A Lua script that does not compile but reads like Korscript was most
// likely meant as Korscript: the command says how to run it as such.
void hint_korscript(kor_context *ctx) {
    if (opts.korscript || !looks_like_korscript(opts.script)) return;
    lua_State *L = ctx->lua;
    int status = luaL_loadbufferx(L, opts.script, std::strlen(opts.script), "=script", "t");
    lua_pop(L, 1);
    if (status != LUA_ERRSYNTAX) return;
    error(nullptr, "%s reads like Korscript, not Lua: run it with -z or name it .kor",
          file_display_name(opts.script_name));
}

void log_configuration() {
    if (!*opts.conf) {
        act(nullptr, "%s", "using default configuration");
        return;
    }
    // The string is logged whole only from verbosity 3 up; below that it passes through
    // conf_without_seed first.
    if (get_debug() >= 3) {
        act(nullptr, "configuration: %s", opts.conf);
        return;
    }
    static char shown[NAME_BUFFER];
    conf_without_seed(shown, sizeof shown, opts.conf);
    act(nullptr, "configuration: %s", shown);
}

// --reference [scenario]: the positional argument names the scenario.
int reference_mode(kor_context *ctx) {
    if (*opts.script_name && !valid_scenario_name(opts.script_name)) {
        error(nullptr, "Invalid scenario name: %s", opts.script_name);
        return EXIT_USAGE;
    }
    int status = print_reference(ctx, opts.script_name, opts.form);
    kor_teardown(ctx);
    return status;
}

// --check program: the program is read as Korscript whatever its name.
int check_mode(kor_context *ctx) {
    load_script();
    int status = check_program(ctx, opts.script, file_display_name(opts.script_name));
    kor_teardown(ctx);
    return status;
}

// A side-loaded library runs first, in the protected child when there is one.
int run_script(kor_context *ctx, const char *lib, const char *lib_chunk_name) {
    static char name[NAME_BUFFER];
    chunk_name(name, opts.script_name);
    kor_set_korscript_source(ctx, file_display_name(opts.script_name));
    if (SETTINGS.seccomp)
        return run_protected(ctx, {lib, lib_chunk_name, opts.script, name, opts.korscript});
    if (lib) kor_exec_script_named(ctx, lib, lib_chunk_name);
    if (opts.korscript) return kor_exec_korscript(ctx, opts.script);
    return kor_exec_script_named(ctx, opts.script, name);
}

// Colour only where someone reads it, and never against NO_COLOR; notices
// and progress lines at the default verbosity only on a terminal, so that a
// successful run in a pipeline writes nothing on the error stream.
void shape_error_stream() {
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const char *no_color = std::getenv("NO_COLOR");
    set_color(1);
    set_color_permitted(terminal && !(no_color && *no_color));
    if (!terminal) set_progress_threshold(2);
}

}  // namespace

int main(int argc, char **argv) {
    keep_large_blocks_in_heap();
    shape_error_stream();
    parse_options(argc, argv);
    // The configuration is read once, before the banner, so that its
    // verbosity governs every line.
    if (!kor_configure(given(opts.conf))) {
        error(nullptr, "%s", "Initialisation failed.");
        finish(EXIT_USAGE);
    }
    // The command's own lines follow this verbosity to the end, also after
    // teardown gives the process back the level it had before the run.
    const int verbosity = get_debug();
    if (verbosity > 0) print_banner();
    kor_input keys{nullptr, 0}, data{nullptr, 0};
    if (*opts.keys_name) keys = {opts.keys, load_named("KEYS", opts.keys_name, opts.keys)};
    if (*opts.data_name) data = {opts.data, load_named("DATA", opts.data_name, opts.data)};
    if (opts.interactive && SETTINGS.seccomp) {
        // The console reads, allocates and talks to the terminal as it goes, which the filter
        // of protected mode forbids: refused rather than run unprotected.
        error(nullptr, "%s",
              "protected mode (seccomp=1) is not available in the interactive console");
        finish(EXIT_USAGE);
    }
    if (opts.interactive) finish(run_console(keys, data));
    log_configuration();

    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The run allocates from size classes and its interpreter closes in
    // bulk (its objects cleared as freeing them would, its blocks left to
    // the arena), which the process's end then gives back whole.
    kor_bind_arena(kor_arena_new());
    kor_context *ctx = kor_init_configured(keys, data);
    if (!ctx) {
        error(nullptr, "%s", "Initialisation failed.");
        finish(EXIT_REFUSED);
    }
    if (*opts.scenario) document_scenario(ctx);
    if (opts.reference) finish(reference_mode(ctx));
    if (opts.check) finish(check_mode(ctx));
    static char lib_chunk_name[NAME_BUFFER];
    if (*opts.lib_name) {
        notice(nullptr, "Side loading library: %s", opts.lib_name);
        load_text_file(opts.lib, opts.lib_name);
        chunk_name(lib_chunk_name, opts.lib_name);
    }
    load_script();
    int status = run_script(ctx, *opts.lib_name ? opts.lib : nullptr, lib_chunk_name);
    if (status != 0 && !SETTINGS.seccomp) {
        hint_korscript(ctx);
        finish(EXIT_REFUSED);
    }
    kor_teardown(ctx);
    set_debug(verbosity);
    act(nullptr, "Time used: %lu \xce\xbcs", static_cast<unsigned long>(elapsed_us(start)));
    finish(status);
}
