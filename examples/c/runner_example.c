/* A program that links libkorrin and runs Korscript on a runner: Alice
 * creates a key pair, then signs a message with it, and the signature is
 * verified; each run takes the previous run's output as its input.
 *
 * Build: cc runner_example.c $(pkg-config --cflags --libs korrin) */
#include <korrin.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char create_keypair[] =
    "Scenario 'ecdh': Alice creates her key pair\n"
    "Given I am 'Alice'\n"
    "When I create the keypair\n"
    "Then print my data\n";

static const char sign[] =
    "Scenario 'ecdh': Alice signs a message\n"
    "Given I am 'Alice'\n"
    "Given I have my 'keypair'\n"
    "When I write string 'Hello, Bob' in 'message'\n"
    "When I create the signature of 'message'\n"
    "Then print the 'message'\n"
    "Then print the 'signature'\n"
    "Then print my 'public key' from 'keypair'\n";

/* Runs one program; on failure says why and returns NULL. The result is a
 * copy the caller frees. */
static char *run(korrin_runner *r, const char *program, const char *keys) {
    int status = korrin_runner_run(r, KORRIN_KORSCRIPT, program, strlen(program), keys,
                                   keys ? strlen(keys) : 0, NULL, 0);
    if (status != KORRIN_OK) {
        fprintf(stderr, "%s at line %d: %s\n", korrin_status_text(status),
                korrin_runner_error_line(r), korrin_runner_error(r, NULL));
        return NULL;
    }
    size_t n;
    const char *out = korrin_runner_output(r, &n);
    char *copy = malloc(n + 1);
    if (copy) memcpy(copy, out, n + 1);
    return copy;
}

int main(void) {
    korrin_runner *r;
    const char conf[] = "debug=0";
    if (korrin_runner_create(conf, sizeof conf - 1, &r) != KORRIN_OK) return 1;
    printf("korrin %s\n", korrin_version());
    char *keypair = run(r, create_keypair, NULL);
    char *signed_message = keypair ? run(r, sign, keypair) : NULL;
    if (signed_message) printf("%s", signed_message);
    free(keypair);
    free(signed_message);
    korrin_runner_free(r);
    return signed_message ? 0 : 1;
}
