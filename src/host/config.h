// Process-wide settings filled by the configuration string.
#pragma once

enum class kor_memmanager { system, lightweight, system_alternative };
enum class kor_print { sys, stb, mutt };

struct kor_settings {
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

extern kor_settings SETTINGS;

// Parses a configuration string into SETTINGS. Returns 1 when accepted, 0 when rejected.
int kor_conf_parse(const char *text);
