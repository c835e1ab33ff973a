// The settings that a configuration string fills.
#pragma once

enum class kor_memmanager { system, lightweight, system_alternative };
enum class kor_print { sys, stb, mutt };

struct kor_settings {
    int debug = 1;  // the verbosity, 0 to 3
    int color = 0;
    int seccomp = 0;
    int memwipe = 0;
    kor_memmanager memmanager = kor_memmanager::system;
    kor_print print = kor_print::mutt;
    long maxinstructions = 0;  // instructions a run may execute; 0: unbounded
    long maxmemory = 0;        // bytes live at once under the system manager; 0: unbounded
    long lwpoolsize = 0;       // bytes of the lightweight manager's pool; 0: its default
    char rngseed[129] = {0};   // the 128 hexadecimal digits after "hex:", or empty
};

// The process-wide settings: what the configuration strings of the old entry
// points and of the command fill, kept from run to run.
extern kor_settings kor_process_settings;

// Lends settings to this thread (nullptr takes them back): the settings in
// force while no context is current, which the next context created here
// takes as its own (a runner's, parsed once for all its runs).
void kor_bind_settings(kor_settings *settings);
// The settings in force on this thread: the current context's, else the ones
// lent to the thread, else the process-wide ones.
kor_settings &kor_settings_in_force();
// Whether this thread has settings lent to it (see kor_bind_settings).
bool kor_settings_lent();
#define SETTINGS (kor_settings_in_force())

// Parses a configuration string into SETTINGS. Returns 1 when accepted, 0 when rejected.
int kor_conf_parse(const char *text);
