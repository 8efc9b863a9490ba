/* dartlaunch-show: what a hotkey runs to bring up the launcher at once.

   Asks the resident launcher of this user and display (socket_path.h) to
   show its window, handing over this program's arguments, current directory
   and environment (DESKTOP_STARTUP_ID among them), and waits for its answer
   (request.h has the exchange).
   - No launcher listens there: it starts one: it runs "dartlaunch" from its
     own directory in resident mode with the same arguments, in a session of
     its own, which shows the window and then stays for the next request.
     This program returns once that window, or a start-up message in its
     place, is up (kReadyVariable), so a script or shell that calls it goes
     on while the message waits for its OK.
   - The socket cannot be used (its path too long, a request larger than a
     launcher reads, a socket of another user, a refusal), or the launcher
     does not answer within kAnswerWaitMs (stopped, or hung): it shows the
     window itself, running "dartlaunch" as the one-shot launcher with the
     same arguments. The launcher never serves a request whose client gave
     up waiting. Only when even that cannot be run does it say why, on
     standard error.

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
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/resident/socket_path.h"

extern char** environ;

static const char kProgram[] = "dartlaunch-show";
/* How long a launcher that holds the socket has to answer. It answers from a
   thread that does nothing else, in well under a millisecond. */
static const int kAnswerWaitMs = 500;
/* Names the descriptor on which a launcher started by this program tells
   that its window is up (launcher/qt/main.cpp). */
static const char kReadyVariable[] = "DARTLAUNCH_READY_FD";
/* The largest request a launcher reads (kMaxRequestSize in request.h). */
static const size_t kMaxRequestSize = 4 * 1024 * 1024;

enum {
  ASK_NOBODY = 0,  /* no launcher listens at the socket */
  ASK_UNANSWERED = -1, /* connected, but no answer came in time */
  ASK_FOREIGN = -2 /* the socket belongs to another user */
};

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

/* Writes one record (tag, text, NUL) at `at`; returns the end of it. */
static char* put_record(char* at, char tag, const char* text) {
  const size_t length = strlen(text);
  *at++ = tag;
  memcpy(at, text, length);
  at += length;
  *at++ = '\0';
  return at;
}

/* Sends all of data[0, size). Returns 0 or -1. */
static int send_all(int fd, const char* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    sent += (size_t)n;
  }
  return 0;
}

/* The size of this client's request on the wire. */
static size_t request_size(int argc, char** argv, const char* cwd) {
  size_t size = 2; /* the end record */
  for (int i = 1; i < argc; ++i) size += strlen(argv[i]) + 2;
  if (cwd != NULL) size += strlen(cwd) + 2;
  for (char** entry = environ; entry != NULL && *entry != NULL; ++entry) size += strlen(*entry) + 2;
  return size;
}

/* Asks the launcher at `path`. Returns its answer byte, or one of ASK_*. */
static int ask(const char* path, int argc, char** argv, const char* cwd, int quit) {
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, path); /* fits: checked by the caller */
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ASK_UNANSWERED;
  if (connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) {
    const int error = errno;
    close(fd);
    /* Nothing there, or a socket file left behind by a launcher that ended. */
    return error == ENOENT || error == ECONNREFUSED ? ASK_NOBODY : ASK_UNANSWERED;
  }
  struct ucred peer;
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
    close(fd);
    return ASK_FOREIGN;
  }
  /* The whole request in one buffer, sent at once rather than a write for
     each piece of each record (a desktop session has over a hundred
     environment variables). */
  char* request = malloc(quit ? 4 : request_size(argc, argv, cwd));
  if (request == NULL) {
    close(fd);
    return ASK_UNANSWERED;
  }
  char* at = request;
  if (quit) {
    at = put_record(at, 'q', "");
  } else {
    for (int i = 1; i < argc; ++i) at = put_record(at, 'a', argv[i]);
    if (cwd != NULL) at = put_record(at, 'c', cwd);
    for (char** entry = environ; entry != NULL && *entry != NULL; ++entry) at = put_record(at, 'e', *entry);
  }
  at = put_record(at, '.', "");
  const int failed = send_all(fd, request, (size_t)(at - request));
  free(request);
  int answer = ASK_UNANSWERED;
  if (!failed) {
    struct pollfd watch = {fd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&watch, 1, kAnswerWaitMs);
    } while (ready < 0 && errno == EINTR);
    char byte = 0;
    if (ready > 0 && recv(fd, &byte, 1, 0) == 1) answer = (unsigned char)byte;
    /* Accepted: the launcher serves it once told that this client still
       waits for it. Without an answer, closing withdraws the request. */
    if (answer == 'y') send(fd, "g", 1, MSG_NOSIGNAL);
  }
  close(fd);
  return answer;
}

/* The launcher beside this program, written into out[PATH_MAX + 16]. */
static int launcher_path(char* out, size_t size) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = '\0';
  const char* slash = strrchr(self, '/');
  snprintf(out, size, "%.*s/dartlaunch", (int)(slash - self), self);
  return 0;
}

/* Runs the launcher beside this program with `option` (or none) before this
   program's arguments. Returns only when that cannot be done, after saying
   why on standard error: `reason` is why the resident launcher was not used,
   if it was not. */
static int run_launcher(const char* option, int argc, char** argv, const char* reason) {
  char launcher[PATH_MAX + 16];
  if (launcher_path(launcher, sizeof launcher) != 0) {
    fprintf(stderr, "%s: %s%scannot find its own directory: %s\n", kProgram, reason ? reason : "",
            reason ? "; " : "", strerror(errno));
    return 127;
  }
  char** args = calloc((size_t)argc + 2, sizeof *args);
  if (args == NULL) return 127;
  int at = 0;
  args[at++] = launcher;
  if (option != NULL) args[at++] = (char*)option;
  for (int i = 1; i < argc; ++i) args[at++] = argv[i];
  execv(launcher, args);
  const int error = errno;
  free(args);
  fprintf(stderr, "%s: %s%s%s: %s\n", kProgram, reason ? reason : "", reason ? "; " : "", launcher,
          strerror(error));
  return 127;
}

/* Starts the resident launcher detached, and returns when its window is up
   (it writes a byte to the descriptor named in kReadyVariable then), or
   with its exit status when it ended before. */
static int start_resident(int argc, char** argv) {
  int ready[2];
  if (pipe(ready) != 0) return run_launcher("--resident", argc, argv, NULL);
  const pid_t child = fork();
  if (child < 0) {
    close(ready[0]);
    close(ready[1]);
    return run_launcher("--resident", argc, argv, NULL);
  }
  if (child == 0) {
    close(ready[0]);
    setsid();
    char number[16];
    snprintf(number, sizeof number, "%d", ready[1]);
    setenv(kReadyVariable, number, 1);
    _exit(run_launcher("--resident", argc, argv, NULL));
  }
  close(ready[1]);
  char byte = 0;
  ssize_t n;
  do {
    n = read(ready[0], &byte, 1);
  } while (n < 0 && errno == EINTR);
  close(ready[0]);
  if (n == 1) return 0;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

/* Shows the window without the resident launcher. */
static int one_shot(int argc, char** argv, const char* reason) {
  return run_launcher(NULL, argc, argv, reason);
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
  const char* reason = NULL;
  if (dartlaunch_own_socket_path(path, sizeof path) != 0) {
    reason = "no folder of this user's own for the resident launcher's socket, or its path is too long";
  }
  char cwdBuffer[PATH_MAX];
  const char* cwd = getcwd(cwdBuffer, sizeof cwdBuffer);
  if (reason == NULL && !quit && request_size(argc, argv, cwd) > kMaxRequestSize) {
    reason = "the environment is larger than the resident launcher takes";
  }
  int answer = ASK_UNANSWERED;
  if (reason == NULL) {
    answer = ask(path, argc, argv, cwd, quit);
    if (answer == 'y' || answer == 'q') return 0;
    if (answer == ASK_FOREIGN) reason = "the resident launcher's socket belongs to another user";
    if (answer == 'n') reason = "the resident launcher refused the request";
    if (answer == ASK_UNANSWERED) reason = "the resident launcher did not answer";
  }
  if (quit) {
    if (answer == ASK_NOBODY) return 0; /* nothing to end */
    fprintf(stderr, "%s: %s\n", kProgram, reason);
    return 1;
  }
  if (answer == ASK_NOBODY) return start_resident(argc, argv);
  return one_shot(argc, argv, reason);
}
