// The launcher on real files that only POSIX systems have: FIFOs.
#include "launcher/system_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/messages.h"
#include "tests/launcher/launcher_fakes.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::TempDir;

TEST(LauncherOnRealFiles, AnEntryListPathNamingAFifoIsReportedAsUnreadable) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dir.Write("dartlaunch.ini", "[Path]\napp_path=open %P\ndat_path=" + fifo + "\n");
  test::LauncherOnRealFiles rig(dir.File("dartlaunch"));
  Launcher& launcher = rig.launcher;
  launcher.Start();  // returns: a FIFO without a writer does not block it
  EXPECT_FALSE(launcher.EndRequested());
  EXPECT_EQ(rig.messages.shown, std::vector<std::string>{EntryListUnreadableMessage(fifo, "Not a regular file")});
}

}  // namespace
}  // namespace dartlaunch
