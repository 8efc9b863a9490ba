/* Where the resident launcher listens: one socket per user and display, in a
   folder only the user can reach. Plain C, shared by the launcher and its
   small client. */
#ifndef DARTLAUNCH_RESIDENT_SOCKET_PATH_H
#define DARTLAUNCH_RESIDENT_SOCKET_PATH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The display's part of the socket's name: `display` (an X display such as
   ":0", its screen number left out, so ":0" and ":0.0" are one), or else
   `waylandDisplay`, or else "none", with every character other than an ASCII
   letter, digit, '.', '-' or '_' replaced by '_'. Written NUL-terminated into
   out[0, size) (cut to fit). */
void dartlaunch_display_key(char* out, size_t size, const char* display, const char* waylandDisplay);

/* 0 when `path` is a folder (not a link) owned by `uid` that nobody else may
   enter (mode 0700 or stricter); with `create`, a missing one is made so
   first. -1 otherwise: missing, another user's, open to others. */
int dartlaunch_private_dir(const char* path, unsigned long uid, int create);

/* The folder for the socket, the first of these that is private to `uid`
   (dartlaunch_private_dir):
     `xdgRuntimeDir` (the session's runtime folder, when set),
     `systemRuntimeRoot`/<uid> (the runtime folder the system gives the user,
       found even by a caller whose environment lacks XDG_RUNTIME_DIR),
     `home`/.cache/dartlaunch-<host> (created 0700; a folder of the user's
       own that no other user can make first).
   Written NUL-terminated into out[0, size). Returns 0, or -1 when none can be
   had or the path does not fit (out then holds an empty string when
   size > 0). */
int dartlaunch_runtime_dir(char* out, size_t size, const char* xdgRuntimeDir, const char* systemRuntimeRoot,
                           const char* home, unsigned long uid);

/* Writes "<runtimeDir>/dartlaunch-<display key>.socket", NUL-terminated, into
   out[0, size). Returns 0, or -1 when it does not fit (out then holds an
   empty string when size > 0). */
int dartlaunch_socket_path(char* out, size_t size, const char* runtimeDir, const char* display,
                           const char* waylandDisplay);

/* The socket of the calling process's user and display: the runtime folder
   from XDG_RUNTIME_DIR, "/run/user" and the user's home folder from the
   password database ($HOME only when that has none), the display from
   DISPLAY and WAYLAND_DISPLAY. Returns 0 or -1 as above. */
int dartlaunch_own_socket_path(char* out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
