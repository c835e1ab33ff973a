// The system-call filter of protected mode.
#pragma once

// Installs, in the calling thread, a filter that allows read, write,
// getrandom, rt_sigreturn, exit and exit_group of Linux on x86-64 and kills
// the thread (with SIGSYS; the whole process when it has one thread) at any
// other call or any call of another architecture. The no_new_privs flag
// must be set first. Returns 0, or -1 with errno set when
// the kernel refuses the filter.
int install_syscall_filter();
