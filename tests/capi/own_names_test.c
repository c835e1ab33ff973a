/* A program may define names the library uses inside: the library's own
 * stay hidden, so a run neither overwrites these nor clashes with them when
 * linking (statically or not). */
#include <korrin.h>
#include <stdio.h>
#include <string.h>

int EXITCODE = 42;
void *Z = (void *)&EXITCODE;
void *MEM = NULL;
char OCTET_TYPE_NAME[] = "mine";

int main(void) {
    int rc = korrin_exec("exitcode(5)", "debug=0", NULL, NULL);
    int ok = rc == 5 && EXITCODE == 42 && Z == (void *)&EXITCODE && MEM == NULL &&
             strcmp(OCTET_TYPE_NAME, "mine") == 0;
    if (!ok) fprintf(stderr, "own_names: rc %d, EXITCODE %d, Z %p, MEM %p\n", rc, EXITCODE, Z, MEM);
    return ok ? 0 : 1;
}
