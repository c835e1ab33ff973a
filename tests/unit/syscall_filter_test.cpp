// The system-call filter of protected mode, installed in forked children: which calls pass.
#include "cli/syscall_filter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

// Exit codes by which a child reports that the filter could not be set up.
constexpr int kNoNewPrivsRefused = 100;
constexpr int kFilterRefused = 101;

int pipe_fds[2] = {-1, -1};

struct ending {
    bool signalled;
    int code;  // the exit status, or the signal number when signalled
};

// Runs action in a forked child, under the filter when filtered is set.
ending in_child(bool filtered, void (*action)()) {
    pid_t pid = fork();
    if (pid == 0) {
        if (filtered) {
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(kNoNewPrivsRefused);
            if (install_syscall_filter() != 0) _exit(kFilterRefused);
        }
        action();
        // exit_group itself rather than _exit: sanitizer runtimes make calls
        // of their own before a function that does not return.
        syscall(SYS_exit_group, 0);
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return {false, -1};
    if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

void nothing() {}
void write_pipe() {
    syscall(SYS_write, pipe_fds[1], "x", 1);
}
void read_pipe() {
    char c;
    syscall(SYS_write, pipe_fds[1], "x", 1);
    syscall(SYS_read, pipe_fds[0], &c, 1);
}
void draw_random() {
    char buf[8];
    syscall(SYS_getrandom, buf, sizeof buf, 0);
}
void exit_thread() {
    syscall(SYS_exit, 0);
}
void get_pid() {
    syscall(SYS_getpid);
}
void open_file() {
    syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY);
}
void map_memory() {
    syscall(SYS_mmap, nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}
// The x32 entry: the x86-64 table's numbers with bit 30 set.
void x32_write() {
    syscall(0x40000000 | SYS_write, pipe_fds[1], "x", 1);
}
// The 32-bit entry, where 60 is umask rather than exit.
void i386_umask() {
    long result;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(60L), "b"(022L)
                 : "memory", "r8", "r9", "r10", "r11");
    (void)result;
}

class SyscallFilter : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_EQ(pipe(pipe_fds), 0);
        ending probe = in_child(true, nothing);
        if (!probe.signalled && (probe.code == kNoNewPrivsRefused || probe.code == kFilterRefused))
            GTEST_SKIP() << "the kernel refuses seccomp filters here";
        ASSERT_FALSE(probe.signalled) << "signal " << probe.code;
        ASSERT_EQ(probe.code, 0);
    }
    void TearDown() override {
        for (int &fd : pipe_fds) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }
};

struct call_case {
    const char *name;
    void (*action)();
    bool allowed;
};

const call_case kCalls[] = {
    {"write", write_pipe, true}, {"read", read_pipe, true},       {"getrandom", draw_random, true},
    {"exit", exit_thread, true}, {"getpid", get_pid, false},      {"openat", open_file, false},
    {"mmap", map_memory, false}, {"x32 write", x32_write, false},
};

TEST_F(SyscallFilter, AllowsTheListedCallsAndKillsAnyOther) {
    for (const call_case &c : kCalls) {
        SCOPED_TRACE(c.name);
        ending plain = in_child(false, c.action);
        ASSERT_FALSE(plain.signalled) << "the call fails without the filter";
        ending filtered = in_child(true, c.action);
        if (c.allowed) {
            EXPECT_FALSE(filtered.signalled) << "killed by signal " << filtered.code;
            EXPECT_EQ(filtered.code, 0);
        } else {
            EXPECT_TRUE(filtered.signalled);
            EXPECT_EQ(filtered.code, SIGSYS);
        }
    }
}

TEST_F(SyscallFilter, KillsCallsOfAnotherArchitecture) {
    ending plain = in_child(false, i386_umask);
    if (plain.signalled || plain.code != 0)
        GTEST_SKIP() << "this kernel offers no 32-bit system-call entry";
    ending filtered = in_child(true, i386_umask);
    EXPECT_TRUE(filtered.signalled);
    EXPECT_EQ(filtered.code, SIGSYS);
}

}  // namespace
