// The system-call filter of protected mode, a classic BPF program.
#include "cli/syscall_filter.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstddef>

namespace {

// System-call numbers of Linux on x86-64; the filter is written for that table
// alone, so it also refuses every other architecture the kernel may offer the
// process (the 32-bit entry, for one, numbers its calls differently).
constexpr unsigned NR_READ = 0;
constexpr unsigned NR_WRITE = 1;
constexpr unsigned NR_RT_SIGRETURN = 15;
constexpr unsigned NR_EXIT = 60;
constexpr unsigned NR_EXIT_GROUP = 231;
constexpr unsigned NR_GETRANDOM = 318;

constexpr unsigned LOAD_WORD = BPF_LD | BPF_W | BPF_ABS;
constexpr unsigned JUMP_IF_EQUAL = BPF_JMP | BPF_JEQ | BPF_K;
constexpr unsigned RETURN = BPF_RET | BPF_K;

// Instruction 9 kills, instruction 10 allows; each comparison jumps forward
// by the distance from the instruction after it.
const sock_filter FILTER[] = {
    BPF_STMT(LOAD_WORD, offsetof(seccomp_data, arch)),
    BPF_JUMP(JUMP_IF_EQUAL, AUDIT_ARCH_X86_64, 0, 7),
    BPF_STMT(LOAD_WORD, offsetof(seccomp_data, nr)),
    BPF_JUMP(JUMP_IF_EQUAL, NR_GETRANDOM, 6, 0),
    BPF_JUMP(JUMP_IF_EQUAL, NR_RT_SIGRETURN, 5, 0),
    BPF_JUMP(JUMP_IF_EQUAL, NR_READ, 4, 0),
    BPF_JUMP(JUMP_IF_EQUAL, NR_WRITE, 3, 0),
    BPF_JUMP(JUMP_IF_EQUAL, NR_EXIT, 2, 0),
    BPF_JUMP(JUMP_IF_EQUAL, NR_EXIT_GROUP, 1, 0),
    BPF_STMT(RETURN, SECCOMP_RET_KILL),
    BPF_STMT(RETURN, SECCOMP_RET_ALLOW),
};

}  // namespace

int install_syscall_filter() {
    sock_fprog program = {static_cast<unsigned short>(sizeof FILTER / sizeof FILTER[0]),
                          const_cast<sock_filter *>(FILTER)};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0 ? 0 : -1;
}
