/* Where the resident launcher listens: one socket per user and display.
   Plain C, shared by the launcher and its small client. */
#ifndef DARTLAUNCH_RESIDENT_SOCKET_PATH_H
#define DARTLAUNCH_RESIDENT_SOCKET_PATH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the socket's path, NUL-terminated, into out[0, size):
   "<runtimeDir>/dartlaunch-<display>.socket", or, without a runtime
   directory (NULL or empty), "/tmp/dartlaunch-<uid>-<display>.socket".
   <display> is `display` (an X display such as ":0"), or else
   `waylandDisplay`, or else "none", with every character other than an ASCII
   letter, digit, '.', '-' or '_' replaced by '_'. Returns 0, or -1 when the
   path does not fit (out then holds an empty string when size > 0). */
int dartlaunch_socket_path(char* out, size_t size, const char* runtimeDir, const char* display,
                           const char* waylandDisplay, unsigned long uid);

#ifdef __cplusplus
}
#endif

#endif
