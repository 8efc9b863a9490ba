// Code pages over glibc's iconv and its wide-character case tables.
//
// Three kinds of code page share one interface:
//  - UTF-8, decoded here arithmetically (strict: no overlong forms, no
//    surrogates, nothing above U+10FFFF);
//  - CP932, a lead byte 0x81-0x9F or 0xE0-0xFC followed by a trail byte
//    0x40-0x7E or 0x80-0xFC, all other bytes standing alone;
//  - any other iconv name, one byte per character.
// For CP932 and the single-byte pages the Unicode value of every character is
// asked of iconv once and kept in tables (the 256 single bytes when the page is
// made, the 11,280 lead/trail pairs on first use), so that case folding and
// conversion to UTF-8 are table look-ups. Upper-case mapping uses towupper_l
// with a "C.UTF-8" locale object, which glibc has built in, so it does not
// depend on the process locale nor on any generated locale.
#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace dartlaunch {
namespace {

// FoldedChar of an invalid byte b is kInvalidBase + b.
constexpr char32_t kInvalidBase = 0x110000;
// FoldedChar of a well-formed CP932 pair that iconv maps to no character is
// kUnmappedBase + (lead << 8 | trail): such a pair equals only itself.
constexpr char32_t kUnmappedBase = 0x120000;
// Unicode value of a byte or pair that has none; converts to U+FFFD.
constexpr char32_t kNoChar = 0xFFFFFFFF;

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

const iconv_t kBadIconv = reinterpret_cast<iconv_t>(-1);

enum class Kind { kUtf8, kCp932, kSingleByte };

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Every spelling of Shift-JIS that a locale or a user may give; all of them
// are read as Windows writes it (0x5C is the backslash, NEC and IBM extensions
// included), which is glibc's CP932.
bool IsCp932Name(const std::string& upper) {
  static const char* const kNames[] = {
      "CP932",     "MS932",       "WINDOWS-31J", "WINDOWS-932",  "SHIFT_JIS",    "SHIFT-JIS",
      "SHIFTJIS",  "SJIS",        "MS_KANJI",    "MS-KANJI",     "CSSHIFTJIS",   "CSWINDOWS31J",
      "SJIS-WIN",  "SJIS-OPEN"};
  for (const char* name : kNames) {
    if (upper == name) return true;
  }
  return false;
}

bool IsUtf8Name(const std::string& upper) { return upper == "UTF-8" || upper == "UTF8"; }

// The plain C locale's character set: it names no real choice of the user, and
// every ASCII text is UTF-8 as well.
bool IsAsciiName(const std::string& upper) {
  return upper == "ANSI_X3.4-1968" || upper == "ASCII" || upper == "US-ASCII" ||
         upper == "646" || upper == "ISO646-US";
}

// The locale object that case mapping uses. glibc (2.35 and later) has
// "C.UTF-8" built in; older systems may only have generated UTF-8 locales.
// Null when none exists: then only ASCII letters are mapped.
locale_t CaseLocale() {
  static const locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
      locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
      if (l != static_cast<locale_t>(nullptr)) return l;  // kept for the life of the process
    }
    return static_cast<locale_t>(nullptr);
  }();
  return locale;
}

char32_t AsciiUpperChar(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<char32_t>(b - ('a' - 'A')) : static_cast<char32_t>(b);
}

char32_t UpperOf(char32_t c, locale_t caseLocale) {
  if (c < 0x80) return AsciiUpperChar(static_cast<unsigned char>(c));
  if (caseLocale == static_cast<locale_t>(nullptr)) return c;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), caseLocale));
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the UTF-8 character at s[0] (n >= 1 bytes available). Returns its
// length and stores its code point; an invalid or truncated sequence yields
// length 1 and kInvalidBase + s[0].
std::size_t DecodeUtf8(const unsigned char* s, std::size_t n, char32_t* cp) {
  const unsigned char b0 = s[0];
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (n >= 2 && IsContinuation(s[1])) {
      *cp = static_cast<char32_t>(((b0 & 0x1Fu) << 6) | (s[1] & 0x3Fu));
      return 2;
    }
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (n >= 3) {
      const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
      const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
      if (s[1] >= lo && s[1] <= hi && IsContinuation(s[2])) {
        *cp = static_cast<char32_t>(((b0 & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu));
        return 3;
      }
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (n >= 4) {
      const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;  // no overlong forms
      const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
      if (s[1] >= lo && s[1] <= hi && IsContinuation(s[2]) && IsContinuation(s[3])) {
        *cp = static_cast<char32_t>(((b0 & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) |
                                    ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu));
        return 4;
      }
    }
  }
  *cp = kInvalidBase + b0;
  return 1;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsCp932Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
// Lead bytes 0x81-0x9F are rows 0-30, 0xE0-0xFC rows 31-59; a row has 256 cells
// indexed by the trail byte.
constexpr std::size_t kCp932Rows = 60;
constexpr std::size_t Cp932Cell(unsigned char lead, unsigned char trail) {
  return (lead <= 0x9F ? std::size_t{lead} - 0x81 : std::size_t{lead} - 0xE0 + 31) * 256 + trail;
}

// The one character that iconv makes of `bytes` alone, or kNoChar when it
// makes none, more than one, or rejects them. `toUtf32` converts the code page
// to UTF-32LE.
char32_t DecodeWithIconv(iconv_t toUtf32, const unsigned char* bytes, std::size_t n) {
  iconv(toUtf32, nullptr, nullptr, nullptr, nullptr);
  char in[4];
  for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<char>(bytes[i]);
  char out[16];
  char* inPtr = in;
  std::size_t inLeft = n;
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  if (iconv(toUtf32, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
    return kNoChar;
  }
  if (iconv(toUtf32, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return kNoChar;
  if (outPtr - out != 4) return kNoChar;
  const auto* u = reinterpret_cast<const unsigned char*>(out);
  const char32_t c = static_cast<char32_t>(u[0]) | static_cast<char32_t>(u[1]) << 8 |
                     static_cast<char32_t>(u[2]) << 16 | static_cast<char32_t>(u[3]) << 24;
  return c < kInvalidBase ? c : kNoChar;
}

struct Cp932PairTable {
  char32_t unicode[kCp932Rows * 256];  // kNoChar when unmapped
  char32_t folded[kCp932Rows * 256];
};

std::string LocaleCodeset() {
  locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (user != static_cast<locale_t>(nullptr)) {
    std::string codeset = nl_langinfo_l(CODESET, user);
    freelocale(user);
    return codeset;
  }
  // The locale the environment names is not installed: its name still says
  // which character set the user's files are in ("ja_JP.SJIS@euro" -> "SJIS").
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    const std::size_t at = name.find('@', dot);
    return std::string(name.substr(dot + 1, at == std::string_view::npos ? std::string_view::npos : at - dot - 1));
  }
  return {};
}

CodePage DetermineActive() {
  if (const char* chosen = std::getenv("DARTLAUNCH_CODEPAGE"); chosen != nullptr && *chosen != '\0') {
    try {
      return CodePage(chosen);
    } catch (const std::invalid_argument&) {
      // An unknown name is ignored, as if the variable were not set.
    }
  }
  const std::string codeset = LocaleCodeset();
  if (!codeset.empty() && !IsAsciiName(AsciiUpper(codeset))) {
    try {
      return CodePage(codeset);
    } catch (const std::invalid_argument&) {
    }
  }
  return CodePage("UTF-8");
}

}  // namespace

struct CodePage::Impl {
  std::string name;
  Kind kind = Kind::kUtf8;
  locale_t caseLocale = static_cast<locale_t>(nullptr);

  // CP932 and single-byte pages: the Unicode value (kNoChar for none) and the
  // folded value of each byte standing alone.
  char32_t singleUnicode[256] = {};
  char32_t singleFolded[256] = {};

  // CP932 only: filled on first use of a double-byte character.
  std::atomic<const Cp932PairTable*> pairs{nullptr};
  std::unique_ptr<Cp932PairTable> pairStorage;

  // iconv handles (not used for UTF-8), each used under `iconvMutex`.
  std::mutex iconvMutex;
  iconv_t toUtf32 = kBadIconv;
  iconv_t fromUtf8 = kBadIconv;

  ~Impl() {
    if (toUtf32 != kBadIconv) iconv_close(toUtf32);
    if (fromUtf8 != kBadIconv) iconv_close(fromUtf8);
  }

  void BuildSingleBytes() {
    std::lock_guard<std::mutex> lock(iconvMutex);
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      const char32_t c = (kind == Kind::kCp932 && IsCp932Lead(byte)) ? kNoChar : DecodeWithIconv(toUtf32, &byte, 1);
      singleUnicode[b] = c;
      singleFolded[b] = c == kNoChar ? kInvalidBase + b : UpperOf(c, caseLocale);
    }
  }

  const Cp932PairTable& Pairs() {
    const Cp932PairTable* table = pairs.load(std::memory_order_acquire);
    if (table != nullptr) return *table;
    std::lock_guard<std::mutex> lock(iconvMutex);
    table = pairs.load(std::memory_order_relaxed);
    if (table != nullptr) return *table;
    auto built = std::make_unique<Cp932PairTable>();
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932Lead(static_cast<unsigned char>(lead))) continue;
      for (unsigned trail = 0; trail < 256; ++trail) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        const std::size_t cell = Cp932Cell(bytes[0], bytes[1]);
        const char32_t c = IsCp932Trail(bytes[1]) ? DecodeWithIconv(toUtf32, bytes, 2) : kNoChar;
        built->unicode[cell] = c;
        built->folded[cell] = c == kNoChar ? kUnmappedBase + (lead << 8 | trail) : UpperOf(c, caseLocale);
      }
    }
    pairStorage = std::move(built);
    pairs.store(pairStorage.get(), std::memory_order_release);
    return *pairStorage;
  }

  bool IsCp932Pair(std::string_view text, std::size_t pos) const {
    return IsCp932Lead(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
           IsCp932Trail(static_cast<unsigned char>(text[pos + 1]));
  }
};

CodePage::CodePage(std::string_view name) : impl_(std::make_unique<Impl>()) {
  const std::string upper = AsciiUpper(name);
  Impl& impl = *impl_;
  impl.caseLocale = CaseLocale();
  if (IsUtf8Name(upper)) {
    impl.name = "UTF-8";
    impl.kind = Kind::kUtf8;
    return;
  }
  if (IsCp932Name(upper)) {
    impl.name = "CP932";
    impl.kind = Kind::kCp932;
  } else {
    impl.name = upper;
    impl.kind = Kind::kSingleByte;
  }
  impl.toUtf32 = iconv_open("UTF-32LE", impl.name.c_str());
  impl.fromUtf8 = iconv_open(impl.name.c_str(), "UTF-8");
  if (impl.toUtf32 == kBadIconv || impl.fromUtf8 == kBadIconv) {
    throw std::invalid_argument("unknown code page \"" + std::string(name) + "\"");
  }
  impl.BuildSingleBytes();
}

CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

const CodePage& CodePage::Active() {
  static const CodePage active = DetermineActive();
  return active;
}

const std::string& CodePage::Name() const { return impl_->name; }
bool CodePage::IsUtf8() const { return impl_->kind == Kind::kUtf8; }
bool CodePage::IsDoubleByte() const { return impl_->kind == Kind::kCp932; }

std::size_t CodePage::CharLength(std::string_view text, std::size_t pos) const {
  switch (impl_->kind) {
    case Kind::kUtf8: {
      const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
      if (*s < 0x80) return 1;
      char32_t cp;
      return DecodeUtf8(s, text.size() - pos, &cp);
    }
    case Kind::kCp932:
      return impl_->IsCp932Pair(text, pos) ? 2 : 1;
    case Kind::kSingleByte:
      break;
  }
  return 1;
}

char32_t CodePage::FoldedChar(std::string_view text, std::size_t pos, std::size_t* length) const {
  const Impl& impl = *impl_;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  switch (impl.kind) {
    case Kind::kUtf8: {
      if (*s < 0x80) {
        *length = 1;
        return AsciiUpperChar(*s);
      }
      char32_t cp;
      *length = DecodeUtf8(s, text.size() - pos, &cp);
      return cp >= kInvalidBase ? cp : UpperOf(cp, impl.caseLocale);
    }
    case Kind::kCp932:
      if (*s < 0x80) {
        *length = 1;
        return AsciiUpperChar(*s);
      }
      if (impl.IsCp932Pair(text, pos)) {
        *length = 2;
        return impl_->Pairs().folded[Cp932Cell(s[0], s[1])];
      }
      break;
    case Kind::kSingleByte:
      break;
  }
  *length = 1;
  return impl.singleFolded[*s];
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  Impl& impl = *impl_;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t pos = 0;
  const Cp932PairTable* pairs = nullptr;
  while (pos < n) {
    const unsigned char b = s[pos];
    if (b < 0x80 && impl.kind != Kind::kSingleByte) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    char32_t c;
    std::size_t length = 1;
    if (impl.kind == Kind::kUtf8) {
      length = DecodeUtf8(s + pos, n - pos, &c);
      if (c >= kInvalidBase) c = kNoChar;
    } else if (impl.kind == Kind::kCp932 && impl.IsCp932Pair(bytes, pos)) {
      if (pairs == nullptr) pairs = &impl.Pairs();
      c = pairs->unicode[Cp932Cell(b, s[pos + 1])];
      length = 2;
    } else {
      c = impl.singleUnicode[b];
    }
    if (c == kNoChar) {
      out += kReplacementUtf8;
    } else {
      AppendUtf8(out, c);
    }
    pos += length;
  }
  return out;
}

std::string CodePage::FromUtf8(std::string_view utf8) const {
  Impl& impl = *impl_;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::string out;
  if (impl.kind == Kind::kUtf8) {
    out.reserve(n);
    for (std::size_t pos = 0; pos < n;) {
      char32_t cp;
      const std::size_t length = DecodeUtf8(s + pos, n - pos, &cp);
      if (cp >= kInvalidBase) {
        out += '?';
      } else {
        out.append(utf8.substr(pos, length));
      }
      pos += length;
    }
    return out;
  }

  std::lock_guard<std::mutex> lock(impl.iconvMutex);
  iconv(impl.fromUtf8, nullptr, nullptr, nullptr, nullptr);
  out.resize(n + 16);
  std::size_t written = 0;
  std::size_t pos = 0;
  // Converts as much as iconv takes; at a character it rejects (invalid UTF-8
  // or not representable here) writes '?' and steps over that character.
  while (pos < n) {
    char* inPtr = const_cast<char*>(utf8.data()) + pos;
    std::size_t inLeft = n - pos;
    char* outPtr = out.data() + written;
    std::size_t outLeft = out.size() - written;
    const std::size_t result = iconv(impl.fromUtf8, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    pos = n - inLeft;
    written = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (out.size() - written < 1) out.resize(out.size() * 2);
    out[written++] = '?';
    char32_t cp;
    pos += DecodeUtf8(s + pos, n - pos, &cp);
  }
  for (;;) {  // the closing bytes of a page that keeps a shift state
    char* outPtr = out.data() + written;
    std::size_t outLeft = out.size() - written;
    const std::size_t result = iconv(impl.fromUtf8, nullptr, nullptr, &outPtr, &outLeft);
    written = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1) || errno != E2BIG) break;
    out.resize(out.size() * 2);
  }
  out.resize(written);
  return out;
}

}  // namespace dartlaunch
