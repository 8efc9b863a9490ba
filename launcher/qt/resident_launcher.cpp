#include "launcher/qt/resident_launcher.h"

#include <limits.h>
#include <unistd.h>

#include <QEvent>
#include <QTimer>
#include <utility>

#include "launcher/qt/qt_launcher_window.h"

namespace dartlaunch {
namespace {

std::string CurrentDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

}  // namespace

void ResidentLauncher::HeldMessages::Show(const std::string& text) {
  if (holding) {
    held = true;
    return;
  }
  boxes.Show(text);
}

platform::StartResult ResidentLauncher::HeldStarts::Start(const std::string& commandLine) {
  if (holding) {
    held = true;
    return {true, {}};
  }
  return real.Start(commandLine);
}

ResidentLauncher::ResidentLauncher(ResidentSocket socket, ProgramFiles files, QObject* parent)
    : QObject(parent), programFiles_(std::move(files)) {
  server_ = std::make_unique<ResidentServer>(std::move(socket), getuid(), [this](ResidentRequest request) {
    QMetaObject::invokeMethod(
        this, [this, request = std::move(request)]() mutable { Serve(std::move(request)); },
        Qt::QueuedConnection);
  });
}

ResidentLauncher::~ResidentLauncher() {
  server_.reset();  // no request is served from here on
  DropWindow();
  for (std::thread& thread : indexThreads_) thread.join();
}

void ResidentLauncher::DropWindow() {
  if (!window_) return;
  if (std::thread thread = window_->TakeIndexThread(); thread.joinable()) {
    indexThreads_.push_back(std::move(thread));
  }
  window_.reset();
}

void ResidentLauncher::Serve(ResidentRequest request) {
  if (request.quit) {
    emit quitRequested();
    return;
  }
  waiting_.push_back(std::move(request));
  if (serving_) return;  // a start-up message of the one before is still open
  serving_ = true;
  while (!waiting_.empty()) {
    const ResidentRequest next = std::move(waiting_.front());
    waiting_.pop_front();
    ServeNow(next);
  }
  serving_ = false;
}

std::unique_ptr<QtLauncherWindow> ResidentLauncher::BuildWindow(
    const std::vector<std::string>& arguments) {
  DropWindow();  // the previous window lets go of its list first
  windowShown_ = false;
  messages_.held = false;
  processes_.held = false;
  // The time before start-up reads anything: an edit during it is newer.
  const FileTime before = watch_.Now();
  settings_.last.reset();
  auto window = std::make_unique<QtLauncherWindow>(
      LauncherServices{settings_, files_, messages_, processes_}, programFiles_, arguments);
  window->ExpectFrame(lastFrame_);
  window->installEventFilter(this);
  windowArguments_ = arguments;
  windowDirectory_ = CurrentDirectory();
  settingsReading_ = {watch_.Signature(window->launcher().SettingsPath()), before};
  preparedSettings_ = settings_.last;
  entryListReading_ = {watch_.Signature(window->launcher().EntryListPath()), before};
  return window;
}

bool ResidentLauncher::PreparedFits(const ResidentRequest& request) {
  return window_ != nullptr && !windowShown_ && request.arguments == windowArguments_ &&
         CurrentDirectory() == windowDirectory_ && PreparedFiles();
}

bool ResidentLauncher::PreparedFiles() {
  return PreparedSettings() && Unchanged(watch_, window_->launcher().EntryListPath(), entryListReading_);
}

bool ResidentLauncher::PreparedSettings() {
  const std::string& path = window_->launcher().SettingsPath();
  if (Unchanged(watch_, path, settingsReading_)) return true;
  // Most often the window that closed last wrote the file just before this
  // one was built, within its times' tick, so its signature cannot tell an
  // edit after the reading: its keys are read again (a small file) instead.
  if (!preparedSettings_) return false;
  const FileReading reading = ReadingOf(watch_, path);
  if (!reading.signature || settings_.real.Read(path) != *preparedSettings_) return false;
  settingsReading_ = reading;
  return true;
}

void ResidentLauncher::ServeNow(const ResidentRequest& request) {
  if (window_ && windowShown_ && window_->isVisible()) {
    // The hotkey again while the window is up: it comes to the front.
    window_->raise();
    window_->activateWindow();
    return;
  }
  processes_.real.SetContext({request.workingDirectory, request.environment});
  // Relative paths of the show (dat_path=rel.dat) are the client's, as for
  // a launcher started in its folder; the next window is prepared there too.
  const std::string& folder = request.workingDirectory;
  if (folder != CurrentDirectory() && (folder.empty() || ::chdir(folder.c_str()) != 0)) {
    // The client's folder is gone (it could not name it, or it went since):
    // a relative path then names nothing, as for a launcher started there,
    // and never a file in the folder of an earlier request. Taken from the
    // root folder, which any process can enter.
    const bool atRoot = ::chdir("/") == 0;
    static_cast<void>(atRoot);
  }
  messages_.holding = false;
  processes_.holding = false;
  if (!PreparedFits(request)) {
    // Start-up runs now, with its messages shown and its starts made.
    window_ = BuildWindow(request.arguments);
    if (window_->EndRequested()) {
      DropWindow();
      QTimer::singleShot(0, this, [this] { PrepareNext(); });
      return;
    }
  }
  messages_.boxes.SetParent(window_.get());
  windowShown_ = true;
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void ResidentLauncher::PrepareFor(std::vector<std::string> arguments) {
  windowArguments_ = std::move(arguments);
  PrepareNext();
}

void ResidentLauncher::PrepareNext() {
  if (window_ && (!windowShown_ || window_->isVisible())) return;  // ready, or a request came first
  messages_.holding = true;
  processes_.holding = true;
  messages_.boxes.SetParent(nullptr);
  window_ = BuildWindow(windowArguments_);
  if (window_->EndRequested() || messages_.held || processes_.held) {
    // Start-up had something to say: it runs again when a request comes.
    DropWindow();
    return;
  }
  window_->PrepareForShowing();
  window_->PrepareForTyping();
  if (!Unchanged(watch_, window_->launcher().EntryListPath(), entryListReading_)) {
    // An entry list written just now cannot yet be told from one edited
    // again within its time's tick: the window is prepared once more when
    // the tick has passed. (The settings file is read again at the request.)
    const std::int64_t wait = entryListReading_.signature ? GranularityOf(*entryListReading_.signature) : 0;
    QTimer::singleShot(static_cast<int>(wait / 1000000) + 20, this, [this] {
      if (window_ && !windowShown_ && !PreparedFiles()) {
        DropWindow();
        PrepareNext();
      }
    });
  }
}

bool ResidentLauncher::eventFilter(QObject* watched, QEvent* event) {
  if (window_ && watched == window_.get() && event->type() == QEvent::Close && windowShown_) {
    lastFrame_ = window_->Frame();
    // After the window's own close handling (the geometry written), the
    // next window is built.
    QTimer::singleShot(0, this, [this] { PrepareNext(); });
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace dartlaunch
