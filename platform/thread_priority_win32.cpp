/*
 * Acts on the calling thread through GetCurrentThread's pseudo-handle, which needs no closing.
 */
#include "platform/thread_priority.h"

#include <windows.h>

namespace dartlaunch::platform {

void LowerCurrentThreadPriority() noexcept {
  const BOOL lowered = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  static_cast<void>(lowered);
}

}  // namespace dartlaunch::platform
