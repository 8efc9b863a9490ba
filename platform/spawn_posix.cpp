// Starting a process on POSIX systems with posix_spawn, never through a shell.
//
// The started program must not become a defunct child of ours when it ends
// while we still run, and we never wait for it. So it is not started as our
// child at all: a short-lived intermediate process is forked, starts the
// program with posix_spawn and exits at once, and we reap that intermediate
// right away. The program is then a child of the intermediate, and is
// adopted by init (or the session's subreaper) as soon as the intermediate
// has exited. Reaping all children through a SIGCHLD handler or ignoring
// SIGCHLD instead would change process-wide state that the caller (and its
// toolkit) may rely on.
//
// The caller can have other threads, so the forked intermediate must do no
// more than async-signal-safe work: everything that allocates (the argument
// vector, the file actions, the attributes) is prepared before the fork, the
// intermediate is created with _Fork (no fork handlers run), all signals are
// blocked around it so that no handler of the caller runs in it, and it only
// calls posix_spawn, write and _exit. glibc's posix_spawn starts the program
// with a vfork-like clone and returns only after the program's exec has
// succeeded or failed, so the intermediate learns the exec's error and sends
// it back through a pipe that closes on exec.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace dartlaunch::platform {
namespace {

std::string Reason(int error) { return std::strerror(error); }

StartResult Failed(int error) { return StartResult{false, Reason(error)}; }

// Owns what posix_spawn needs for the program; set-up errors are kept in
// error() rather than thrown, so a half-built object still cleans up.
class SpawnSetup {
 public:
  SpawnSetup() {
    error_ = posix_spawn_file_actions_init(&actions_);
    if (error_ != 0) return;
    actionsReady_ = true;
    error_ = posix_spawnattr_init(&attributes_);
    if (error_ != 0) return;
    attributesReady_ = true;

    // Standard input from the null device; standard output and error stay;
    // everything above them is closed.
    error_ = posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (error_ == 0) error_ = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    if (error_ != 0) return;

    // Default handling of every signal (an ignored signal would otherwise
    // stay ignored across exec), nothing blocked, and a session of its own so
    // that the program survives the caller and its terminal.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    error_ = posix_spawnattr_setsigdefault(&attributes_, &all);
    if (error_ == 0) error_ = posix_spawnattr_setsigmask(&attributes_, &none);
    if (error_ == 0) {
      error_ = posix_spawnattr_setflags(
          &attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    }
  }
  ~SpawnSetup() {
    if (attributesReady_) posix_spawnattr_destroy(&attributes_);
    if (actionsReady_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int error() const { return error_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
  bool actionsReady_ = false;
  bool attributesReady_ = false;
  int error_ = 0;
};

class Pipe {
 public:
  Pipe() { error_ = pipe2(fds_, O_CLOEXEC) == 0 ? 0 : errno; }
  ~Pipe() {
    CloseReadEnd();
    CloseWriteEnd();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int error() const { return error_; }
  int ReadEnd() const { return fds_[0]; }
  int WriteEnd() const { return fds_[1]; }
  void CloseReadEnd() { Close(fds_[0]); }
  void CloseWriteEnd() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
  int error_ = 0;
};

// Runs in the forked intermediate: async-signal-safe calls only. The
// intermediate enters the working directory and takes the environment (whose
// PATH the search uses) for itself; the program inherits both.
[[noreturn]] void StartFromIntermediate(const char* program, bool searchPath, char* const* argv,
                                        char** environment, const char* workingDirectory,
                                        const SpawnSetup& setup, int reportFd) {
  pid_t pid = 0;
  int error = 0;
  if (workingDirectory != nullptr && chdir(workingDirectory) != 0) error = errno;
  if (error == 0) {
    environ = environment;
    error = searchPath
                ? posix_spawnp(&pid, program, setup.actions(), setup.attributes(), argv, environment)
                : posix_spawn(&pid, program, setup.actions(), setup.attributes(), argv, environment);
  }
  ssize_t written;
  do {
    written = write(reportFd, &error, sizeof error);
  } while (written < 0 && errno == EINTR);
  _exit(0);
}

// The error code the intermediate reported, or -1 when it reported nothing.
int ReadReport(int fd) {
  int error = 0;
  std::size_t got = 0;
  while (got < sizeof error) {
    const ssize_t n = read(fd, reinterpret_cast<char*>(&error) + got, sizeof error - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    got += static_cast<std::size_t>(n);
  }
  return error;
}

void Reap(pid_t pid) {
  // ECHILD means a process-wide SIGCHLD handler of the caller reaped it first.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

StartResult RunCommand(std::string_view commandLine, const ProcessContext& context) {
  std::vector<std::string> words = SplitCommandLine(commandLine);
  if (words.empty()) return StartResult{false, "empty command line"};

  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const bool searchPath = words.front().find('/') == std::string::npos;

  // Everything the intermediate uses is ready before the fork.
  std::vector<std::string> environmentCopy;
  std::vector<char*> environment;
  if (context.environment) {
    environmentCopy = *context.environment;
    for (std::string& entry : environmentCopy) environment.push_back(entry.data());
    environment.push_back(nullptr);
  }
  char** const childEnvironment = context.environment ? environment.data() : environ;
  const char* const workingDirectory =
      context.workingDirectory.empty() ? nullptr : context.workingDirectory.c_str();

  SpawnSetup setup;
  if (setup.error() != 0) return Failed(setup.error());
  Pipe report;
  if (report.error() != 0) return Failed(report.error());

  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t intermediate = _Fork();
  if (intermediate == 0) {
    StartFromIntermediate(argv[0], searchPath, argv.data(), childEnvironment, workingDirectory, setup,
                          report.WriteEnd());
  }
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (intermediate < 0) return Failed(forkError);

  report.CloseWriteEnd();
  const int error = ReadReport(report.ReadEnd());
  Reap(intermediate);
  if (error < 0) return StartResult{false, "the starting process ended without a report"};
  if (error > 0) return Failed(error);
  return StartResult{true, {}};
}

StartResult SystemProcessStarter::Start(const std::string& commandLine) {
  return RunCommand(commandLine, context_);
}

}  // namespace dartlaunch::platform
