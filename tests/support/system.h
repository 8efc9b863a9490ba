// The few system calls the tests' helpers make differently on each OS
// (system_posix.cpp, system_win32.cpp).
#pragma once

#include <string>

namespace dartlaunch::test {

// Creates a fresh directory in the system's temporary folder and returns its
// path with the separator at its end. Throws std::runtime_error.
std::string MakeTemporaryDirectory();

// Sets or removes an environment variable of this process (seen by the
// processes it starts from then on).
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// `path` as the running system names it: a path of the build machine
// ("/work/build/x.exe") under Wine is made a path of Wine's drives
// ("Z:\work\build\x.exe"); elsewhere it stays as it is.
std::string HostPath(const std::string& path);

// True when the tests run on Wine rather than on the system they were built
// for, so that a test can say where Wine's answer differs from Windows'.
bool RunningUnderWine();

}  // namespace dartlaunch::test
