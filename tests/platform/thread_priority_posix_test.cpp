/*
 * Lowers the priority of one thread and reads nice values back to show that the change stays with
 * that thread.
 */
#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace dartlaunch::platform {
namespace {

int OwnNice() {
  // -1 is a valid nice value, so errno, cleared first, tells an error; -1000 is no nice value.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  return errno == 0 ? nice : -1000;
}

TEST(LowerCurrentThreadPriority, LowersTheCallingThreadOnly) {
  const int process = OwnNice();
  ASSERT_LT(process, 19);
  int lowered = -1000;
  std::thread([&] {
    LowerCurrentThreadPriority();
    lowered = OwnNice();
  }).join();
  EXPECT_EQ(lowered, 19);
  EXPECT_EQ(OwnNice(), process);
  int later = -1000;
  std::thread([&] { later = OwnNice(); }).join();
  EXPECT_EQ(later, process);
}

}  // namespace
}  // namespace dartlaunch::platform
