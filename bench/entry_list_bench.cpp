// EntryList: load time and memory, ValueOf and FindPrefix at 100, 100,000 and
// 1,000,000 lines.
//
// The lists are generated deterministically into a temporary directory:
// names of one to three mixed-case words (a fifth of them behind one of a few
// shared beginnings, one in twelve Japanese), mostly with a number, values
// that are paths, CR LF line ends. The *Cp932 benchmarks load a list of
// Japanese names in CP932 instead, where every name goes through FoldedChar.
// BM_ReadWholeFileOnly reads the same files without splitting or indexing:
// the part of a load's time that the file system and the machine set.
//
// BM_Load times EntryList::Load, which splits the lines; BM_PrepareLookups
// the index build that follows it (PrepareLookups, or the first lookup);
// BM_LoadAndPrepare both together, the whole work before a first lookup.
//
// Memory: rss_peak/file is the peak resident memory that one Load followed by
// PrepareLookups adds in a fresh process (this binary started again with
// --peak-load=FILE), from the kernel's VmHWM less VmRSS before the load,
// relative to the file's size. It counts the file buffer, the line table, the
// index and every temporary of its build, whether on the heap or mapped
// directly (large buffers are), and nothing that the allocator kept from
// earlier loads.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "launcher/entry_list.h"
#include "platform/files.h"

namespace {

using dartlaunch::CodePage;
using dartlaunch::EntryList;

const CodePage& Utf8() {
  static const CodePage codePage("UTF-8");
  return codePage;
}

const CodePage& Cp932() {
  static const CodePage codePage("CP932");
  return codePage;
}

// ---------------------------------------------------------------------------
// Generated lists

const char* const kWords[] = {
    "mail",    "browser", "editor",  "notes",   "terminal", "music",   "photo",   "video",
    "backup",  "budget",  "invoice", "letter",  "manual",   "meeting", "minutes", "design",
    "draft",   "final",   "archive", "client",  "server",   "config",  "script",  "tool",
    "report",  "summary", "plan",    "project", "schedule", "travel",  "recipe",  "garden",
    "library", "tax",     "bank",    "health",  "school",   "home",    "office",  "work",
    "game",    "chess",   "paint",   "calc",    "sheet",    "slides",  "viewer",  "player",
    "compass", "map",     "weather", "clock",   "timer",    "alarm",   "contact", "address",
    "diary",   "journal", "book",    "shelf",   "catalog",  "index",   "search",  "finder",
    "network", "proxy",   "vpn",     "remote",  "desktop",  "shell",   "python",  "java",
    "rust",    "build",   "deploy",  "test",    "debug",    "profile", "monitor", "logs",
    "alpha",   "beta",    "gamma",   "delta",   "omega",    "north",   "south",   "east",
    "west",    "red",     "green",   "blue",    "yellow",   "black",   "white",   "silver"};
const char* const kSharedBeginnings[] = {"Project", "Report", "Customer", "Doc", "Tmp"};
const char* const kJapanese[] = {"議事録", "見積書", "請求書", "日報",   "週報",   "設計書",
                                 "仕様",   "手順書", "写真",   "音楽",   "メモ",   "ツール",
                                 "エディタ", "ブラウザ", "メール", "バックアップ", "プロジェクト",
                                 "かな",   "予定表", "名簿"};

std::string Cased(const char* word, unsigned style) {
  std::string s = word;
  if (style == 1) {
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
  } else if (style == 2) {
    for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

struct GeneratedList {
  std::string path;
  std::size_t bytes = 0;
  std::vector<std::string> names;  // of every line, in the list's code page
};

std::string TempDirectory() {
  static const std::string directory = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/entry-list-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return directory;
}

struct TempCleanup {
  ~TempCleanup() {
    std::error_code ignored;
    std::filesystem::remove_all(TempDirectory(), ignored);
  }
};

// A latin list (UTF-8) or a Japanese one (CP932) of `lines` lines.
GeneratedList Generate(std::size_t lines, bool japanese) {
  static TempCleanup cleanup;
  std::mt19937 random(static_cast<std::mt19937::result_type>(lines * 2 + japanese));
  const CodePage& codePage = japanese ? Cp932() : Utf8();
  GeneratedList list;
  list.path = TempDirectory() + (japanese ? "cp932-" : "latin-") + std::to_string(lines) + ".dat";
  list.names.reserve(lines);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string name;
    if (japanese || random() % 12 == 0) {
      const std::size_t words = 1 + random() % 2;
      for (std::size_t w = 0; w < words; ++w) name += kJapanese[random() % std::size(kJapanese)];
      name = codePage.FromUtf8(name);
    } else {
      if (random() % 5 == 0) name = kSharedBeginnings[random() % std::size(kSharedBeginnings)];
      const std::size_t words = 1 + random() % 3;
      const char* const separators[] = {"", "_", " ", ""};
      for (std::size_t w = 0; w < words; ++w) {
        if (w > 0 || !name.empty()) name += separators[random() % 4];
        name += Cased(kWords[random() % std::size(kWords)], static_cast<unsigned>(random() % 3));
      }
    }
    if (random() % 4 != 0) name += std::to_string(random() % 10000);
    std::string value = "/home/user/";
    value += kWords[random() % std::size(kWords)];
    value += '/';
    value += kWords[random() % std::size(kWords)];
    value += '/';
    value += kWords[random() % std::size(kWords)];
    value += '_' + std::to_string(random() % 100000) + (random() % 2 ? ".txt" : ".pdf");
    text += name;
    text += '=';
    text += value;
    text += "\r\n";
    list.names.push_back(std::move(name));
  }
  std::ofstream out(list.path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) std::abort();
  list.bytes = text.size();
  return list;
}

const GeneratedList& ListOf(std::size_t lines, bool japanese) {
  static std::map<std::pair<std::size_t, bool>, std::unique_ptr<GeneratedList>> lists;
  auto& slot = lists[{lines, japanese}];
  if (!slot) slot = std::make_unique<GeneratedList>(Generate(lines, japanese));
  return *slot;
}

const EntryList& LoadedList(std::size_t lines, bool japanese) {
  static std::map<std::pair<std::size_t, bool>, std::unique_ptr<EntryList>> loaded;
  auto& slot = loaded[{lines, japanese}];
  if (!slot) {
    slot = std::make_unique<EntryList>(
        EntryList::Load(ListOf(lines, japanese).path, japanese ? Cp932() : Utf8()));
  }
  return *slot;
}

// ---------------------------------------------------------------------------
// Peak memory

// A /proc/self/status field in kB.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

// In the fresh process: load once, build the index, and print the peak
// resident bytes that added.
// The code page is made and its tables built first: they belong to the
// process, not to the list.
int PeakLoadMain(const std::string& path, bool japanese) {
  const CodePage& codePage = japanese ? Cp932() : Utf8();
  std::size_t length = 0;
  benchmark::DoNotOptimize(codePage.FoldedChar("\x82\xA0", 0, &length));
  std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to VmRSS
  const long before = StatusKb("VmRSS:");
  const EntryList list = EntryList::Load(path, codePage);
  list.PrepareLookups();
  benchmark::DoNotOptimize(list.Count());
  const long peak = StatusKb("VmHWM:");
  std::printf("%ld\n", (peak - before) * 1024);
  return 0;
}

double RssPeakBytes(const std::string& path, bool japanese) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    const std::string arg = std::string(japanese ? "--peak-load-cp932=" : "--peak-load=") + path;
    ::execl("/proc/self/exe", "entry_list_bench", arg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  char buffer[64] = {};
  const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer - 1);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atof(buffer);
}

// ---------------------------------------------------------------------------
// Benchmarks

enum class Work { kLoad, kPrepare, kLoadAndPrepare };

void LoadBenchmark(benchmark::State& state, bool japanese, Work work) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  const GeneratedList& list = ListOf(lines, japanese);
  const CodePage& codePage = japanese ? Cp932() : Utf8();
  for (auto _ : state) {
    if (work == Work::kPrepare) state.PauseTiming();
    auto loaded = std::make_unique<EntryList>(EntryList::Load(list.path, codePage));
    if (work == Work::kPrepare) state.ResumeTiming();
    if (work != Work::kLoad) loaded->PrepareLookups();
    benchmark::DoNotOptimize(loaded->Count());
    state.PauseTiming();  // releasing the list is not part of loading it
    loaded.reset();
    state.ResumeTiming();
  }
  const double bytes = static_cast<double>(list.bytes);
  state.counters["file_MB"] = bytes / 1e6;
  if (work != Work::kPrepare) state.counters["rss_peak/file"] = RssPeakBytes(list.path, japanese) / bytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.bytes));
}

// The part of a load that is the file system's and the machine's: the same
// file read by platform::ReadWholeFileToBuffer alone, the buffer then released.
void BM_ReadWholeFileOnly(benchmark::State& state) {
  const GeneratedList& list = ListOf(static_cast<std::size_t>(state.range(0)), false);
  for (auto _ : state) {
    auto content = std::make_unique<std::optional<dartlaunch::platform::LargeBuffer>>(
        dartlaunch::platform::ReadWholeFileToBuffer(list.path));
    benchmark::DoNotOptimize(content->value().size());
    state.PauseTiming();
    content.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.bytes));
}

void BM_Load(benchmark::State& state) { LoadBenchmark(state, false, Work::kLoad); }
void BM_LoadCp932(benchmark::State& state) { LoadBenchmark(state, true, Work::kLoad); }
void BM_PrepareLookups(benchmark::State& state) { LoadBenchmark(state, false, Work::kPrepare); }
void BM_PrepareLookupsCp932(benchmark::State& state) { LoadBenchmark(state, true, Work::kPrepare); }
void BM_LoadAndPrepare(benchmark::State& state) { LoadBenchmark(state, false, Work::kLoadAndPrepare); }
void BM_LoadAndPrepareCp932(benchmark::State& state) {
  LoadBenchmark(state, true, Work::kLoadAndPrepare);
}

// Runs `query` over a ring of 1024 prepared arguments; `expectHit` tells
// whether each must find something.
template <class MakeQuery, class RunQuery>
void QueryBenchmark(benchmark::State& state, bool japanese, MakeQuery makeQuery, RunQuery runQuery,
                    bool expectHit) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  const GeneratedList& generated = ListOf(lines, japanese);
  const EntryList& list = LoadedList(lines, japanese);
  std::mt19937 random(7);
  std::vector<std::string> queries;
  for (int i = 0; i < 1024; ++i) queries.push_back(makeQuery(generated, random));
  for (const std::string& q : queries) {
    if (runQuery(list, q) != expectHit) {
      state.SkipWithError(("unexpected result for query " + q).c_str());
      return;
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(runQuery(list, queries[i]));
    i = (i + 1) & 1023;
  }
}

std::string UpperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

const std::string& SomeName(const GeneratedList& list, std::mt19937& random) {
  return list.names[random() % list.names.size()];
}

// The first `chars` characters of a name.
std::string Head(const std::string& name, std::size_t chars, const CodePage& codePage) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < chars && end < name.size(); ++i) end += codePage.CharLength(name, end);
  return name.substr(0, end);
}

bool HasValue(const EntryList& list, const std::string& q) { return !list.ValueOf(q).empty(); }
bool HasPrefix(const EntryList& list, const std::string& q) {
  return list.FindPrefix(q) != EntryList::npos;
}

void BM_ValueOfHit(benchmark::State& state) {
  QueryBenchmark(
      state, false,
      [](const GeneratedList& l, std::mt19937& r) { return UpperAscii(SomeName(l, r)); }, HasValue,
      true);
}

void BM_ValueOfMiss(benchmark::State& state) {
  // A whole name and one more character: the search goes as deep as a hit.
  QueryBenchmark(
      state, false, [](const GeneratedList& l, std::mt19937& r) { return SomeName(l, r) + "~"; },
      HasValue, false);
}

void BM_FindPrefix1Char(benchmark::State& state) {
  // One letter: a twentieth of the list or more in one run.
  QueryBenchmark(
      state, false,
      [](const GeneratedList& l, std::mt19937& r) { return Head(SomeName(l, r), 1, Utf8()); },
      HasPrefix, true);
}

void BM_FindPrefix3Chars(benchmark::State& state) {
  QueryBenchmark(
      state, false,
      [](const GeneratedList& l, std::mt19937& r) { return Head(SomeName(l, r), 3, Utf8()); },
      HasPrefix, true);
}

void BM_FindPrefixFullName(benchmark::State& state) {
  QueryBenchmark(
      state, false,
      [](const GeneratedList& l, std::mt19937& r) { return UpperAscii(SomeName(l, r)); }, HasPrefix,
      true);
}

void BM_FindPrefixMiss(benchmark::State& state) {
  QueryBenchmark(
      state, false,
      [](const GeneratedList& l, std::mt19937& r) { return Head(SomeName(l, r), 3, Utf8()) + "~"; },
      HasPrefix, false);
}

void BM_FindPrefix1CharCp932(benchmark::State& state) {
  QueryBenchmark(
      state, true,
      [](const GeneratedList& l, std::mt19937& r) { return Head(SomeName(l, r), 1, Cp932()); },
      HasPrefix, true);
}

void BM_ValueOfHitCp932(benchmark::State& state) {
  QueryBenchmark(
      state, true, [](const GeneratedList& l, std::mt19937& r) { return SomeName(l, r); },
      HasValue, true);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(100000)->Arg(1000000); }

BENCHMARK(BM_ReadWholeFileOnly)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCp932)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareLookups)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareLookupsCp932)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndPrepare)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndPrepareCp932)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueOfHit)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueOfMiss)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPrefix1Char)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPrefix3Chars)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPrefixFullName)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPrefixMiss)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueOfHitCp932)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPrefix1CharCp932)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    const std::string arg = argv[1];
    for (const bool japanese : {false, true}) {
      const std::string flag = japanese ? "--peak-load-cp932=" : "--peak-load=";
      if (arg.compare(0, flag.size(), flag) == 0) return PeakLoadMain(arg.substr(flag.size()), japanese);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
