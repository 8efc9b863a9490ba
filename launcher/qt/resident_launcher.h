// The launcher kept running between uses: it serves the requests of
// dartlaunch-show on its socket, each by showing a launcher window as the
// one-shot program would, and has the next window ready before it is asked.
//
// The next window is built hidden as soon as the previous one has closed (and
// written its geometry): settings read, entry list loaded, native window
// made. A request uses it when it asks with the same arguments and neither
// the settings file nor the entry list changed since (see Unchanged in
// file_signature_posix.h); otherwise the window is built anew then. An entry list
// that did not change is never read again (CachedLauncherFiles).
//
// Building a window ahead shows nothing and starts nothing: when start-up
// would show a message or start a program (a missing file, an empty
// app_path), that window is dropped and start-up runs again when a request
// comes, so the message appears then, as the one-shot launcher shows it.
// Requests come from a ResidentServer on its own thread and are queued to
// this object's thread; one that comes while another is being served (its
// start-up message still open) is served after it. The client has its answer
// as soon as the request is whole, whatever the window's thread is doing.
//
// Programs started from a window get the requesting client's current
// directory and environment, and the launcher works in that directory while
// it serves the request, so a relative path (dat_path=rel.dat) is the
// client's. A prepared window is used only for a request from the folder it
// was built in.
#pragma once

#include <QMargins>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/program_files.h"
#include "launcher/launcher_services.h"
#include "launcher/qt/message_box_sink.h"
#include "launcher/resident/cached_launcher_files_posix.h"
#include "launcher/resident/file_signature_posix.h"
#include "launcher/resident/request.h"
#include "launcher/resident/resident_socket_posix.h"
#include "launcher/system_services.h"
#include "platform/process.h"

namespace dartlaunch {

class QtLauncherWindow;

class ResidentLauncher : public QObject {
  Q_OBJECT

 public:
  ResidentLauncher(ResidentSocket socket, ProgramFiles files, QObject* parent = nullptr);
  ~ResidentLauncher() override;

  // Shows a launcher window for `request` (its arguments, directory and
  // environment), or ends the launcher (quitRequested) for a quit request.
  // Returns when the window is up, or start-up ended it; called while
  // another request is being served (from its start-up message), it returns
  // at once and the request is served after that one. A window already up
  // is brought to the front instead.
  void Serve(ResidentRequest request);
  // Builds the window for a request with `arguments` ahead, showing nothing
  // (the launcher started at login, before the first request).
  void PrepareFor(std::vector<std::string> arguments);
  // Called once a start-up message is on screen and waits for OK.
  void SetOnMessageShown(std::function<void()> onShown) { messages_.boxes.SetOnShown(std::move(onShown)); }

  // How often an entry list file was read (measurements and tests).
  int EntryListLoads() const { return files_.Loads(); }

 signals:
  // A client asked the launcher to end.
  void quitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Messages and starts go to the user only while a window serves a request;
  // while one is built ahead they are only noted.
  class HeldMessages : public MessageSink {
   public:
    void Show(const std::string& text) override;
    bool holding = false;
    bool held = false;
    MessageBoxSink boxes;
  };
  class HeldStarts : public platform::ProcessStarter {
   public:
    platform::StartResult Start(const std::string& commandLine) override;
    bool holding = false;
    bool held = false;
    platform::SystemProcessStarter real;
  };

  // The launcher keys as start-up read them last.
  class RecordedSettings : public SettingsAccess {
   public:
    LauncherSettings Read(const std::string& path) override { return *(last = real.Read(path)); }
    void WriteGeometry(const std::string& path, const WindowGeometry& geometry) override {
      real.WriteGeometry(path, geometry);
    }
    SystemSettingsAccess real;
    std::optional<LauncherSettings> last;
  };

  void ServeNow(const ResidentRequest& request);
  void PrepareNext();
  // Destroys the window, keeping the thread that builds its list's index.
  void DropWindow();
  std::unique_ptr<QtLauncherWindow> BuildWindow(const std::vector<std::string>& arguments);
  bool PreparedFits(const ResidentRequest& request);
  // Neither file of the prepared window changed since it was built.
  bool PreparedFiles();
  // The settings file still holds the launcher keys the prepared window read.
  bool PreparedSettings();

  ProgramFiles programFiles_;
  RecordedSettings settings_;
  FileWatch watch_;
  CachedLauncherFiles files_{watch_};
  HeldMessages messages_;
  HeldStarts processes_;

  // Threads building the index of a list the windows showed, joined at the
  // end: a window closed before its list's index is complete leaves the
  // thread here rather than waiting for it. One per list read.
  std::vector<std::thread> indexThreads_;
  std::unique_ptr<QtLauncherWindow> window_;
  QMargins lastFrame_;  // the window manager's frame around the last window shown
  bool windowShown_ = false;
  std::vector<std::string> windowArguments_;
  std::string windowDirectory_;  // the current directory it was built in
  FileReading settingsReading_;
  std::optional<LauncherSettings> preparedSettings_;  // what the window's start-up read
  FileReading entryListReading_;

  std::deque<ResidentRequest> waiting_;  // taken while another was served
  bool serving_ = false;
  // Last: stopped first, before what its requests are handed to goes.
  std::unique_ptr<ResidentServer> server_;
};

}  // namespace dartlaunch
