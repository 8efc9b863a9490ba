/* dartlaunch-show: what a hotkey runs to bring up the launcher at once.

   Asks the resident launcher of this user and display (socket_path.h) to
   show its window, handing over this program's arguments, current directory
   and environment (DESKTOP_STARTUP_ID among them), and waits for its answer.
   When none answers, it becomes the launcher: it runs "dartlaunch" from its
   own directory in resident mode with the same arguments, which shows the
   window and then stays for the next request.

   "dartlaunch-show --quit" ends the resident launcher, if one runs;
   "--help" and "--version" print the usage or the version and end, as the
   launcher and the settings editor do, without asking or starting anything.

   libc only: it has to start faster than anything it could wait for. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "launcher/resident/socket_path.h"

extern char** environ;

static const char kProgram[] = "dartlaunch-show";

static const char kUsage[] =
    "Usage: dartlaunch-show [SETTINGS-FILE]\n"
    "       dartlaunch-show --quit\n"
    "       dartlaunch-show --help | --version\n"
    "\n"
    "Brings up the launcher's window at once; bind it to a hotkey. It asks the\n"
    "resident launcher of this user and display for its window, or, when none\n"
    "runs, starts one (dartlaunch --resident, beside this program), which shows\n"
    "the window and then stays for the next time.\n"
    "\n"
    "  SETTINGS-FILE  the settings file the window reads instead of dartlaunch.ini;\n"
    "                 a relative name is taken in the folder of the files\n"
    "  --quit         end the resident launcher, if one runs\n"
    "\n"
    "See dartlaunch-show(1).\n";

/* Sends one record: tag, text, NUL. Returns 0 or -1. */
static int send_record(int fd, char tag, const char* text) {
  const size_t length = strlen(text);
  char head = tag;
  const char* parts[3] = {&head, text, ""};
  const size_t sizes[3] = {1, length, 1};
  for (int i = 0; i < 3; ++i) {
    size_t sent = 0;
    while (sent < sizes[i]) {
      const ssize_t n = send(fd, parts[i] + sent, sizes[i] - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      sent += (size_t)n;
    }
  }
  return 0;
}

/* Asks the launcher at `path`. Returns its answer byte, 0 when no launcher
   answers there (none runs, or it ended before answering), or -1 when the
   socket belongs to another user. */
static int ask(const char* path, int argc, char** argv, int quit) {
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (strlen(path) >= sizeof address.sun_path) return 0;
  strcpy(address.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  if (connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) {
    close(fd);
    return 0;
  }
  struct ucred peer;
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
    close(fd);
    return -1;
  }
  int failed = 0;
  if (quit) {
    failed = send_record(fd, 'q', "");
  } else {
    for (int i = 1; i < argc && !failed; ++i) failed = send_record(fd, 'a', argv[i]);
    char cwd[PATH_MAX];
    if (!failed && getcwd(cwd, sizeof cwd) != NULL) failed = send_record(fd, 'c', cwd);
    for (char** entry = environ; entry != NULL && *entry != NULL && !failed; ++entry) {
      failed = send_record(fd, 'e', *entry);
    }
  }
  if (!failed) failed = send_record(fd, '.', "");
  char answer = 0;
  if (!failed) {
    struct pollfd watch = {fd, POLLIN, 0};
    /* Showing takes milliseconds; a launcher that reads a changed list of
       millions of lines first may take seconds. */
    int ready;
    do {
      ready = poll(&watch, 1, 30000);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && recv(fd, &answer, 1, 0) != 1) answer = 0;
    /* Accepted: the launcher serves it once told that this client still
       waits for it. */
    if (answer == 'y') send(fd, "g", 1, MSG_NOSIGNAL);
  }
  close(fd);
  return (unsigned char)answer;
}

int main(int argc, char** argv) {
  /* Only the first argument, and only spelled exactly so: anything else
     names the settings file, as for the launcher. */
  if (argc >= 2 && strcmp(argv[1], "--help") == 0) {
    fputs(kUsage, stdout);
    return fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc >= 2 && strcmp(argv[1], "--version") == 0) {
    printf("%s %s\n", kProgram, DARTLAUNCH_VERSION);
    return fflush(stdout) == 0 ? 0 : 1;
  }
  const int quit = argc == 2 && strcmp(argv[1], "--quit") == 0;
  char path[sizeof ((struct sockaddr_un*)0)->sun_path];
  if (dartlaunch_socket_path(path, sizeof path, getenv("XDG_RUNTIME_DIR"), getenv("DISPLAY"),
                             getenv("WAYLAND_DISPLAY"), (unsigned long)getuid()) != 0) {
    fprintf(stderr, "%s: the socket's path is too long\n", kProgram);
    return 1;
  }
  const int answer = ask(path, argc, argv, quit);
  if (answer < 0) {
    fprintf(stderr, "%s: %s belongs to another user\n", kProgram, path);
    return 1;
  }
  if (answer == 'y' || answer == 'q') return 0;
  if (answer == 'n') {
    fprintf(stderr, "%s: the resident launcher refused the request\n", kProgram);
    return 1;
  }
  if (quit) return 0; /* nothing to end */

  /* No launcher: become one, beside this program. */
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    fprintf(stderr, "%s: cannot find its own directory: %s\n", kProgram, strerror(errno));
    return 127;
  }
  self[n] = '\0';
  char* slash = strrchr(self, '/');
  char launcher[PATH_MAX + 16];
  snprintf(launcher, sizeof launcher, "%.*s/dartlaunch", (int)(slash - self), self);
  char** args = calloc((size_t)argc + 2, sizeof *args);
  if (args == NULL) return 127;
  args[0] = launcher;
  args[1] = (char*)"--resident";
  for (int i = 1; i < argc; ++i) args[i + 1] = argv[i];
  execv(launcher, args);
  fprintf(stderr, "%s: %s: %s\n", kProgram, launcher, strerror(errno));
  return 127;
}
