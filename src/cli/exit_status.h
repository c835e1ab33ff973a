// The command's exit statuses: misuse is told apart from refusal.
#pragma once

// The run completed, or help, version or documentation was printed.
constexpr int EXIT_COMPLETED = 0;
// The program failed, or a check refused it.
constexpr int EXIT_REFUSED = 1;
// The command was misused: a bad option, a file that cannot be read, a
// rejected configuration.
constexpr int EXIT_USAGE = 2;
