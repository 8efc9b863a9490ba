#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace dartlaunch::platform {

void LowerCurrentThreadPriority() noexcept {
#if defined(__linux__)
  // Linux keeps a nice value per thread, named by the thread's ID. (Other
  // systems would lower the whole process: there the thread is left as it is.)
  const int lowered = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
  static_cast<void>(lowered);
#endif
}

}  // namespace dartlaunch::platform
