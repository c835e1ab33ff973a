// Protected mode: a forked child that forbids itself all but six system calls.
#include "cli/protected.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/syscall_filter.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"

namespace {

// Script errors unwind as C++ exceptions. The first exception of a process
// sets up the unwinder through one-time initialisers that end in a futex
// call, so one is thrown here, before the filter.
void prepare_unwinder() {
    try {
        throw 0;
    } catch (int) {
    }
}

// The libraries below the classes (the cipher and hash provider, the C++
// runtime) allocate from the C library, not from the run's manager, and set
// up their tables on first use. The heap therefore takes a reserve from the
// kernel before the filter and keeps it: freed again at once, the reserve
// stays in the heap, since trimming is off, and serves later requests.
void reserve_heap() {
    constexpr size_t RESERVE = size_t{8} << 20;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * RESERVE));
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    static void *volatile reserve;
    reserve = std::malloc(RESERVE);
    std::free(reserve);
}

// Under the filter nothing may hand memory back to the kernel or look at a
// stream's file, and OpenSSL, which starts on first use, must have started: the heap keeps what is
// freed, the pool stays mapped at teardown, and standard output writes straight through (a buffer
// allocated on first use would need fstat).
void prepare_for_filter() {
    prepare_unwinder();
    kor_start_libraries();
    reserve_heap();
    lw_memory_keep_region();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// The child leaves through _exit: handlers that libraries register for exit
// may close files or start threads, which the filter forbids, and the
// command's buffers are the kernel's to reclaim (freeing them would unmap).
[[noreturn]] void end_child(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

[[noreturn]] void run_child(kor_context *ctx, const protected_program &program) {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error(nullptr, "Seccomp fail to set no_new_privs: %s", std::strerror(errno));
        end_child(1);
    }
    prepare_for_filter();
    if (install_syscall_filter() != 0) {
        error(nullptr, "Seccomp fail to install filter: %s", std::strerror(errno));
        end_child(1);
    }
    act(nullptr, "%s", "starting execution.");
    // A library runs under the filter too, as an unprotected run side-loads it.
    if (program.lib) kor_exec_script_named(ctx, program.lib, program.lib_chunk_name);
    int failed = program.korscript ? kor_exec_korscript(ctx, program.script)
                                   : kor_exec_script_named(ctx, program.script, program.chunk_name);
    if (failed) end_child(1);
    kor_teardown(ctx);
    end_child(0);
}

int wait_for(pid_t child) {
    int status = 0;
    pid_t ended;
    do ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    if (ended < 0) {
        error(nullptr, "Seccomp fail to wait for the child: %s", std::strerror(errno));
        return 1;
    }
    if (WIFSIGNALED(status)) {
        // The one report of a killed child: an error line, shown at every verbosity.
        error(nullptr, "Execution interrupted by signal %d.", WTERMSIG(status));
        return 1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        notice(nullptr, "%s", "Execution completed.");
        return 0;
    }
    return 1;
}

}  // namespace

int run_protected(kor_context *ctx, const protected_program &program) {
    act(nullptr, "%s", "protected mode (seccomp isolation) activated");
    // Whatever sits in a stdio buffer would otherwise be written by both processes.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        error(nullptr, "Seccomp fail to fork: %s", std::strerror(errno));
        return 1;
    }
    if (child == 0) run_child(ctx, program);
    return wait_for(child);
}
