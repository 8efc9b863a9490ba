// The launcher's logic from start-up to closing, over the interfaces of
// launcher_services.h. The window owns one Launcher and forwards its events
// to the handlers below; everything runs on the one user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_files.h"
#include "launcher/entry_list.h"
#include "launcher/key_table.h"
#include "launcher/launcher_services.h"

namespace dartlaunch {

class Launcher {
 public:
  // `files`: the launcher's own full path (links resolved) and the folder of
  // its settings file and entry list (LocateProgramFiles; a plain path means
  // beside the program); `arguments` are its command-line arguments without
  // the program name.
  Launcher(const LauncherServices& services, LauncherWindow& window, ProgramFiles files,
           std::vector<std::string> arguments);
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Start-up, run once while the window is created and before it is shown:
  // 1. resolves the settings path from the command line;
  // 2. a missing settings file: shows its path + "が見当たりません。設定ツールを
  //    起動します。", starts the settings editor (no argument) and asks the
  //    program to end; nothing is read;
  // 3. reads the settings and applies width, top and left to the window;
  // 4. an empty app_path: shows "INIファイル「app_path」が正しく記入されてません。"
  //    and asks the program to end, then goes on with 5 to 8;
  // 5. the drop-down line count (downcount when combo_down is on);
  // 6. the caption (StartupCaption);
  // 7. the entry list path: dat_path, or the folder of the files followed by
  //    the executable's name with ".dat";
  // 8. an existing entry list file is loaded, its names shown and the
  //    deactivation hooked; a missing one shows "必要なDATファイルが見当たり
  //    ません。" and asks the program to end. A file that cannot be read shows
  //    "ファイル <path> は開けません" with the system's reason and start-up stops:
  //    the window is shown with an empty list and without the hook.
  void Start();
  // True when start-up asked the program to end: the window is then not
  // shown, and nothing is written to the settings file.
  bool EndRequested() const { return endRequested_; }

  // A key going down in the list. Runs the key table's command; sets `key` to
  // 0 when the key is consumed (the list must not act on it).
  void OnKeyDown(int& key, Modifiers modifiers);
  // A character typed into the list, before auto-complete. Sets `key` to 0
  // when the character is consumed.
  void OnCharacter(char32_t& key, bool ctrlDown);
  // The list's text changed: with title_combo_value on, a non-empty value of
  // the text becomes the caption. Never reads the whole entry list: in a file
  // changed since the load the value is looked for only at the entry's place
  // (EntryList::ValueAtItsPlace), and the caption stays when it is not there.
  void OnTextChanged();
  // The launcher stopped being the active window or application: close.
  void OnDeactivated();
  // The window is closing, whatever asked for it: releases the entry list
  // (once, however often this runs) and writes the geometry. A write the
  // system refuses is shown; the window closes all the same.
  void OnClose();

  // Launches the entry the field names: looks the field's text up and,
  // when its value is not empty, starts ExpandMacro(commandTemplate, value)
  // and closes the window. Otherwise nothing happens and the window keeps
  // its text.
  void Launch(const std::string& commandTemplate);
  // Text editor + " " + entry list path; then close.
  void OpenEntryListInEditor();
  // Text editor + " " + settings path; then close.
  void OpenSettingsInEditor();
  // Program directory + the settings editor's file name, no argument; then close.
  void StartSettingsEditor();

  // Edit_path, or the platform's default editor, which then stays for the
  // rest of the run (it is never written to the settings file).
  const std::string& TextEditor();

  const std::string& SettingsPath() const { return settingsPath_; }
  const std::string& SettingsName() const { return settingsName_; }
  const std::string& EntryListPath() const { return entryListPath_; }
  const std::string& Caption() const { return caption_; }
  const LauncherSettings& Settings() const { return settings_; }
  // The loaded entries; nullptr before loading and after release.
  const EntryList* Entries() const { return entries_.get(); }
  // The same, shared: for work on the list that may outlive the window (its
  // index built on another thread).
  std::shared_ptr<const EntryList> SharedEntries() const { return entries_; }

 private:
  // Starts `commandLine`; a failed start is shown with the system's reason
  // (the command line in the message shortened by ShortenForDisplay).
  void Run(const std::string& commandLine);
  // Shows `caption`, shortened by ShortenForDisplay, and keeps it as Caption().
  void SetCaption(std::string caption);
  std::string SettingsEditorCommandLine() const;

  LauncherServices services_;
  LauncherWindow& window_;
  ProgramFiles files_;
  std::vector<std::string> arguments_;

  std::string settingsPath_;
  std::string settingsName_;
  LauncherSettings settings_;
  std::string entryListPath_;
  std::string caption_;
  std::shared_ptr<const EntryList> entries_;
  bool endRequested_ = false;
};

}  // namespace dartlaunch
