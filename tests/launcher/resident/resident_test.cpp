// Resident mode's pieces: the request on the wire, the socket's path, the
// listening socket with real clients, the entry list kept between windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/resident/cached_launcher_files_posix.h"
#include "launcher/resident/request.h"
#include "launcher/resident/resident_socket_posix.h"
#include "launcher/resident/socket_path.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::ReadFileOrFail;
using test::TempDir;

TEST(ResidentRequest, RoundTripsAndRefusesWhatIsNoRequest) {
  ResidentRequest request;
  request.arguments = {"work.ini", "", "two words"};
  request.workingDirectory = "/home/u/ドキュメント";
  request.environment = {"PATH=/usr/bin", "DESKTOP_STARTUP_ID=abc_TIME1", "EMPTY="};
  const std::optional<ResidentRequest> back = DecodeRequest(EncodeRequest(request));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->arguments, request.arguments);
  EXPECT_EQ(back->workingDirectory, request.workingDirectory);
  EXPECT_EQ(back->environment, request.environment);
  EXPECT_FALSE(back->quit);
  EXPECT_EQ(back->Env("DESKTOP_STARTUP_ID"), "abc_TIME1");
  EXPECT_EQ(back->Env("DESKTOP"), "");

  ResidentRequest quit;
  quit.quit = true;
  EXPECT_TRUE(DecodeRequest(EncodeRequest(quit))->quit);
  EXPECT_TRUE(DecodeRequest(EncodeRequest({})));  // no arguments, nothing known: still a request

  // bytes -> refused
  const std::string refused[] = {
      std::string("x1\0", 3),                // unknown tag
      std::string("awork.ini", 9),           // no NUL
      std::string("qnot empty\0", 11),       // quit with text
      std::string(kMaxRequestSize + 1, 'a'),  // too long
      // Cut off: every record whole, but the end never came.
      std::string("aenvdump.ini\0c/tmp\0", 19),
      std::string(),                               // an empty connection
      EncodeRequest(request).substr(0, EncodeRequest(request).size() - 1),
      EncodeRequest(request) + "a",                // more after the end
  };
  for (const std::string& bytes : refused) EXPECT_FALSE(DecodeRequest(bytes)) << bytes.substr(0, 12);

  // Arriving a byte at a time, the request is whole with its last byte only.
  const std::string bytes = EncodeRequest(request);
  RequestReader reader;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    ASSERT_EQ(reader.Feed(bytes.substr(i, 1)), RequestReader::State::Incomplete) << i;
  }
  ASSERT_EQ(reader.Feed(bytes.substr(bytes.size() - 1)), RequestReader::State::Complete);
  EXPECT_EQ(reader.Request().environment, request.environment);
}

TEST(SocketPath, OnePerUserAndDisplay) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* expected;
  };
  const Case cases[] = {
      {":0", "wayland-0", "/run/user/1000/dartlaunch-_0.socket"},
      {":62.0", nullptr, "/run/user/1000/dartlaunch-_62.socket"},  // the screen is the same server
      {":62", nullptr, "/run/user/1000/dartlaunch-_62.socket"},
      {"localhost:10.0", nullptr, "/run/user/1000/dartlaunch-localhost_10.socket"},
      {"", "wayland-1", "/run/user/1000/dartlaunch-wayland-1.socket"},
      {nullptr, nullptr, "/run/user/1000/dartlaunch-none.socket"},
      {"../../x", nullptr, "/run/user/1000/dartlaunch-.._.._x.socket"},
  };
  for (const Case& c : cases) {
    char path[108];
    ASSERT_EQ(dartlaunch_socket_path(path, sizeof path, "/run/user/1000", c.display, c.wayland), 0);
    EXPECT_STREQ(path, c.expected);
  }
  char tiny[16];
  EXPECT_EQ(dartlaunch_socket_path(tiny, sizeof tiny, "/run/user/1000", ":0", nullptr), -1);
  EXPECT_STREQ(tiny, "");
}

// Without the session's runtime folder: the system's one for the user, else
// a folder of the user's own in the home folder; never a folder that another
// user made, that others may enter, or a link.
TEST(SocketPath, AFolderOnlyTheUserCanHave) {
  TempDir dir;
  const unsigned long me = ::getuid();
  const std::string session = dir.File("session");
  const std::string runRoot = dir.File("run");
  const std::string home = dir.File("home");
  for (const std::string& folder : {session, runRoot, home}) ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ::chmod(session.c_str(), 0700);
  char out[4096];
  const auto folder = [&](const char* xdg) -> std::string {
    return dartlaunch_runtime_dir(out, sizeof out, xdg, runRoot.c_str(), home.c_str(), me) == 0 ? out : "-";
  };
  EXPECT_EQ(folder(session.c_str()), session);

  // Nothing in the run folder yet: one in the home folder, made private.
  const std::string own = folder(nullptr);
  ASSERT_EQ(own.rfind(home + "/.cache/dartlaunch-", 0), 0u) << own;
  struct stat info {};
  ASSERT_EQ(::lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(folder(""), own) << "the same place the next time";

  // The system's runtime folder of the user, whatever the caller's environment.
  const std::string system = runRoot + "/" + std::to_string(me);
  ASSERT_EQ(::mkdir(system.c_str(), 0700), 0);
  EXPECT_EQ(folder(nullptr), system);
  EXPECT_EQ(folder(dir.File("no-such").c_str()), system) << "a runtime folder that is not there is passed over";

  // Folders that are not the user's alone are passed over (a planted one is never used).
  ::chmod(system.c_str(), 0755);
  EXPECT_EQ(folder(nullptr), own) << "open to others";
  ::chmod(session.c_str(), 0777);
  EXPECT_EQ(folder(session.c_str()), own) << "open to others";
  if (me == 0) {
    // Another user's, made before the user's own first start.
    ::rmdir(own.c_str());
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::chown(own.c_str(), 4242, 4242), 0);
    EXPECT_EQ(folder(nullptr), "-");
    ::rmdir(own.c_str());
  }
  ::rmdir(own.c_str());
  ASSERT_EQ(::symlink(session.c_str(), own.c_str()), 0);
  EXPECT_EQ(folder(nullptr), "-") << "a link";
  EXPECT_EQ(dartlaunch_private_dir(dir.File("missing").c_str(), me, 0), -1);
}

// A raw client: connects to `path`; -1 when nobody listens there.
int Connect(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The next byte from `fd` within `waitMs`: 0 when the connection ended
// without one, -1 when nothing came in time.
int NextByte(int fd, int waitMs) {
  pollfd watch{fd, POLLIN, 0};
  if (::poll(&watch, 1, waitMs) != 1) return -1;
  char byte = 0;
  return ::recv(fd, &byte, 1, 0) == 1 ? static_cast<unsigned char>(byte) : 0;
}

// Sends `bytes` (then ends its side for writing when `end`) and returns the
// answer byte; after Accepted, confirms when `confirm`.
int Exchange(const std::string& path, const std::string& bytes, bool end = true, bool confirm = true) {
  const int fd = Connect(path);
  if (fd < 0) return -1;
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (end && !confirm) ::shutdown(fd, SHUT_WR);
  const int answer = NextByte(fd, 5000);
  if (answer == 'y' && confirm) ::send(fd, &kConfirmByte, 1, MSG_NOSIGNAL);
  ::close(fd);
  return answer;
}

// A server on a socket in a folder of its own, noting what it hands on.
class ServerRig {
 public:
  explicit ServerRig(uid_t allowed = ::getuid(), ResidentServer::Limits limits = {})
      : server_(ResidentSocket::Listen(dir_.File("dartlaunch-_0.socket")), allowed,
                [this](ResidentRequest request) {
                  std::lock_guard<std::mutex> lock(mutex_);
                  served_.push_back(std::move(request));
                  changed_.notify_all();
                },
                limits) {}
  const std::string& Path() const { return server_.Path(); }
  // The requests handed on once `count` have been, or `waitMs` passed.
  std::vector<ResidentRequest> Served(std::size_t count = 0, int waitMs = 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return served_.size() >= count; });
    return served_;
  }

 private:
  TempDir dir_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ResidentRequest> served_;
  ResidentServer server_;  // last: stopped before what its handler uses
};

TEST(ResidentServer, ServesItsUserAndRefusesOthers) {
  ServerRig rig;
  struct stat info {};
  ASSERT_EQ(::stat(rig.Path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0077, 0u) << "only the owner may connect";

  ResidentRequest request;
  request.arguments = {"work.ini"};
  request.workingDirectory = "/srv";
  EXPECT_EQ(Exchange(rig.Path(), EncodeRequest(request)), 'y');
  std::vector<ResidentRequest> served = rig.Served(1, 5000);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].arguments, request.arguments);
  EXPECT_EQ(served[0].workingDirectory, "/srv");

  // Bytes that are no request, a request cut off on its way (every record
  // whole, no end), and an empty connection are refused and open nothing.
  const std::string refused[] = {std::string("z\0", 2), std::string("aenvdump.ini\0c/tmp\0", 19), ""};
  for (const std::string& bytes : refused) {
    EXPECT_EQ(Exchange(rig.Path(), bytes, true, false), 'n') << bytes;
  }
  ResidentRequest quit;
  quit.quit = true;
  EXPECT_EQ(Exchange(rig.Path(), EncodeRequest(quit)), 'q');
  served = rig.Served(2, 5000);
  ASSERT_EQ(served.size(), 2u);
  EXPECT_TRUE(served[1].quit);
  // Ending, it lets go of the socket at once: the next launcher can start
  // while this one is still on its way out.
  for (int waited = 0; ::access(rig.Path().c_str(), F_OK) == 0 && waited < 2000; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(::access(rig.Path().c_str(), F_OK), 0) << "the socket is still there";
  EXPECT_NO_THROW(ResidentSocket::Listen(rig.Path()));

  // A peer whose credentials are not the allowed user's is served nothing.
  ServerRig foreign(::getuid() + 1);
  EXPECT_EQ(Exchange(foreign.Path(), EncodeRequest(request)), 'n');
  EXPECT_TRUE(foreign.Served(1, 300).empty());
}

TEST(ResidentServer, AnswersAtOnceAndServesOnlyWhatTheClientStillWaitsFor) {
  ServerRig rig;
  ResidentRequest request;
  request.arguments = {"work.ini"};
  // Answered before anything is served, without the client ending its side.
  const int fd = Connect(rig.Path());
  const std::string bytes = EncodeRequest(request);
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  EXPECT_EQ(NextByte(fd, 5000), 'y');
  EXPECT_TRUE(rig.Served().empty());
  // The client gave up (and shows the window itself): never served.
  ::close(fd);
  EXPECT_TRUE(rig.Served(1, 800).empty());
  // Confirmed: served once.
  EXPECT_EQ(Exchange(rig.Path(), bytes), 'y');
  EXPECT_EQ(rig.Served(1, 5000).size(), 1u);
  EXPECT_EQ(rig.Served(2, 300).size(), 1u);
}

TEST(ResidentServer, SlowAndIdleConnectionsHoldNobodyUp) {
  ServerRig rig;
  // Many that connect and send nothing, more than may be open at once.
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = Connect(rig.Path());
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  // One that sends its request a byte at a time, slowly.
  ResidentRequest request;
  request.arguments = {"slow.ini"};
  const std::string slowBytes = EncodeRequest(request);
  const int slow = Connect(rig.Path());
  std::atomic<bool> stop{false};
  std::thread dawdler([&] {
    for (std::size_t i = 0; i < slowBytes.size() && !stop; ++i) {
      if (::send(slow, &slowBytes[i], 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  // The real client is served at once, as if nobody else were there.
  request.arguments = {"work.ini"};
  EXPECT_EQ(AskResident(rig.Path(), request, 0, 2000), ResidentAnswer::Accepted);
  const std::vector<ResidentRequest> served = rig.Served(1, 5000);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].arguments, request.arguments);

  // The dawdler is cut off by its deadline, well before it is done, and the
  // idle ones are closed: nothing of theirs is served.
  EXPECT_GE(NextByte(slow, 3000), 0) << "the slow connection is still open";
  for (int fd : idle) {
    EXPECT_GE(NextByte(fd, 3000), 0) << "an idle connection is still open";
    ::close(fd);
  }
  stop = true;
  dawdler.join();
  ::close(slow);
  EXPECT_EQ(rig.Served(2, 300).size(), 1u);
}

TEST(ResidentServer, ConnectionsBeyondTheBoundCloseTheOldestAtOnce) {
  ResidentServer::Limits limits;
  limits.requestDeadlineMs = 60000;  // long enough that only the bound closes them here
  limits.maxConnections = 8;
  ServerRig rig(::getuid(), limits);
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(Connect(rig.Path()));
    ASSERT_GE(idle.back(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // in this order
  }
  // The real client, the newest, is served; the oldest idle ones made room.
  EXPECT_EQ(AskResident(rig.Path(), {}, 0, 2000), ResidentAnswer::Accepted);
  EXPECT_EQ(rig.Served(1, 5000).size(), 1u);
  for (std::size_t i = 0; i < 13; ++i) EXPECT_GE(NextByte(idle[i], 2000), 0) << "still open: " << i;
  for (std::size_t i = 13; i < idle.size(); ++i) EXPECT_EQ(NextByte(idle[i], 0), -1) << "closed: " << i;
  for (int fd : idle) ::close(fd);
}

TEST(ResidentSocket, OneLauncherPerSocketAndLeftoversAreReplaced) {
  TempDir dir;
  const std::string path = dir.File("dartlaunch-_0.socket");
  {
    ResidentSocket first = ResidentSocket::Listen(path);
    EXPECT_THROW(ResidentSocket::Listen(path), AlreadyServedError);
  }
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "the socket file goes with its launcher";

  // A launcher that was killed leaves its socket file: nobody answers there.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  std::atomic<int> served{0};
  ResidentServer replaced(ResidentSocket::Listen(path), ::getuid(), [&](ResidentRequest) { ++served; });
  EXPECT_EQ(AskResident(path, {}, 1000), ResidentAnswer::Accepted);

  // A file of another kind at the path is not taken for a leftover.
  const std::string plain = dir.Write("plain.socket", "data");
  EXPECT_THROW(ResidentSocket::Listen(plain), std::system_error);
  EXPECT_EQ(dir.Read("plain.socket"), "data");
}

TEST(AskResident, SendsTheRequestAndReturnsTheAnswer) {
  TempDir dir;
  // Nobody there: no answer, after the connection wait.
  EXPECT_FALSE(AskResident(dir.File("dartlaunch-_0.socket"), {}, 50));

  ServerRig rig;
  ResidentRequest request;
  request.arguments = {"work.ini"};
  EXPECT_EQ(AskResident(rig.Path(), request, 1000), ResidentAnswer::Accepted);
  const std::vector<ResidentRequest> served = rig.Served(1, 5000);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].arguments, request.arguments);
}

// dartlaunch-show copied into a folder of its own beside a stand-in
// "dartlaunch" that notes the arguments it was run with, so that what the
// client falls back to shows without a display.
// More than a launcher reads, in variables of a size execve takes.
std::vector<std::string> BigEnvironment() {
  std::vector<std::string> env;
  for (std::size_t size = 0; size <= kMaxRequestSize; size += 100000) {
    env.push_back("BIG" + std::to_string(size) + "=" + std::string(100000, 'x'));
  }
  return env;
}

class ClientRig {
 public:
  ClientRig() {
    const std::string show = dir_.File("dartlaunch-show");
    dir_.Write("dartlaunch-show", ReadFileOrFail(DARTLAUNCH_SHOW_EXECUTABLE));
    ::chmod(show.c_str(), 0755);
    const std::string launcher =
        dir_.Write("dartlaunch", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.ran\"\n");
    ::chmod(launcher.c_str(), 0755);
    runtime_ = dir_.File("run");
    ::mkdir(runtime_.c_str(), 0700);
  }
  // The runtime folder the client is given (XDG_RUNTIME_DIR) and its socket.
  const std::string& Runtime() const { return runtime_; }
  std::string SocketPath() const { return runtime_ + "/dartlaunch-_5.socket"; }
  void RemoveLauncher() { ::unlink(dir_.File("dartlaunch").c_str()); }

  struct Outcome {
    int status = -1;          // exit status
    std::string err;          // standard error
    std::string launcherRan;  // the stand-in's arguments, one a line; "-" when it did not run
    double seconds = 0;
  };
  // Runs the client with `arguments`, in an environment of DISPLAY=:5 (and
  // XDG_RUNTIME_DIR=Runtime() unless `runtime` says otherwise) and `extra`.
  Outcome Run(std::vector<std::string> arguments, std::vector<std::string> extra = {},
              const char* runtime = nullptr) {
    std::vector<std::string> env = {"DISPLAY=:5", "PATH=/usr/bin:/bin",
                                    "XDG_RUNTIME_DIR=" + std::string(runtime ? runtime : runtime_.c_str())};
    env.insert(env.end(), extra.begin(), extra.end());
    arguments.insert(arguments.begin(), dir_.File("dartlaunch-show"));
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    ::unlink(dir_.File("dartlaunch.ran").c_str());
    const std::string errPath = dir_.File("stderr");
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Room for an environment of several MiB (a quarter of the stack's limit).
      const rlimit stack{256u << 20, 256u << 20};
      ::setrlimit(RLIMIT_STACK, &stack);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(126);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = dir_.Read("stderr");
    outcome.launcherRan = ::access(dir_.File("dartlaunch.ran").c_str(), F_OK) == 0 ? dir_.Read("dartlaunch.ran") : "-";
    return outcome;
  }

 private:
  TempDir dir_;
  std::string runtime_;
};

TEST(DartlaunchShow, ShowsTheWindowItselfWhereTheSocketCannotBeUsed) {
  ClientRig rig;
  std::atomic<int> served{0};
  ResidentServer server(ResidentSocket::Listen(rig.SocketPath()), ::getuid(),
                        [&](ResidentRequest) { ++served; });
  // The resident launcher serves a request it can take.
  ClientRig::Outcome outcome = rig.Run({"work.ini"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.launcherRan, "-");

  // An environment larger than the launcher reads.
  outcome = rig.Run({"work.ini"}, BigEnvironment());
  EXPECT_EQ(outcome.launcherRan, "work.ini\n") << "the one-shot launcher, not " << outcome.launcherRan;
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // A runtime folder whose socket path does not fit.
  const std::string deep = rig.Runtime() + "/" + std::string(100, 'r');
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  outcome = rig.Run({"work.ini"}, {}, deep.c_str());
  EXPECT_EQ(outcome.launcherRan, "work.ini\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(served, 1);

  // A launcher that refuses (it serves another user).
  {
    ClientRig other;
    ResidentServer foreign(ResidentSocket::Listen(other.SocketPath()), ::getuid() + 1,
                           [&](ResidentRequest) { ++served; });
    outcome = other.Run({"work.ini"});
    EXPECT_EQ(outcome.launcherRan, "work.ini\n");
    EXPECT_EQ(outcome.err, "");
  }
  // Nobody listens: the client becomes the resident launcher.
  ClientRig empty;
  outcome = empty.Run({"work.ini"});
  EXPECT_EQ(outcome.launcherRan, "--resident\nwork.ini\n");

  // And when even the launcher cannot be run, it says why.
  rig.RemoveLauncher();
  outcome = rig.Run({"work.ini"}, BigEnvironment());
  EXPECT_EQ(outcome.status, 127);
  EXPECT_NE(outcome.err.find("environment"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("dartlaunch: No such file"), std::string::npos) << outcome.err;
  EXPECT_EQ(served, 1);
}

TEST(DartlaunchShow, ShowsTheWindowItselfWhenTheLauncherIsStopped) {
  ClientRig rig;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // A launcher that holds the socket, and stops.
  const pid_t launcher = ::fork();
  if (launcher == 0) {
    std::atomic<int> served{0};
    ResidentServer server(ResidentSocket::Listen(rig.SocketPath()), ::getuid(),
                          [&](ResidentRequest) { ::_exit(3); });
    if (::write(ready[1], "r", 1) != 1) ::_exit(4);  // the parent then fails its read
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(launcher, SIGSTOP);
  const ClientRig::Outcome outcome = rig.Run({"work.ini"});
  EXPECT_EQ(outcome.launcherRan, "work.ini\n") << "the one-shot launcher";
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_LT(outcome.seconds, 5.0) << "the client waited for the stopped launcher";
  // Going on, the launcher does not serve the request its client gave up on.
  ::kill(launcher, SIGCONT);
  int status = 0;
  ::usleep(300 * 1000);
  EXPECT_EQ(::waitpid(launcher, &status, WNOHANG), 0) << "the launcher served the withdrawn request";
  ::kill(launcher, SIGKILL);
  ::waitpid(launcher, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// The system's clock a minute on: files written by the test are well older
// than any reading, so only their signatures tell a change.
class LaterWatch : public FileWatch {
 public:
  FileTime Now() override {
    FileTime now = FileWatch::Now();
    now.seconds += 60;
    return now;
  }
};

TEST(CachedLauncherFiles, ReadsAnUnchangedListOnce) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.dat", "mail=/var/mail\n");
  LaterWatch watch;
  CachedLauncherFiles files(watch);
  const auto first = files.LoadEntryList(path);
  const auto again = files.LoadEntryList(path);
  EXPECT_EQ(first, again);
  EXPECT_EQ(files.Loads(), 1);

  // Same size, another modification time: read again.
  dir.Write("dartlaunch.dat", "mail=/var/post\n");
  timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const auto changed = files.LoadEntryList(path);
  EXPECT_EQ(files.Loads(), 2);
  EXPECT_EQ(changed->ValueOf("mail"), "/var/post");
  EXPECT_EQ(first->ValueOf("mail"), "/var/post") << "a list in use reads its values from the file as it is now";

  // Another file is another list.
  const std::string other = dir.Write("other.dat", "docs=/usr/share/doc\n");
  EXPECT_EQ(files.LoadEntryList(other)->ValueOf("docs"), "/usr/share/doc");
  EXPECT_EQ(files.Loads(), 3);
}

// An edit that keeps the size and puts the modification time back (touch -d
// with an old date) still changes the file's change time.
TEST(CachedLauncherFiles, SeesAnEditWhoseModificationTimeWasPutBack) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.dat", "mail=/var/mail\n");
  timespec old[2] = {{981173106, 0}, {981173106, 0}};  // 2001-02-03 04:05:06
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  LaterWatch watch;
  CachedLauncherFiles files(watch);
  EXPECT_EQ(files.LoadEntryList(path)->ValueOf("mail"), "/var/mail");

  const int fd = ::open(path.c_str(), O_WRONLY);  // in place: same inode, same size
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "post", 4, 10), 4);
  ::close(fd);
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  EXPECT_EQ(files.LoadEntryList(path)->ValueOf("mail"), "/var/post");
  EXPECT_EQ(files.Loads(), 2);
}

// A file system that keeps whole seconds, and a clock the test sets: the
// file's times are what its last edit left, cut to the second.
class CoarseWatch : public FileWatch {
 public:
  std::optional<FileSignature> Signature(const std::string& path) override {
    std::optional<FileSignature> real = SignatureOf(path);
    if (real) real->modified = real->changed = {editedAt / 1000, 0};
    return real;
  }
  FileTime Now() override { return {now / 1000, now % 1000 * 1000000}; }
  // Writes `content` (the same size each time, in place) at the clock's time.
  void Edit(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
    ::close(fd);
    editedAt = now;
  }
  std::int64_t now = 100200;  // milliseconds
  std::int64_t editedAt = 0;
};

TEST(CachedLauncherFiles, SeesTwoEditsWithinOneSecondOfCoarseTimes) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.dat", "mail=/var/aaaa\n");
  CoarseWatch watch;
  CachedLauncherFiles files(watch);
  watch.Edit(path, "mail=/var/mail\n");  // at 100.2 s
  EXPECT_EQ(files.LoadEntryList(path)->Name(0), "mail");
  watch.now = 100700;
  watch.Edit(path, "post=/var/mail\n");  // at 100.7 s: the same signature
  watch.now = 100900;
  EXPECT_EQ(files.LoadEntryList(path)->Name(0), "post");
  EXPECT_EQ(files.Loads(), 2);

  // Once a reading comes well after the last edit, the list is kept.
  watch.now = 104000;
  files.LoadEntryList(path);
  const int loads = files.Loads();
  watch.now = 105000;
  EXPECT_EQ(files.LoadEntryList(path)->Name(0), "post");
  EXPECT_EQ(files.Loads(), loads);
}

// The list is loaded by its absolute path: its values are read back from
// that file while the launcher serves a request from another folder.
TEST(CachedLauncherFiles, AListLoadedByARelativePathReadsItsValuesFromThatFile) {
  TempDir dir;
  dir.Write("rel.dat", "mail=/var/mail\n");
  const std::string elsewhere = dir.File("elsewhere");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  CachedLauncherFiles files;
  const auto list = files.LoadEntryList("rel.dat");
  ASSERT_EQ(::chdir(elsewhere.c_str()), 0);
  std::string value;
  EXPECT_NO_THROW(value = list->ValueOf("mail"));
  EXPECT_EQ(value, "/var/mail");
  ASSERT_EQ(::chdir(previous), 0);
}

TEST(FileSignature, ChangedUnlessOlderThanTheReadingByTheGranularity) {
  TempDir dir;
  const std::string path = dir.Write("f", "x");
  struct Case {
    std::int64_t editedAtMs;  // whole seconds kept: granularity 2 s
    std::int64_t readAtMs;
    std::int64_t checkedAtMs;
    bool unchanged;
  };
  const Case cases[] = {
      {100000, 100000, 100000, false},  // read in the second of the edit
      {100000, 101999, 110000, false},  // within the granularity
      {100000, 102001, 110000, true},   // well after
      {101900, 102001, 110000, false},  // kept as 101: the edit was 0.1 s before the reading
  };
  for (const Case& c : cases) {
    CoarseWatch watch;
    watch.editedAt = c.editedAtMs;
    watch.now = c.readAtMs;
    const FileReading reading = ReadingOf(watch, path);
    watch.now = c.checkedAtMs;
    EXPECT_EQ(Unchanged(watch, path, reading), c.unchanged) << c.editedAtMs << " " << c.readAtMs;
  }
  CoarseWatch watch;
  EXPECT_FALSE(Unchanged(watch, dir.File("missing"), ReadingOf(watch, dir.File("missing"))));
}

}  // namespace
}  // namespace dartlaunch
