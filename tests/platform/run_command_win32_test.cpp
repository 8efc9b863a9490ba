// RunCommand on Windows starting the real argv_recorder program, and the
// system's reasons when a start fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/process.h"
#include "tests/support/recording.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch::platform {
namespace {

using test::Recording;
using test::ScopedEnv;
using test::TempDir;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The system's text for `error` in the active code page, without its line end.
std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (text == nullptr) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  LocalFree(text);
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
  return CodePage::Active().FromUtf8(utf8);
}

// Changes the working directory for the object's lifetime.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& path) {
    GetCurrentDirectoryA(sizeof previous_, previous_);
    EXPECT_TRUE(SetCurrentDirectoryA(path.c_str())) << path;
  }
  ~ScopedWorkingDirectory() { SetCurrentDirectoryA(previous_); }

 private:
  char previous_[MAX_PATH + 1] = {};
};

class Win32RunCommandTest : public testing::Test {
 protected:
  // Runs `line`, which should start the recorder, and returns its record.
  Recording RunRecorder(const std::string& line) {
    const StartResult result = RunCommand(line);
    EXPECT_TRUE(result.started) << line << ": " << result.reason;
    EXPECT_EQ(result.reason, "");
    std::optional<Recording> recording = test::WaitForRecording(recordPath_);
    if (!recording) {
      ADD_FAILURE() << "no record from " << line;
      return {};
    }
    return *recording;
  }

  // `text` in the active code page as the recorder writes it (UTF-8).
  static std::string AsRecorded(const std::string& text) { return CodePage::Active().ToUtf8(text); }

  const std::string recorder_ = test::ArgvRecorderPath();
  TempDir dir_;
  const std::string recordPath_ = dir_.File("record");
  ScopedEnv recordTarget_{test::kRecordVariable, recordPath_};
};

// The program gets the line unchanged and splits it by its own rules.
TEST_F(Win32RunCommandTest, TheCommandLineArrivesAsItStands) {
  const std::string line = Quoted(recorder_) + R"(  plain "two words" back\slash "say \"hi\"" "" x^y %PATH%)";
  const Recording recording = RunRecorder(line);
  EXPECT_EQ(recording.commandLine, AsRecorded(line));
  EXPECT_EQ(recording.argv, (std::vector<std::string>{AsRecorded(recorder_), "plain", "two words", R"(back\slash)",
                                                      R"(say "hi")", "", "x^y", "%PATH%"}));
}

// Characters of the active code page, a trail byte 0x5C among them, reach
// the program as the same characters.
TEST_F(Win32RunCommandTest, NonAsciiTextSurvives) {
  // The words the active code page can spell: double-byte ones whose second
  // byte is a backslash under 932, accented letters under 1252.
  std::vector<std::string> words;
  for (const char* utf8 : {"\xE8\xA1\xA8\xE3\x82\xBD", "\xC3\xA9t\xC3\xA9"}) {  // 表ソ, été
    const std::string word = CodePage::Active().FromUtf8(utf8);
    if (word.find('?') == std::string::npos && CodePage::Active().ToUtf8(word) == utf8) words.push_back(word);
  }
  ASSERT_FALSE(words.empty()) << CodePage::Active().Name() << " spells none of the words";
  // Each word alone, then all of them in one quoted argument.
  std::string line = Quoted(recorder_);
  std::string quoted;
  std::vector<std::string> expected{AsRecorded(recorder_)};
  for (const std::string& word : words) {
    line += " " + word;
    quoted += (quoted.empty() ? "" : " ") + word;
    expected.push_back(AsRecorded(word));
  }
  line += " " + Quoted(quoted);
  expected.push_back(AsRecorded(quoted));
  const Recording recording = RunRecorder(line);
  EXPECT_EQ(recording.commandLine, AsRecorded(line));
  EXPECT_EQ(recording.argv, expected);
}

// A program path with blanks, in quotes, starts that program.
TEST_F(Win32RunCommandTest, AQuotedProgramPathWithBlanksStartsThatProgram) {
  std::filesystem::create_directory(dir_.File("My Tools"));
  const std::string program = dir_.File("My Tools\\recorder copy.exe");
  ASSERT_TRUE(CopyFileA(recorder_.c_str(), program.c_str(), TRUE)) << program;
  const Recording recording = RunRecorder(Quoted(program) + " \"C:\\My Docs\\a.txt\"");
  EXPECT_EQ(recording.executable, AsRecorded(program));
  EXPECT_EQ(recording.argv, (std::vector<std::string>{AsRecorded(program), "C:\\My Docs\\a.txt"}));
}

TEST_F(Win32RunCommandTest, TheChildGetsTheCallersEnvironmentAndWorkingDirectory) {
  ScopedWorkingDirectory cwd(dir_.Path());
  ScopedEnv marker("DARTLAUNCH_TEST_MARKER", "a value; with %blanks%");
  SystemProcessStarter starter;
  const StartResult result = starter.Start(Quoted(recorder_));
  ASSERT_TRUE(result.started) << result.reason;
  const std::optional<Recording> recording = test::WaitForRecording(recordPath_);
  ASSERT_TRUE(recording);
  std::string folder = dir_.Path();
  folder.pop_back();  // the working directory is named without the last backslash
  EXPECT_EQ(recording->cwd, AsRecorded(folder));
  EXPECT_EQ(recording->Env("DARTLAUNCH_TEST_MARKER"), "a value; with %blanks%");
  EXPECT_EQ(recording->parentPid, static_cast<long>(GetCurrentProcessId()));
}

// As a resident launcher starts a program for the client that asked it: the
// context's folder and environment, not the caller's. The program itself is
// still found the system's way (here by its full path).
TEST_F(Win32RunCommandTest, AGivenContextReplacesTheCallersDirectoryAndEnvironment) {
  ScopedEnv marker("DARTLAUNCH_TEST_MARKER", "the caller's");
  TempDir clientDir;
  const std::string name = CodePage::Active().FromUtf8("\xE8\xA8\xAD\xE5\xAE\x9A");  // 設定
  const std::string folder = clientDir.File(name.find('?') == std::string::npos ? name : "client");
  std::filesystem::create_directory(std::filesystem::u8path(CodePage::Active().ToUtf8(folder)));
  ProcessContext context;
  context.workingDirectory = folder;
  // Unsorted and in mixed case: the block is sorted for the system.
  context.environment = std::vector<std::string>{"zeta=last", "CLIENT_ONLY=" + name, "Alpha=first",
                                                 std::string(test::kRecordVariable) + "=" + recordPath_};
  SystemProcessStarter starter(context);
  const StartResult result = starter.Start(Quoted(recorder_) + " one");
  ASSERT_TRUE(result.started) << result.reason;
  const std::optional<Recording> recording = test::WaitForRecording(recordPath_);
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->argv, (std::vector<std::string>{AsRecorded(recorder_), "one"}));
  EXPECT_EQ(recording->cwd, AsRecorded(folder));
  EXPECT_EQ(recording->Env("CLIENT_ONLY"), AsRecorded(name));
  EXPECT_EQ(recording->Env("Alpha"), "first");
  EXPECT_EQ(recording->Env("zeta"), "last");
  EXPECT_EQ(recording->Env("DARTLAUNCH_TEST_MARKER"), std::nullopt);

  // A working directory that is gone is the start's failure, with the
  // system's reason.
  context.workingDirectory = clientDir.File("gone");
  const StartResult gone = RunCommand(Quoted(recorder_), context);
  EXPECT_FALSE(gone.started);
  EXPECT_TRUE(gone.reason == SystemText(ERROR_DIRECTORY) || gone.reason == SystemText(ERROR_PATH_NOT_FOUND) ||
              gone.reason == SystemText(ERROR_FILE_NOT_FOUND))
      << gone.reason;
}

TEST(CurrentEnvironment, IsTheCallersOwnInTheActiveCodePage) {
  const std::string value = CodePage::Active().FromUtf8("snapshot \xE8\xA8\xAD\xE5\xAE\x9A");  // 設定
  ScopedEnv marker("DARTLAUNCH_TEST_MARKER", value);
  const std::vector<std::string> environment = CurrentEnvironment();
  EXPECT_NE(std::find(environment.begin(), environment.end(), "DARTLAUNCH_TEST_MARKER=" + value), environment.end());
}

// No handle of ours, even an inheritable one, reaches the program; and the
// handles of the new process and its thread are not kept.
TEST_F(Win32RunCommandTest, NoHandleIsInheritedAndNoneIsKept) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const std::string probePath = dir_.Write("probe", "x");
  HANDLE probe = CreateFileA(probePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  const auto value = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(probe));
  ScopedEnv probes(test::kProbeHandlesVariable, std::to_string(value));

  // The probe does see a handle that is inherited.
  {
    std::string line = Quoted(recorder_);
    std::wstring wide(line.begin(), line.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::optional<Recording> control = test::WaitForRecording(recordPath_);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->openHandles, std::vector<unsigned long>{value}) << "the probe sees no inherited handle";
    DeleteFileA(recordPath_.c_str());
  }

  DWORD handlesBefore = 0;
  DWORD handlesAfter = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesBefore));
  const Recording recording = RunRecorder(Quoted(recorder_));
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesAfter));
  CloseHandle(probe);
  EXPECT_EQ(recording.openHandles, std::vector<unsigned long>{});
  EXPECT_EQ(handlesAfter, handlesBefore);
}

TEST_F(Win32RunCommandTest, AMissingProgramIsReportedWithTheSystemsReason) {
  const StartResult result = RunCommand("dartlaunch-no-such-program.exe a b");
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.reason, SystemText(ERROR_FILE_NOT_FOUND));
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH) {
    // Wine's English text for this error is shorter than Windows'.
    EXPECT_EQ(result.reason, test::RunningUnderWine() ? "File not found."
                                                      : "The system cannot find the file specified.");
  }

  const StartResult inMissingFolder = RunCommand(Quoted(dir_.File("no folder\\x.exe")));
  EXPECT_FALSE(inMissingFolder.started);
  EXPECT_NE(inMissingFolder.reason, "");
}

TEST_F(Win32RunCommandTest, ABlankLineStartsNothing) {
  for (const char* line : {"", "   ", "\t"}) {
    const StartResult result = RunCommand(line);
    EXPECT_FALSE(result.started) << "[" << line << "]";
    EXPECT_EQ(result.reason, "empty command line");
  }
}

}  // namespace
}  // namespace dartlaunch::platform
