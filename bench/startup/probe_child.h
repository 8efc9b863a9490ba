// The measured program as a child process of the probe: starting it with the clock read just before
// exec, reading its peak memory, and ending it by its PID.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dartlaunch::startup_bench {

// CLOCK_MONOTONIC in milliseconds.
double now_ms();

struct Child {
  pid_t pid = -1;
  double exec_ms = 0;  // now_ms() taken in the child just before execvp
};

// Starts argv (argv[0] looked up in PATH) as a child process. Its standard input is read from
// stdin_path (/dev/null when empty); its standard output and error go to log_path, appended
// (/dev/null when empty). The child inherits the environment and the current directory and none
// of the probe's other descriptors.
// Throws std::runtime_error naming the program or file and the system's reason when the fork, the
// redirection or the exec fails (the failed child is reaped before the throw).
Child spawn(const std::vector<std::string>& argv, const std::string& stdin_path,
            const std::string& log_path);

// Peak resident set size (VmHWM in /proc/<pid>/status) of a live process, in kB; -1 when the
// process is gone or the kernel does not report it.
long peak_rss_kb(pid_t pid);

// Resident set size now (VmRSS in /proc/<pid>/status), in kB; -1 as for peak_rss_kb.
long resident_kb(pid_t pid);

// Non-blocking: true when the child has exited, with its wait status and ru_maxrss (kB) filled in.
bool reap_if_exited(pid_t pid, int& status, long& maxrss_kb);

// Ends a child that may still be running: SIGTERM, then SIGKILL when it has not exited after
// grace_ms, and reaps it. Returns its ru_maxrss in kB, or -1 when it could not be reaped.
long end_child(pid_t pid, int grace_ms);

}  // namespace dartlaunch::startup_bench
