/*
 * Prints the version line as a notice and the licence lines below it as ordinary log lines. No
 * interpreter exists yet when the command calls it, hence the null state.
 */
#include "cli/banner.h"

#include "host/context.h"
#include "host/log.h"

void print_banner() {
    static const char *const lines[] = {
        "korrin " KOR_VERSION " - a small, isolated virtual machine for cryptographic transactions",
        "Copyright (C) 2026 the korrin developers",
        "",
        "Licensed under the Apache License, Version 2.0 (the \"License\");",
        "you may not use this program except in compliance with the License.",
        "You may obtain a copy of the License in the LICENSE file shipped with it",
        "or at the Apache Software Foundation's site.",
        "",
        "Unless required by applicable law or agreed to in writing, this software",
        "is distributed on an \"AS IS\" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF",
        "ANY KIND, either express or implied. See the License for the specific",
        "language governing permissions and limitations under the License.",
    };
    notice(nullptr, "%s", lines[0]);
    for (unsigned i = 1; i < sizeof lines / sizeof lines[0]; i++) act(nullptr, "%s", lines[i]);
}
