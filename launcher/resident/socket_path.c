/*
 * Works out one socket path from the user, the host and the display, writing into buffers the
 * caller supplies and keeping no state of its own. Control starts in dartlaunch_own_socket_path,
 * which looks for a folder first and then adds the display's key to it. A folder counts only once
 * dartlaunch_private_dir has accepted it. Formatted paths pass through fits, so a cut path becomes
 * a failure and is not used as a shorter, different one.
 */
#define _GNU_SOURCE
#include "launcher/resident/socket_path.h"

#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int is_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

/* Stops at `length`, at a NUL or one byte before `size`, whichever comes first, so the terminator
   has room; with size 0 nothing is written. */
static void plain_key(char* out, size_t size, const char* name, size_t length) {
  size_t n = 0;
  for (; n < length && name[n] != '\0' && n + 1 < size; ++n) out[n] = is_plain(name[n]) ? name[n] : '_';
  if (size > 0) out[n] = '\0';
}

void dartlaunch_display_key(char* out, size_t size, const char* display, const char* waylandDisplay) {
  if (display != NULL && *display != '\0') {
    /* host:display.screen; the screen is not a server of its own. */
    size_t length = strlen(display);
    /* The last colon is sought first so that dots in a host name are not taken for the screen's:
       "a.b:0.1" has its colon at 3 and the next dot at 5, giving "a.b:0" and the key "a.b_0". */
    const char* colon = strrchr(display, ':');
    if (colon != NULL) {
      const char* dot = strchr(colon, '.');
      if (dot != NULL) length = (size_t)(dot - display);
    }
    plain_key(out, size, display, length);
  } else if (waylandDisplay != NULL && *waylandDisplay != '\0') {
    plain_key(out, size, waylandDisplay, strlen(waylandDisplay));
  } else {
    plain_key(out, size, "none", 4);
  }
}

int dartlaunch_private_dir(const char* path, unsigned long uid, int create) {
  if (path == NULL || path[0] != '/') return -1;
  /* An existing entry is no failure here, because the checks below judge whatever stands at the
     path. */
  if (create && mkdir(path, 0700) != 0 && errno != EEXIST) return -1;
  struct stat info;
  if (lstat(path, &info) != 0) return -1;
  /* lstat does not follow a link, so a link fails S_ISDIR. Any group or other bit is refused: 0750
     & 077 leaves 050. */
  if (!S_ISDIR(info.st_mode) || (unsigned long)info.st_uid != uid || (info.st_mode & 077) != 0) return -1;
  return 0;
}

static int fits(char* out, size_t size, int written) {
  /* snprintf returns the length it needed without the NUL, so 10 characters in a size of 10 are
     already cut. */
  if (written < 0 || (size_t)written >= size) {
    if (size > 0) out[0] = '\0';
    return -1;
  }
  return 0;
}

int dartlaunch_runtime_dir(char* out, size_t size, const char* xdgRuntimeDir, const char* systemRuntimeRoot,
                           const char* home, unsigned long uid) {
  if (xdgRuntimeDir != NULL && *xdgRuntimeDir != '\0' && dartlaunch_private_dir(xdgRuntimeDir, uid, 0) == 0) {
    /* A private folder that does not fit ends the search with -1; the later candidates are not
       tried. */
    return fits(out, size, snprintf(out, size, "%s", xdgRuntimeDir));
  }
  if (systemRuntimeRoot != NULL && *systemRuntimeRoot != '\0') {
    if (fits(out, size, snprintf(out, size, "%s/%lu", systemRuntimeRoot, uid)) == 0 &&
        dartlaunch_private_dir(out, uid, 0) == 0) {
      return 0;
    }
  }
  if (home != NULL && home[0] == '/') {
    char host[65] = "";
    char hostKey[33];
    /* The zeroed array and the byte held back keep `host` terminated even if the name is cut. */
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    plain_key(hostKey, sizeof hostKey, host[0] != '\0' ? host : "localhost", strlen(host[0] ? host : "localhost"));
    /* .cache itself may be open to others; only the folder in it is ours alone. */
    if (fits(out, size, snprintf(out, size, "%s/.cache", home)) == 0) {
      /* The result is ignored since .cache usually exists; if it could not be made, making the
         folder inside it fails. */
      mkdir(out, 0700);
      if (fits(out, size, snprintf(out, size, "%s/.cache/dartlaunch-%s", home, hostKey)) == 0 &&
          dartlaunch_private_dir(out, uid, 1) == 0) {
        return 0;
      }
    }
  }
  if (size > 0) out[0] = '\0';
  return -1;
}

int dartlaunch_socket_path(char* out, size_t size, const char* runtimeDir, const char* display,
                           const char* waylandDisplay) {
  char key[128];
  dartlaunch_display_key(key, sizeof key, display, waylandDisplay);
  return fits(out, size, snprintf(out, size, "%s/dartlaunch-%s.socket", runtimeDir, key));
}

int dartlaunch_own_socket_path(char* out, size_t size) {
  const uid_t uid = getuid();
  char folder[4096];
  /* The password database only when no runtime folder will do: looking a
     user up may be slow where it asks a directory service. */
  if (dartlaunch_runtime_dir(folder, sizeof folder, getenv("XDG_RUNTIME_DIR"), "/run/user", NULL,
                             (unsigned long)uid) != 0) {
    const struct passwd* user = getpwuid(uid);
    const char* home =
        user != NULL && user->pw_dir != NULL && user->pw_dir[0] == '/' ? user->pw_dir : getenv("HOME");
    /* With both runtime arguments NULL, only the home folder step runs. */
    if (dartlaunch_runtime_dir(folder, sizeof folder, NULL, NULL, home, (unsigned long)uid) != 0) {
      if (size > 0) out[0] = '\0';
      return -1;
    }
  }
  return dartlaunch_socket_path(out, size, folder, getenv("DISPLAY"), getenv("WAYLAND_DISPLAY"));
}
