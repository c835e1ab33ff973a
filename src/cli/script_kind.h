// Which language a script is written in, when the command line does not say.
#pragma once

// True when the first line that is neither blank nor a comment begins with
// a Korscript block word (Rule, Scenario, Given, When, Then) followed by a
// sentence, which no Lua statement does.
bool looks_like_korscript(const char *text);

// The language of a named script: a ".kor" name is Korscript, a ".lua" name
// Lua; any other name, and standard input, go by the first line.
bool is_korscript(const char *name, const char *text);
