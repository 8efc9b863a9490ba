// The Win32 launcher window, built over real files in a temporary folder and
// driven through its field's messages as the user's keys would arrive: a key
// going down (WM_KEYDOWN, with Shift, Ctrl and Alt held in the thread's
// keyboard state, which GetKeyState reads), then the character the key types
// (WM_CHAR), as TranslateMessage makes it. Commands go to a recording process
// starter; messages to a recording sink.
#include "launcher/win32/win32_launcher_window.h"

#include <windows.h>
#include <commctrl.h>
#include <imm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/settings_file.h"
#include "gui/win32/screens_win32.h"
#include "gui/win32/text_edge_win32.h"
#include "gui/win32/window_win32.h"
#include "launcher/messages.h"
#include "launcher/system_services.h"
#include "platform/code_page.h"
#include "tests/launcher/launcher_fakes.h"
#include "tests/support/msaa_win32.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

const char kEntries[] =
    "mail=C:\\Mail\\inbox.txt\r\n"
    "memo=C:\\Notes\\memo.txt\r\n"
    "Mailer=C:\\Programs\\Mailer\\mailer.exe\r\n"
    "docs=C:\\Docs\\readme.txt\r\n";

// `extra`: further sections; `entryList`: dat_path.
std::string Settings(const std::string& extra = "", const std::string& entryList = "") {
  return "[Path]\r\napp_path=open %P\r\nshift_app_path=files %D\r\nEdit_path=edit.exe\r\n"
         "dat_path=" + entryList + "\r\n[Pos]\r\nWidth=320\r\nTop=100\r\nLeft=150\r\n" +
         extra;
}

// Holds the given keys down in this thread's keyboard state (GetKeyState),
// and lets go of them when it ends.
class HeldKeys {
 public:
  explicit HeldKeys(const std::vector<int>& keys) { Set(keys, 0x80); }
  ~HeldKeys() { Set({VK_SHIFT, VK_CONTROL, VK_MENU}, 0); }

 private:
  static void Set(const std::vector<int>& keys, BYTE state) {
    BYTE board[256] = {};
    GetKeyboardState(board);
    for (int key : keys) board[key] = state;
    SetKeyboardState(board);
  }
};

// One launcher window over files in a temporary folder.
struct Rig {
  explicit Rig(const std::string& settingsText, const char* entries = kEntries) {
    dir.Write("dartlaunch.ini", settingsText);
    if (entries != nullptr) dir.Write("dartlaunch.dat", entries);
    window = std::make_unique<Win32LauncherWindow>(LauncherServices{settings, files, messages, starter},
                                                   dir.File("dartlaunch.exe"), std::vector<std::string>{});
    window->OnEnded([this] { ++ended; });
  }

  HWND field() const { return window->Field(); }
  std::wstring text() const { return win32::WindowText(field()); }
  std::pair<DWORD, DWORD> selection() const {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(field(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  // A key going down, then the character it types (0: none).
  void Press(int key, wchar_t character = 0) {
    SendMessageW(field(), WM_KEYDOWN, key, 0);
    if (character != 0 && !window->Ended()) SendMessageW(field(), WM_CHAR, character, 0);
  }
  // Characters as typed on the keyboard.
  void Type(const wchar_t* characters) {
    for (const wchar_t* c = characters; *c != L'\0' && !window->Ended(); ++c) {
      SendMessageW(field(), WM_CHAR, *c, 0);
    }
  }
  // Text put into the field by other means than typing, the caret at its end.
  void Put(const wchar_t* text) {
    SetWindowTextW(field(), text);
    SendMessageW(field(), EM_SETSEL, wcslen(text), wcslen(text));
  }

  std::int32_t Stored(const char* key) const {
    return SettingsFile(dir.File("dartlaunch.ini")).ReadInteger("Pos", key, -99999);
  }

  test::TempDir dir;
  SystemSettingsAccess settings;
  SystemLauncherFiles files;
  test::RecordingMessages messages;
  test::RecordingStarter starter;
  std::unique_ptr<Win32LauncherWindow> window;
  int ended = 0;
};

TEST(Win32LauncherWindowTest, StartUpGivesTheWindowItsPlaceCaptionAndList) {
  // The settings file is in the active code page (932 here).
  Rig rig(CodePage::Active().FromUtf8(
      Settings("[title]\r\ntitle_inifile=1\r\ntitle_inifile_name=1\r\n"
               "title_inifile_namestring=仕事用\r\n[combo]\r\ncombo_down=1\r\ndowncount=12\r\n")));
  ASSERT_FALSE(rig.window->EndRequested());
  HWND window = rig.window->Window();
  EXPECT_FALSE(IsWindowVisible(window)) << "shown only by the program, after start-up";

  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  EXPECT_EQ(std::wstring(className), L"DartLaunchWindow");
  EXPECT_EQ(win32::WindowText(window), L"DartLaunch - *仕事用");

  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.right - frame.left, 320);
  EXPECT_EQ(frame.left, 150);
  EXPECT_EQ(frame.top, 100);

  // Field and drop-down button fill the client area side by side.
  RECT client{};
  GetClientRect(window, &client);
  RECT field{};
  RECT button{};
  GetWindowRect(rig.field(), &field);
  GetWindowRect(rig.window->DropButton(), &button);
  EXPECT_EQ(field.bottom - field.top, client.bottom);
  EXPECT_EQ(button.bottom - button.top, client.bottom);
  EXPECT_EQ((field.right - field.left) + (button.right - button.left), client.right);
  EXPECT_EQ(field.right, button.left);
  EXPECT_GE(client.bottom, 20) << "the field is as tall as its text needs";

  EXPECT_EQ(ListView_GetItemCount(rig.window->List()), 4);
  EXPECT_EQ(rig.window->DropDownLines(), 12);
  EXPECT_FALSE(rig.window->ListShown());
}

TEST(Win32LauncherWindowTest, ScreenReadersHearTheWindowTheFieldAndTheListOfEntries) {
  Rig rig(Settings());
  ASSERT_FALSE(rig.window->EndRequested());
  const bool services = test::PropertyServicesWork();
  RecordProperty("accessibility_property_services", services ? "yes" : "no (Wine: E_NOTIMPL)");

  const test::MsaaReport window = test::AskMsaa(rig.window->Window());
  ASSERT_EQ(window.result, S_OK);
  EXPECT_EQ(window.name, L"DartLaunch");
  const test::MsaaReport field = test::AskMsaa(rig.field());
  ASSERT_TRUE(SUCCEEDED(field.result));
  EXPECT_EQ(field.role, ROLE_SYSTEM_TEXT);
  if (!services) return;  // nothing names the field, the button or the list under Wine
  EXPECT_EQ(field.name, win32::WideFromActive(EntryFieldAccessibleName()));
  EXPECT_EQ(test::AskMsaa(rig.window->DropButton()).name, win32::WideFromActive(DropDownButtonAccessibleName()));
  const test::MsaaReport list = test::AskMsaa(rig.window->List());
  EXPECT_EQ(list.name, win32::WideFromActive(EntryListAccessibleName()));
  EXPECT_EQ(list.description, win32::WideFromActive(EntryCountDescription(4)));
}

TEST(Win32LauncherWindowTest, AnotherDpiMakesTheFieldTallerAndKeepsTheStoredWidth) {
  Rig rig(Settings());
  HWND window = rig.window->Window();
  RECT before{};
  GetClientRect(window, &before);
  const UINT dpi = GetDpiForWindow(window) * 2;
  RECT suggested{40, 30, 700, 200};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 40);
  EXPECT_EQ(frame.top, 30);
  EXPECT_EQ(frame.right - frame.left, 320) << "the width is the stored one, in pixels";
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_GE(client.bottom, 2 * before.bottom - 2) << "a font twice as tall";
  RECT field{};
  GetWindowRect(rig.field(), &field);
  EXPECT_EQ(field.bottom - field.top, client.bottom);
  rig.Press(VK_ESCAPE, 27);
  EXPECT_EQ(rig.Stored("Width"), 320);
  EXPECT_EQ(rig.Stored("Left"), 40);
}

TEST(Win32LauncherWindowTest, AStoredPlaceOffEveryScreenIsMovedOntoOne) {
  Rig rig(Settings().replace(Settings().find("Top=100"), 7, "Top=-9000"));
  const auto screens = win32::MonitorWorkAreas();
  ASSERT_FALSE(screens.empty());
  RECT frame{};
  GetWindowRect(rig.window->Window(), &frame);
  bool overlaps = false;
  for (const ScreenRect& s : screens) {
    overlaps = overlaps || (frame.left < s.left + s.width && frame.right > s.left &&
                            frame.top < s.top + s.height && frame.bottom > s.top);
  }
  EXPECT_TRUE(overlaps) << "frame at " << frame.left << "," << frame.top;
  EXPECT_EQ(frame.left, 150) << "only as far as needed";
}

TEST(Win32LauncherWindowTest, TypingCompletesSelectsTheRestAndDropsTheListDown) {
  Rig rig(Settings());
  rig.Type(L"me");
  EXPECT_EQ(rig.text(), L"memo");
  EXPECT_EQ(rig.selection(), std::make_pair(DWORD{2}, DWORD{4}));
  EXPECT_TRUE(rig.window->ListShown());
  EXPECT_EQ(rig.window->SelectedRow(), 1);

  // The next letter replaces the completed part; no name starts with "mex".
  rig.Type(L"x");
  EXPECT_EQ(rig.text(), L"mex");
  EXPECT_EQ(rig.window->SelectedRow(), -1);

  // The typed case stays; the first name in file order completes it.
  Rig upper(Settings());
  upper.Type(L"MA");
  EXPECT_EQ(upper.text(), L"MAil");
  EXPECT_EQ(upper.window->SelectedRow(), 0);
}

TEST(Win32LauncherWindowTest, BackspaceAndDeleteEditWithoutCompleting) {
  Rig rig(Settings());
  rig.Type(L"mem");
  ASSERT_EQ(rig.text(), L"memo");
  rig.Press(VK_BACK, L'\b');  // removes the selected "o"
  EXPECT_EQ(rig.text(), L"mem");
  rig.Press(VK_BACK, L'\b');
  EXPECT_EQ(rig.text(), L"me");
  SendMessageW(rig.field(), EM_SETSEL, 0, 0);
  rig.Press(VK_DELETE);
  EXPECT_EQ(rig.text(), L"e");
}

TEST(Win32LauncherWindowTest, EscClosesWithTheListUpOrDownAndWritesTheGeometry) {
  for (const bool listDown : {false, true}) {
    SCOPED_TRACE(listDown ? "list down" : "list up");
    Rig rig(Settings().replace(Settings().find("Left=150"), 8, "Left=170"));
    if (listDown) rig.Type(L"me");
    ASSERT_EQ(rig.window->ListShown(), listDown);
    rig.Press(VK_ESCAPE, 27);
    EXPECT_TRUE(rig.window->Ended());
    EXPECT_TRUE(rig.starter.started.empty());
    EXPECT_EQ(rig.Stored("Left"), 170);
    EXPECT_EQ(rig.Stored("Width"), 320);
  }
}

TEST(Win32LauncherWindowTest, AnInputMethodCompletesOnlyItsResultString) {
  Rig rig(Settings());
  rig.Put(L"me");
  // Composing: nothing is searched and the list stays up.
  SendMessageW(rig.field(), WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR);
  EXPECT_EQ(rig.text(), L"me");
  EXPECT_FALSE(rig.window->ListShown());
  // The result string is typed text: the field completes and the list drops.
  SendMessageW(rig.field(), WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
  EXPECT_EQ(rig.text(), L"memo");
  EXPECT_TRUE(rig.window->ListShown());
}

TEST(Win32LauncherWindowTest, ACompositionUpdateAfterTheInputMethodCommittedKeepsTheCompletion) {
  // The order in which Wine hands a committed "me" from X's input method
  // protocol (fcitx5, on-the-spot) to the field, as recorded under Wine: the
  // composition is emptied and ends, the result arrives as characters, and
  // then, at times, one more composition update with an empty string comes.
  Rig rig(Settings());
  SendMessageW(rig.field(), WM_IME_STARTCOMPOSITION, 0, 0);
  SendMessageW(rig.field(), WM_IME_COMPOSITION, 0, GCS_COMPSTR);
  SendMessageW(rig.field(), WM_IME_ENDCOMPOSITION, 0, 0);
  rig.Type(L"me");
  ASSERT_EQ(rig.text(), L"memo");
  ASSERT_EQ(rig.selection(), std::make_pair(DWORD{2}, DWORD{4}));
  // Nothing is being composed: the update brings no text and must not take
  // the completed rest away.
  SendMessageW(rig.field(), WM_IME_COMPOSITION, 0, GCS_COMPSTR);
  EXPECT_EQ(rig.text(), L"memo");
  EXPECT_EQ(rig.selection(), std::make_pair(DWORD{2}, DWORD{4}));
}

TEST(Win32LauncherWindowTest, EnterStartsTheExpandedCommandClosesAndWritesTheGeometry) {
  Rig rig(Settings());
  rig.Type(L"me");
  rig.Press(VK_RETURN, L'\r');
  EXPECT_EQ(rig.starter.started, std::vector<std::string>{"open C:\\Notes\\memo.txt"});
  EXPECT_TRUE(rig.window->Ended());
  EXPECT_EQ(rig.ended, 1);
  EXPECT_EQ(rig.Stored("Width"), 320);
  EXPECT_EQ(rig.Stored("Top"), 100);
  EXPECT_EQ(rig.Stored("Left"), 150);
}

TEST(Win32LauncherWindowTest, CommandKeysWorkWithTheListUpOrDown) {
  struct Case {
    const char* what;
    std::vector<int> held;
    int key;
    wchar_t character;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Shift+Enter, shift template", {VK_SHIFT}, VK_RETURN, L'\r', "files C:\\Notes"},
      {"Ctrl+Enter, app template", {VK_CONTROL}, VK_RETURN, L'\n', "open C:\\Notes\\memo.txt"},
      {"Ctrl+D, entry list in the editor", {VK_CONTROL}, 'D', 0x04, "edit.exe "},
      {"Ctrl+I, settings in the editor", {VK_CONTROL}, 'I', 0x09, "edit.exe "},
      {"F12, settings editor", {}, VK_F12, 0, "dartlaunchopt.exe"},
  };
  for (const bool listDown : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (listDown ? ", list down" : ", list up"));
      Rig rig(Settings());
      rig.Type(L"me");
      if (!listDown) rig.Press(VK_F4);
      ASSERT_EQ(rig.window->ListShown(), listDown);
      {
        HeldKeys held(c.held);
        rig.Press(c.key, c.character);
      }
      ASSERT_EQ(rig.starter.started.size(), 1u);
      EXPECT_NE(rig.starter.started[0].find(c.expected), std::string::npos) << rig.starter.started[0];
      EXPECT_TRUE(rig.window->Ended());
      EXPECT_EQ(rig.Stored("Width"), 320);
    }
  }
}

TEST(Win32LauncherWindowTest, CtrlTypesNothingButAltGrTypesItsCharacter) {
  Rig rig(Settings());
  {
    HeldKeys ctrl({VK_CONTROL});
    rig.Press('A', 0x01);
    rig.Press('V', 0x16);
  }
  EXPECT_EQ(rig.text(), L"");
  {
    // AltGr+Q on a German keyboard types '@', with Ctrl and Alt held.
    HeldKeys altGr({VK_CONTROL, VK_MENU});
    rig.Press('Q', L'@');
  }
  EXPECT_EQ(rig.text(), L"@");
  EXPECT_TRUE(rig.starter.started.empty());
}

TEST(Win32LauncherWindowTest, EnterOnUnknownTextKeepsTheWindowAndTheText) {
  Rig rig(Settings());
  rig.Type(L"zzz");
  rig.Press(VK_RETURN, L'\r');
  EXPECT_TRUE(rig.starter.started.empty());
  EXPECT_FALSE(rig.window->Ended());
  EXPECT_EQ(rig.text(), L"zzz") << "the carriage return types nothing";
  EXPECT_EQ(rig.Stored("Width"), 320);
  EXPECT_EQ(rig.Stored("Top"), 100);
}

TEST(Win32LauncherWindowTest, TheCaptionFollowsTheCompletedEntry) {
  Rig rig(Settings("[title]\r\ntitle_combo_value=1\r\n"));
  rig.Type(L"do");
  EXPECT_EQ(win32::WindowText(rig.window->Window()), L"C:\\Docs\\readme.txt");
}

TEST(Win32LauncherWindowTest, WalkingOrClickingTheListPutsTheNameIntoTheField) {
  Rig rig(Settings());
  rig.Press(VK_DOWN);
  EXPECT_EQ(rig.text(), L"mail");
  EXPECT_EQ(rig.selection(), std::make_pair(DWORD{0}, DWORD{4}));
  rig.Press(VK_DOWN);
  rig.Press(VK_DOWN);
  EXPECT_EQ(rig.text(), L"Mailer");
  rig.Press(VK_UP);
  EXPECT_EQ(rig.text(), L"memo");
  rig.Press(VK_NEXT);  // a page: as far as the list goes
  EXPECT_EQ(rig.text(), L"docs");

  // A click on the third row of the dropped-down list.
  rig.Press(VK_F4);
  ASSERT_TRUE(rig.window->ListShown());
  RECT row{};
  ASSERT_TRUE(ListView_GetItemRect(rig.window->List(), 2, &row, LVIR_BOUNDS));
  SendMessageW(rig.window->List(), WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2));
  EXPECT_EQ(rig.text(), L"Mailer");
  EXPECT_FALSE(rig.window->ListShown());
  rig.Press(VK_RETURN, L'\r');
  EXPECT_EQ(rig.starter.started, std::vector<std::string>{"open C:\\Programs\\Mailer\\mailer.exe"});
}

TEST(Win32LauncherWindowTest, TheListShowsNamesOfAMillionLinesFromTheFile) {
  std::string lines;
  for (int i = 0; i < 1000000; ++i) lines += "name" + std::to_string(i) + "=C:\\v" + std::to_string(i) + "\r\n";
  Rig rig(Settings(), lines.c_str());
  HWND list = rig.window->List();
  EXPECT_EQ(ListView_GetItemCount(list), 1000000);
  wchar_t name[32] = {};
  ListView_GetItemText(list, 999999, 0, name, 32);
  EXPECT_EQ(std::wstring(name), L"name999999");

  rig.Type(L"name99999");
  EXPECT_EQ(rig.text(), L"name99999") << "a whole name: nothing left to complete";
  EXPECT_EQ(rig.window->SelectedRow(), 99999);
  EXPECT_EQ(ListView_GetTopIndex(list), 99999) << "the completed row at the top of the list";
  rig.Press(VK_RETURN, L'\r');
  EXPECT_EQ(rig.starter.started, std::vector<std::string>{"open C:\\v99999"});
}

TEST(Win32LauncherWindowTest, AnotherProgramBecomingActiveClosesOnlyOnceHooked) {
  Rig rig(Settings());
  rig.window->Show(SW_SHOWNOACTIVATE);
  SendMessageW(rig.window->Window(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_TRUE(rig.window->Ended());
  EXPECT_EQ(rig.Stored("Left"), 150) << "closing wrote the geometry";

  // An entry list that cannot be read (a folder) stops start-up before the hook.
  Rig unreadable(Settings("", "C:\\windows"));
  ASSERT_EQ(unreadable.messages.shown.size(), 1u);
  EXPECT_EQ(ListView_GetItemCount(unreadable.window->List()), 0);
  unreadable.window->Show(SW_SHOWNOACTIVATE);
  SendMessageW(unreadable.window->Window(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(unreadable.window->Ended());
}

TEST(Win32LauncherWindowTest, AFailedStartIsShownAndTheWindowCloses) {
  Rig rig(Settings());
  rig.starter.failWith = "File not found.";
  rig.Type(L"me");
  rig.Press(VK_RETURN, L'\r');
  EXPECT_EQ(rig.messages.shown,
            std::vector<std::string>{StartFailedMessage("open C:\\Notes\\memo.txt", "File not found.")});
  EXPECT_TRUE(rig.window->Ended());
}

TEST(Win32LauncherWindowTest, AStartUpThatEndsShowsNothingAndWritesNothing) {
  test::TempDir dir;
  SystemSettingsAccess settings;
  SystemLauncherFiles files;
  test::RecordingMessages messages;
  test::RecordingStarter starter;
  auto window = std::make_unique<Win32LauncherWindow>(LauncherServices{settings, files, messages, starter},
                                                      dir.File("dartlaunch.exe"), std::vector<std::string>{});
  EXPECT_TRUE(window->EndRequested());
  EXPECT_FALSE(IsWindowVisible(window->Window()));
  EXPECT_EQ(messages.shown, std::vector<std::string>{SettingsMissingMessage(dir.File("dartlaunch.ini"))});
  ASSERT_EQ(starter.started.size(), 1u) << "the settings editor";
  window.reset();
  EXPECT_EQ(test::Names(dir.Path()), std::vector<std::string>{}) << "no settings file was made";
}

}  // namespace
}  // namespace dartlaunch
