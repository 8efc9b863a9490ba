// RunCommand starting the real argv_recorder program and the errors it reports.
#include <gtest/gtest.h>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/recording.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch::platform {
namespace {

using test::Recording;
using test::ScopedEnv;
using test::TempDir;

// Keeps a path with blanks together as one argument. Nothing is escaped, so the text must not hold
// a quote itself.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Resolves links so that a path can be compared with the working directory a child reports. With a
// null buffer realpath allocates the result, which is freed here; if it fails, the path comes back
// unchanged and free gets a harmless null.
std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  const std::string result = resolved ? resolved : path;
  std::free(resolved);
  return result;
}

// Changes the working directory for the object's lifetime.
class ScopedWorkingDirectory {
 public:
  // The old directory is kept as a descriptor, opened before chdir, so the way back does not
  // depend on its name. O_CLOEXEC keeps this descriptor out of the programs the tests start.
  explicit ScopedWorkingDirectory(const std::string& path) : previous_(open(".", O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(chdir(path.c_str()), 0) << path;
  }
  ~ScopedWorkingDirectory() {
    EXPECT_EQ(fchdir(previous_), 0);
    close(previous_);
  }

 private:
  int previous_;
};

// Processes whose parent is this test process, from /proc, zombies included.
std::vector<long> ChildrenOfThisProcess() {
  std::vector<long> children;
  DIR* proc = opendir("/proc");
  // Without /proc the list is empty, and ExpectNoChildLeft then rests on waitpid alone.
  if (!proc) return children;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // /proc also holds entries that are no processes. "1234" is read to its end, whereas "self"
    // stops strtol at its first letter and is skipped.
    if (*end != '\0' || pid <= 0) continue;
    std::ifstream statFile("/proc/" + std::string(entry->d_name) + "/stat");
    std::string stat;
    std::getline(statFile, stat);
    // "pid (command) state ppid ...": the command may hold blanks and ")".
    const std::size_t paren = stat.rfind(')');
    // A process may end between readdir and the read of its stat file; the line is then empty and
    // has no parenthesis.
    if (paren == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    // Reading starts after the last ")": "42 (a) b) S 7" gives state S and parent 7.
    if (std::sscanf(stat.c_str() + paren + 1, " %c %ld", &state, &parent) == 2 && parent == getpid()) {
      children.push_back(pid);
    }
  }
  closedir(proc);
  return children;
}

// Nothing we started may stay our child, running or defunct.
void ExpectNoChildLeft() {
  // ECHILD is the answer only when there is no child at all. A return of 0 would mean one still
  // running, a positive number one that had ended and was not yet collected; WNOHANG keeps the
  // call from waiting for the former.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(ChildrenOfThisProcess(), std::vector<long>{});
}

// The members depend on their order: recordPath_ is built from dir_, and recordTarget_ puts that
// path into the environment, where the recorder finds out where to write. They are destroyed in
// reverse, so the variable is restored before the directory object goes.
class RunCommandTest : public testing::Test {
 protected:
  // Runs `line`, which should start the recorder, and returns its record.
  Recording RunRecorder(const std::string& line) {
    const StartResult result = RunCommand(line);
    EXPECT_TRUE(result.started) << line << ": " << result.reason;
    EXPECT_EQ(result.reason, "");
    // Checked before waiting for the record, because the program must have stopped being our child
    // by the time RunCommand returns, not merely once it has finished.
    ExpectNoChildLeft();
    // The recorder is not our child, so waitpid cannot tell when it is done; its record is the
    // only sign.
    std::optional<Recording> recording = test::WaitForRecording(recordPath_);
    if (!recording) {
      ADD_FAILURE() << "no record from " << line;
      return {};
    }
    return *recording;
  }

  const std::string recorder_ = test::ArgvRecorderPath();
  TempDir dir_;
  const std::string recordPath_ = dir_.File("record");
  ScopedEnv recordTarget_{test::kRecordVariable, recordPath_};
};

TEST_F(RunCommandTest, ArgumentsArriveAsSplitWithNothingInterpreted) {
  // A backslash counts as an escape before a quote but stays literal in back\slash, and "" is
  // passed on as an empty argument. The last argument holds a 0x5C byte too, which must arrive
  // untouched.
  const Recording recording = RunRecorder(
      Quoted(recorder_) + R"( plain "two words" back\slash "say \"hi\"" "" )" + "\x83\x5C\xE3\x82\xBD");
  EXPECT_EQ(recording.argv, (std::vector<std::string>{recorder_, "plain", "two words", R"(back\slash)",
                                                      R"(say "hi")", "", "\x83\x5C\xE3\x82\xBD"}));
}

TEST_F(RunCommandTest, ShellCharactersStayLiteralAndRunNothing) {
  // The relative names after touch would land in this directory if a shell ran the line, which is
  // where the loop below looks for them.
  ScopedWorkingDirectory cwd(dir_.Path());
  const Recording recording =
      RunRecorder(Quoted(recorder_) + " ; $(touch made1) `touch made2` && touch made3 > made4 | x *");
  // Only blanks split the line, so "$(touch made1)" arrives as two arguments and "*" is not
  // expanded into file names.
  EXPECT_EQ(recording.argv,
            (std::vector<std::string>{recorder_, ";", "$(touch", "made1)", "`touch", "made2`", "&&",
                                      "touch", "made3", ">", "made4", "|", "x", "*"}));
  for (const char* name : {"made1", "made2", "made3", "made4"}) {
    EXPECT_NE(access(dir_.File(name).c_str(), F_OK), 0) << name << " was created";
  }
}

TEST_F(RunCommandTest, ChildGetsCallersEnvironmentAndWorkingDirectory) {
  ScopedWorkingDirectory cwd(dir_.Path());
  ScopedEnv marker("DARTLAUNCH_TEST_MARKER", "a value; with $(blanks)");
  SystemProcessStarter starter;
  const StartResult result = starter.Start(Quoted(recorder_));
  ASSERT_TRUE(result.started) << result.reason;
  const std::optional<Recording> recording = test::WaitForRecording(recordPath_);
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->cwd, RealPath(dir_.Path()));
  EXPECT_EQ(recording->Env("DARTLAUNCH_TEST_MARKER"), "a value; with $(blanks)");
  EXPECT_EQ(recording->Env(test::kRecordVariable), recordPath_);
}

TEST_F(RunCommandTest, AGivenContextReplacesTheCallersDirectoryEnvironmentAndPath) {
  // As a resident launcher starts a program for the client that asked it.
  ScopedEnv marker("DARTLAUNCH_TEST_MARKER", "the caller's");
  TempDir clientDir;
  const std::string bin = clientDir.File("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  // The link's name is meant to be found only in the client's PATH, so a search through the
  // caller's PATH would fail the start.
  ASSERT_EQ(symlink(recorder_.c_str(), (bin + "/client-recorder").c_str()), 0);
  ProcessContext context;
  context.workingDirectory = clientDir.Path();
  // The list replaces the whole environment instead of adding to it. The record variable therefore
  // has to be repeated, or the recorder would not learn where to write, and the caller's marker
  // must be absent below.
  context.environment = std::vector<std::string>{
      "PATH=" + bin, "CLIENT_ONLY=yes", std::string(test::kRecordVariable) + "=" + recordPath_};
  SystemProcessStarter starter(context);
  const StartResult result = starter.Start("client-recorder one");  // found in the client's PATH
  ASSERT_TRUE(result.started) << result.reason;
  ExpectNoChildLeft();
  const std::optional<Recording> recording = test::WaitForRecording(recordPath_);
  ASSERT_TRUE(recording);
  // The program sees its name as it was typed, not the path at which it was found.
  EXPECT_EQ(recording->argv, (std::vector<std::string>{"client-recorder", "one"}));
  EXPECT_EQ(recording->cwd, RealPath(clientDir.Path()));
  EXPECT_EQ(recording->Env("CLIENT_ONLY"), "yes");
  EXPECT_EQ(recording->Env("DARTLAUNCH_TEST_MARKER"), std::nullopt);

  // A working directory that is gone is the start's failure, with its reason.
  context.workingDirectory = clientDir.File("gone");
  // The same recorder started before, so the reason can only come from the missing directory.
  EXPECT_EQ(RunCommand(Quoted(recorder_), context).reason, "No such file or directory");
  ExpectNoChildLeft();
}

TEST(CurrentEnvironment, IsTheCallersOwn) {
  ScopedEnv marker("DARTLAUNCH_TEST_MARKER", "snapshot");
  const std::vector<std::string> environment = CurrentEnvironment();
  EXPECT_NE(std::find(environment.begin(), environment.end(), "DARTLAUNCH_TEST_MARKER=snapshot"),
            environment.end());
}

TEST_F(RunCommandTest, OnlyStandardDescriptorsOpenAndInputFromNullDevice) {
  // The child is expected to have exactly 0, 1 and 2. Were 1 or 2 closed here, the pipe and file
  // opened below could take those numbers.
  ASSERT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1) << "the test needs its standard output";
  ASSERT_NE(fcntl(STDERR_FILENO, F_GETFD), -1) << "the test needs its standard error";
  // Descriptors the child could inherit: none is close-on-exec, and our
  // standard input is a pipe rather than the null device.
  int extra[2];
  ASSERT_EQ(pipe(extra), 0);
  const int file = open(recorder_.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  // A number well above the others leaves a gap, so closing descriptors only up to the first
  // unused one would miss it.
  ASSERT_EQ(dup2(file, 60), 60);
  const int savedInput = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(extra[0], STDIN_FILENO), STDIN_FILENO);

  const StartResult result = RunCommand(Quoted(recorder_));

  // Standard input is put back before the first ASSERT, which leaves the function on failure and
  // would hand the pipe on to later tests.
  dup2(savedInput, STDIN_FILENO);
  for (const int fd : {savedInput, extra[0], extra[1], file, 60}) close(fd);
  ASSERT_TRUE(result.started) << result.reason;
  const std::optional<Recording> recording = test::WaitForRecording(recordPath_);
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->fds, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(recording->stdinIsNull);
}

TEST_F(RunCommandTest, SignalsDefaultAndUnblockedInChild) {
  // Ignored signals and the blocked mask survive exec, unlike handlers, so the child would inherit
  // both unless the start resets them.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldPipe {};
  struct sigaction oldHangup {};
  sigaction(SIGPIPE, &ignore, &oldPipe);
  sigaction(SIGHUP, &ignore, &oldHangup);
  sigset_t blocked;
  sigset_t oldMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);

  const StartResult result = RunCommand(Quoted(recorder_));

  // Restored before any ASSERT can leave the test, since these settings belong to the whole
  // process or thread.
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  sigaction(SIGHUP, &oldHangup, nullptr);
  ASSERT_TRUE(result.started) << result.reason;
  const std::optional<Recording> recording = test::WaitForRecording(recordPath_);
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->blockedSignals, std::vector<int>{});
  EXPECT_EQ(recording->ignoredSignals, std::vector<int>{});
}

TEST_F(RunCommandTest, ChildLeadsNewSessionAndIsNotOurChild) {
  const Recording recording = RunRecorder(Quoted(recorder_));
  // A process that leads its session and its group has its own pid as the id of both.
  EXPECT_EQ(recording.sessionId, recording.pid);
  EXPECT_EQ(recording.processGroup, recording.pid);
  EXPECT_NE(recording.sessionId, static_cast<long>(getsid(0)));
  EXPECT_NE(recording.parentPid, static_cast<long>(getpid()));
}

TEST_F(RunCommandTest, ProgramWithoutSlashIsFoundThroughPath) {
  const std::string bin = dir_.File("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  ASSERT_EQ(symlink(recorder_.c_str(), (bin + "/dl-recorder").c_str()), 0);
  const char* path = std::getenv("PATH");
  // The old PATH stays behind the new directory. The fallback covers an unset PATH, as a null
  // pointer cannot be appended to a string.
  ScopedEnv searchPath("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));

  const Recording recording = RunRecorder("dl-recorder one");
  EXPECT_EQ(recording.argv, (std::vector<std::string>{"dl-recorder", "one"}));
}

TEST_F(RunCommandTest, FailuresReportTheSystemsReason) {
  const std::string notExecutable = dir_.Write("plain.txt", "not a program\n");
  ASSERT_EQ(chmod(notExecutable.c_str(), 0644), 0);
  // Executable but neither a binary nor a "#!" script: a shell would run it.
  const std::string noInterpreter = dir_.Write("touches", "touch " + dir_.File("ran") + "\n");
  ASSERT_EQ(chmod(noInterpreter.c_str(), 0755), 0);
  const char* path = std::getenv("PATH");
  // Lets "touches" be found by its bare name, so the refusal to hand it to a shell is tested both
  // with a path and through the PATH search, where execvp would fall back to one.
  ScopedEnv searchPath("PATH", dir_.Path() + ":" + (path ? path : "/usr/bin:/bin"));

  struct Case {
    std::string line;
    std::string reason;
  };
  // A quoted empty name is still a word, so it fails with the system's reason for a missing file.
  // A line without any word has no program to try and gets a text of its own.
  const Case cases[] = {
      {"/nonexistent-dl-dir/prog a", "No such file or directory"},
      {"dl-no-such-program-anywhere a", "No such file or directory"},
      {R"("" a)", "No such file or directory"},
      {Quoted(notExecutable) + " a", "Permission denied"},
      {Quoted(dir_.Path()), "Permission denied"},
      {Quoted(noInterpreter), "Exec format error"},
      {"touches", "Exec format error"},
      {"", "empty command line"},
      {" \t ", "empty command line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const StartResult result = RunCommand(c.line);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.reason, c.reason);
    ExpectNoChildLeft();
  }
  EXPECT_NE(access(dir_.File("ran").c_str(), F_OK), 0) << "a shell ran the file without \"#!\"";
}

}  // namespace
}  // namespace dartlaunch::platform
