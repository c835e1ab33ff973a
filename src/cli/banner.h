// The ownership and licence notice printed when the command starts.
#pragma once

void print_banner();
