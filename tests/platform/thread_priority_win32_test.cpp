/*
 * Lowers the priority of one thread and reads the levels back to show that its creator and later
 * threads keep theirs.
 */
#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

namespace dartlaunch::platform {
namespace {

TEST(LowerCurrentThreadPriority, LowersTheCallingThreadOnly) {
  const int process = GetThreadPriority(GetCurrentThread());
  // Starting at the lowest level, a call that did nothing would pass unnoticed.
  ASSERT_NE(process, THREAD_PRIORITY_LOWEST);
  int lowered = THREAD_PRIORITY_ERROR_RETURN;
  std::thread([&] {
    LowerCurrentThreadPriority();
    lowered = GetThreadPriority(GetCurrentThread());
  }).join();
  EXPECT_EQ(lowered, THREAD_PRIORITY_LOWEST);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), process);
  int later = THREAD_PRIORITY_ERROR_RETURN;
  std::thread([&] { later = GetThreadPriority(GetCurrentThread()); }).join();
  EXPECT_EQ(later, process);
}

}  // namespace
}  // namespace dartlaunch::platform
