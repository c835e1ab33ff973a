// The public header lives in include/; this name stays for older includes.
#pragma once

#include <korrin.h>
