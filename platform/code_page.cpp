// Code pages: which bytes make a character, its upper-case form and its
// Unicode value, the same on every system; the system (code_page_system.h)
// supplies the Unicode values, the upper-case mapping and the conversion from
// UTF-8.
//
// Three kinds of code page share one interface:
//  - UTF-8, decoded here arithmetically (strict: no overlong forms, no
//    surrogates, nothing above U+10FFFF);
//  - CP932, a lead byte 0x81-0x9F or 0xE0-0xFC followed by a trail byte
//    0x40-0x7E or 0x80-0xFC; of the other bytes, ASCII and the half-width
//    kana 0xA1-0xDF are characters, 0x80, 0xA0 and 0xFD-0xFF are not (some
//    systems map them to control or private-use characters, others reject
//    them: here they are invalid everywhere);
//  - any other page the system knows, one byte per character.
// For CP932 and the single-byte pages the Unicode value of every character is
// asked of the system once and kept in tables (the 256 single bytes when the
// page is made, the 11,280 lead/trail pairs on first use), so that case
// folding and conversion to UTF-8 are table look-ups.
#include "platform/code_page.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/code_page_system.h"

namespace dartlaunch {

namespace code_page_system {

namespace {
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
}  // namespace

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
  *cp = char32_t{0x110000} + b0;
  return 1;
}

}  // namespace code_page_system

namespace {

using code_page_system::DecodeUtf8;
using code_page_system::kNoChar;

// FoldedChar of an invalid byte b is kInvalidBase + b.
constexpr char32_t kInvalidBase = 0x110000;
// FoldedChar of a well-formed CP932 pair that the system maps to no character
// is kUnmappedBase + (lead << 8 | trail): such a pair equals only itself.
constexpr char32_t kUnmappedBase = 0x120000;

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

enum class Kind { kUtf8, kCp932, kSingleByte };

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Every spelling of Shift-JIS that a locale or a user may give; all of them
// are read as Windows writes it: code page 932, 0x5C the backslash, NEC and
// IBM extensions included.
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

bool IsUtf8Name(const std::string& upper) {
  return upper == "UTF-8" || upper == "UTF8" || upper == "CP65001";
}

// The plain C locale's character set: it names no real choice of the user, and
// every ASCII text is UTF-8 as well.
bool IsAsciiName(const std::string& upper) {
  return upper == "ANSI_X3.4-1968" || upper == "ASCII" || upper == "US-ASCII" ||
         upper == "646" || upper == "ISO646-US";
}

char32_t AsciiUpperChar(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<char32_t>(b - ('a' - 'A')) : static_cast<char32_t>(b);
}

char32_t UpperOf(char32_t c) {
  if (c < 0x80) return AsciiUpperChar(static_cast<unsigned char>(c));
  return code_page_system::UpperCase(c);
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
// Single bytes of CP932 that are characters: ASCII and the half-width kana.
constexpr bool IsCp932Single(unsigned char b) { return b < 0x80 || (b >= 0xA1 && b <= 0xDF); }
constexpr std::size_t Cp932Cell(unsigned char lead, unsigned char trail) {
  return (lead <= 0x9F ? std::size_t{lead} - 0x81 : std::size_t{lead} - 0xE0 + 31) * 256 + trail;
}

struct Cp932PairTable {
  char32_t unicode[kCp932Rows * 256];  // kNoChar when unmapped
  char32_t folded[kCp932Rows * 256];
};

CodePage DetermineActive() {
  if (const char* chosen = std::getenv("DARTLAUNCH_CODEPAGE"); chosen != nullptr && *chosen != '\0') {
    try {
      return CodePage(chosen);
    } catch (const std::invalid_argument&) {
      // An unknown name is ignored, as if the variable were not set.
    }
  }
  const std::string system = code_page_system::SystemCodePageName();
  if (!system.empty() && !IsAsciiName(AsciiUpper(system))) {
    try {
      return CodePage(system);
    } catch (const std::invalid_argument&) {
    }
  }
  return CodePage("UTF-8");
}

}  // namespace

struct CodePage::Impl {
  std::string name;
  Kind kind = Kind::kUtf8;

  // CP932 and single-byte pages: the Unicode value (kNoChar for none) and the
  // folded value of each byte standing alone.
  char32_t singleUnicode[256] = {};
  char32_t singleFolded[256] = {};

  // CP932 only: filled on first use of a double-byte character, under `pairMutex`.
  std::atomic<const Cp932PairTable*> pairs{nullptr};
  std::unique_ptr<Cp932PairTable> pairStorage;
  std::mutex pairMutex;

  // Not used for UTF-8.
  std::unique_ptr<code_page_system::Converter> converter;

  void BuildSingleBytes() {
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      const bool character = kind != Kind::kCp932 || IsCp932Single(byte);
      const char32_t c = character ? converter->Decode(&byte, 1) : kNoChar;
      singleUnicode[b] = c;
      singleFolded[b] = c == kNoChar ? kInvalidBase + b : UpperOf(c);
    }
  }

  const Cp932PairTable& Pairs() {
    const Cp932PairTable* table = pairs.load(std::memory_order_acquire);
    if (table != nullptr) return *table;
    std::lock_guard<std::mutex> lock(pairMutex);
    table = pairs.load(std::memory_order_relaxed);
    if (table != nullptr) return *table;
    auto built = std::make_unique<Cp932PairTable>();
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932Lead(static_cast<unsigned char>(lead))) continue;
      for (unsigned trail = 0; trail < 256; ++trail) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        const std::size_t cell = Cp932Cell(bytes[0], bytes[1]);
        const char32_t c = IsCp932Trail(bytes[1]) ? converter->Decode(bytes, 2) : kNoChar;
        built->unicode[cell] = c;
        built->folded[cell] = c == kNoChar ? kUnmappedBase + (lead << 8 | trail) : UpperOf(c);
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
  impl.converter = code_page_system::OpenConverter(impl.name);
  if (impl.converter == nullptr) {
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
      return cp >= kInvalidBase ? cp : UpperOf(cp);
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
  const Impl& impl = *impl_;
  if (impl.kind != Kind::kUtf8) return impl.converter->FromUtf8(utf8);
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::string out;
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

}  // namespace dartlaunch
