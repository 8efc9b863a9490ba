// The priority of work nobody waits for yet: a thread that prepares
// something ahead (the index of a long entry list, built while the user may
// already be typing) leaves the processor to the window's thread and to the
// display server, which the user does wait for.
#pragma once

namespace dartlaunch::platform {

// Lowers the calling thread's scheduling priority, and only its own: the
// process's other threads, and threads it starts later, keep theirs. Linux:
// the thread's nice value becomes 19 (not SCHED_IDLE: on a machine busy
// with other work the thread still gets a share, so what it prepares gets
// done). Windows: THREAD_PRIORITY_LOWEST. Best effort: where the system
// refuses, the thread runs on as it was.
void LowerCurrentThreadPriority() noexcept;

}  // namespace dartlaunch::platform
