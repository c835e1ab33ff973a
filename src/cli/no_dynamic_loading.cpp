// The command built as one static executable loads no code and resolves no
// names: the crypto library it links has functions for both (loading
// engines, looking up hosts for its sockets) that a run never calls, and the
// C library's static forms of them would need its shared libraries at run
// time. The link routes those calls here (see cmake/command.cmake), where
// they fail as they do when there is nothing to load or resolve. In other
// builds nothing calls these.
#include <dlfcn.h>
#include <netdb.h>

#include <cstddef>

extern "C" {

void *__wrap_dlopen(const char *, int) {
    return nullptr;
}

void *__wrap_dlsym(void *, const char *) {
    return nullptr;
}

int __wrap_dlclose(void *) {
    return -1;
}

char *__wrap_dlerror() {
    static char text[] = "this program loads no code";
    return text;
}

int __wrap_dladdr(const void *, Dl_info *) {
    return 0;
}

int __wrap_getaddrinfo(const char *, const char *, const addrinfo *, addrinfo **result) {
    if (result) *result = nullptr;
    return EAI_FAIL;
}

void __wrap_freeaddrinfo(addrinfo *) {}

const char *__wrap_gai_strerror(int) {
    return "this program resolves no names";
}

int __wrap_getnameinfo(const sockaddr *, socklen_t, char *, socklen_t, char *, socklen_t, int) {
    return EAI_FAIL;
}

hostent *__wrap_gethostbyname(const char *) {
    return nullptr;
}

}  // extern "C"
