/*
 * Forks and execs a program, then reads its memory use from /proc and reaps it with wait4. The
 * start passes two facts from child to parent: the clock reading through a shared page, and a
 * failure before or at exec through a close-on-exec pipe. The parent blocks on that pipe, so spawn
 * returns only once the exec has happened or the child has ended. Afterwards the PID stays valid
 * until reap_if_exited returns true or end_child reaps it.
 */
#include "bench/startup/probe_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace dartlaunch::startup_bench {

double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

namespace {

// What the child reports through the close-on-exec pipe when it cannot get as far as exec.
struct ChildFailure {
  int err;
  int step;  // 0 stdin, 1 log, 2 exec
};

[[noreturn]] void fail_in_child(int pipe_fd, int step) {
  // errno is copied before write can change it; _exit then skips the exit handlers and stdio
  // buffers inherited from the parent.
  const ChildFailure f{errno, step};
  ssize_t ignored = write(pipe_fd, &f, sizeof f);
  (void)ignored;
  _exit(127);
}

}  // namespace

Child spawn(const std::vector<std::string>& argv, const std::string& stdin_path,
            const std::string& log_path) {
  if (argv.empty()) throw std::runtime_error("no command to start");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // One shared page carries the child's clock reading across the exec.
  void* page = mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) throw std::runtime_error(std::string("mmap: ") + std::strerror(errno));
  auto* exec_clock = static_cast<double*>(page);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    munmap(page, sizeof(double));
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const std::string in = stdin_path.empty() ? "/dev/null" : stdin_path;
  const std::string out = log_path.empty() ? "/dev/null" : log_path;

  const pid_t pid = fork();
  if (pid < 0) {
    const int err = errno;
    close(fds[0]);
    close(fds[1]);
    munmap(page, sizeof(double));
    throw std::runtime_error(std::string("fork: ") + std::strerror(err));
  }
  if (pid == 0) {
    close(fds[0]);
    const int in_fd = open(in.c_str(), O_RDONLY);
    if (in_fd < 0 || dup2(in_fd, 0) < 0) fail_in_child(fds[1], 0);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out_fd < 0 || dup2(out_fd, 1) < 0 || dup2(out_fd, 2) < 0) fail_in_child(fds[1], 1);
    // Descriptors 0 to 2 are kept: if the parent had one closed, open may have returned that very
    // number. Higher ones lack close-on-exec and would leak into the program.
    if (in_fd > 2) close(in_fd);
    if (out_fd > 2) close(out_fd);
    *exec_clock = now_ms();
    execvp(args[0], args.data());
    fail_in_child(fds[1], 2);
  }

  // While the parent held its own write end, the read below would never see end of file after a
  // successful exec.
  close(fds[1]);
  ChildFailure f{};
  ssize_t n;
  do {
    n = read(fds[0], &f, sizeof f);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  // The read has returned, so the child's clock reading is already in the page; it must be copied
  // before the unmapping.
  Child child{pid, *exec_clock};
  munmap(page, sizeof(double));
  if (n == static_cast<ssize_t>(sizeof f)) {
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string what = f.step == 0 ? in : f.step == 1 ? out : argv[0];
    throw std::runtime_error(what + ": " + std::strerror(f.err));
  }
  return child;
}

namespace {

long status_kb(pid_t pid, const std::string& field) {  // field with its colon, e.g. "VmHWM:"
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the padding and stops at the unit: "VmHWM:    5124 kB" gives 5124.
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

}  // namespace

long peak_rss_kb(pid_t pid) { return status_kb(pid, "VmHWM:"); }

long resident_kb(pid_t pid) { return status_kb(pid, "VmRSS:"); }

bool reap_if_exited(pid_t pid, int& status, long& maxrss_kb) {
  rusage ru{};
  const pid_t r = wait4(pid, &status, WNOHANG, &ru);
  // wait4 gives 0 while the child runs and -1 on error; maxrss_kb is then left untouched.
  if (r != pid) return false;
  maxrss_kb = ru.ru_maxrss;
  return true;
}

long end_child(pid_t pid, int grace_ms) {
  int status = 0;
  long maxrss = -1;
  if (reap_if_exited(pid, status, maxrss)) return maxrss;
  kill(pid, SIGTERM);
  const double deadline = now_ms() + grace_ms;
  while (now_ms() < deadline) {
    if (reap_if_exited(pid, status, maxrss)) return maxrss;
    const timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
  }
  kill(pid, SIGKILL);
  rusage ru{};
  // SIGKILL cannot be caught, so this wait may block.
  if (wait4(pid, &status, 0, &ru) == pid) return ru.ru_maxrss;
  return -1;
}

}  // namespace dartlaunch::startup_bench
