/* One run of an empty script through the public entry point; run it under
 * callgrind with --toggle-collect=korrin_exec to count the run alone. */
#include <korrin.h>

int main(int argc, char **argv) {
    const char *conf = argc > 1 ? argv[1] : "debug=0";
    return korrin_exec("exitcode(0)", conf, 0, 0);
}
