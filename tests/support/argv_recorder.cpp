// A program that records how it was started, for tests that start processes.
//
// It writes, into the file named by the environment variable
// DARTLAUNCH_RECORD, one fact per line as "key value":
//   pid, ppid, sid, pgid  numbers
//   arg <text>            every argv entry in order, argv[0] first
//   cwd <text>            the working directory
//   fd <n>                every open descriptor, ascending
//   stdin_null 0|1        whether standard input is the null device
//   blocked <n>           every blocked signal
//   ignored <n>           every signal whose disposition is "ignore"
//   env <text>            every environment entry, NAME=value
//   end                   last line
// A <text> has every byte outside "!".."~" and every "%" written as %XX (hex),
// so blanks, line ends and any code page survive. The file is written under a
// temporary name and renamed into place, so a reader sees all of it or none.
// Exit status 0 when the record was written, 1 otherwise.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/record_escape.h"

extern char** environ;

namespace {

std::string Escaped(const std::string& text) { return dartlaunch::test::EscapedForRecord(text); }

std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(dir);
  std::sort(fds.begin(), fds.end());
  return fds;
}

bool StdinIsNullDevice() {
  struct stat in {};
  struct stat null {};
  if (fstat(STDIN_FILENO, &in) != 0 || stat("/dev/null", &null) != 0) return false;
  return S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
}

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "?";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string Record(int argc, char** argv) {
  std::string out;
  auto line = [&out](const char* key, const std::string& value) {
    out += key;
    out += ' ';
    out += value;
    out += '\n';
  };
  // Descriptors first, before this program opens anything of its own.
  const std::vector<int> fds = OpenDescriptors();
  const bool stdinNull = StdinIsNullDevice();

  line("pid", std::to_string(getpid()));
  line("ppid", std::to_string(getppid()));
  line("sid", std::to_string(getsid(0)));
  line("pgid", std::to_string(getpgrp()));
  for (int i = 0; i < argc; ++i) line("arg", Escaped(argv[i]));
  line("cwd", Escaped(WorkingDirectory()));
  for (const int fd : fds) line("fd", std::to_string(fd));
  line("stdin_null", stdinNull ? "1" : "0");

  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&mask, sig) == 1) line("blocked", std::to_string(sig));
    struct sigaction action {};
    if (sigaction(sig, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
        action.sa_handler == SIG_IGN) {
      line("ignored", std::to_string(sig));
    }
  }
  for (char** entry = environ; entry && *entry; ++entry) line("env", Escaped(*entry));
  out += "end\n";
  return out;
}

bool WriteAtomically(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp." + std::to_string(getpid());
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = std::getenv("DARTLAUNCH_RECORD");
  if (!path || !*path) {
    std::fprintf(stderr, "argv_recorder: DARTLAUNCH_RECORD is not set\n");
    return 1;
  }
  if (!WriteAtomically(path, Record(argc, argv))) {
    std::fprintf(stderr, "argv_recorder: cannot write %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  return 0;
}
