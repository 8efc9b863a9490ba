#include "launcher/resident/socket_path.h"

#include <stdio.h>

static int is_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

int dartlaunch_socket_path(char* out, size_t size, const char* runtimeDir, const char* display,
                           const char* waylandDisplay, unsigned long uid) {
  char key[128];
  const char* name = (display != NULL && *display != '\0')               ? display
                     : (waylandDisplay != NULL && *waylandDisplay != '\0') ? waylandDisplay
                                                                           : "none";
  size_t n = 0;
  for (; name[n] != '\0' && n + 1 < sizeof key; ++n) key[n] = is_plain(name[n]) ? name[n] : '_';
  key[n] = '\0';
  int written;
  if (runtimeDir != NULL && *runtimeDir != '\0') {
    written = snprintf(out, size, "%s/dartlaunch-%s.socket", runtimeDir, key);
  } else {
    written = snprintf(out, size, "/tmp/dartlaunch-%lu-%s.socket", uid, key);
  }
  if (written < 0 || (size_t)written >= size) {
    if (size > 0) out[0] = '\0';
    return -1;
  }
  return 0;
}
