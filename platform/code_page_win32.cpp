// Code pages on Windows: MultiByteToWideChar and WideCharToMultiByte convert,
// CharUpperBuffW maps to upper case (the system's own rule for text, as its
// ANSI functions apply it), and the system's ANSI code page (GetACP) is the
// page of the user's files.
//
// Names are those the other systems use ("CP932", "ISO-8859-1",
// "WINDOWS-1252"), turned into code page numbers here. Besides UTF-8 and 932
// only single-byte pages are taken: the other double-byte pages (936, 949,
// 950) would be split into the wrong characters.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/code_page_system.h"

namespace dartlaunch::code_page_system {
namespace {

// The number after `prefix` in `name`, or 0 when `name` is not `prefix`
// followed by digits alone.
unsigned NumberAfter(const std::string& name, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  if (name.size() <= length || name.compare(0, length, prefix) != 0 || name.size() > length + 5) return 0;
  unsigned number = 0;
  for (std::size_t i = length; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
  }
  return number;
}

// The code page number of an upper-case name; 0 when there is none.
unsigned CodePageNumber(const std::string& name) {
  if (name == "CP932") return 932;
  struct Named {
    const char* name;
    unsigned number;
  };
  static const Named kNamed[] = {
      {"LATIN1", 28591},   {"ISO_8859-1", 28591}, {"US-ASCII", 20127}, {"ASCII", 20127},
      {"KOI8-R", 20866},   {"KOI8-U", 21866},     {"MACINTOSH", 10000},
  };
  for (const Named& named : kNamed) {
    if (name == named.name) return named.number;
  }
  for (const char* prefix : {"CP", "WINDOWS-", "IBM"}) {
    if (const unsigned number = NumberAfter(name, prefix)) return number;
  }
  for (const char* prefix : {"ISO-8859-", "ISO8859-", "ISO_8859-"}) {
    const unsigned part = NumberAfter(name, prefix);
    if (part >= 1 && part <= 16) return 28590 + part;
  }
  return 0;
}

void AppendUtf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

class WindowsConverter : public Converter {
 public:
  explicit WindowsConverter(unsigned codePage) : codePage_(codePage) {}

  char32_t Decode(const unsigned char* bytes, std::size_t n) const override {
    wchar_t wide[4];
    const int units = MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                          static_cast<int>(n), wide, 4);
    if (units == 1 && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) return wide[0];
    if (units == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF) {
      return 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) + (static_cast<char32_t>(wide[1]) - 0xDC00);
    }
    return kNoChar;
  }

  std::string FromUtf8(std::string_view utf8) const override {
    // To UTF-16 by our own strict decoder, so that each invalid byte becomes
    // one '?'; characters beyond the BMP exist in none of the pages taken
    // here, so each becomes one '?' as well (the system may make two of a pair).
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
      char32_t c;
      pos += DecodeUtf8(s + pos, utf8.size() - pos, &c);
      AppendUtf16(wide, c >= 0x10000 ? U'?' : c);
    }
    if (wide.empty()) return {};
    // No "best fit": a character the page lacks is '?', never a look-alike.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(codePage_, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         "?", &usedDefault);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
      WideCharToMultiByte(codePage_, flags, wide.data(), static_cast<int>(wide.size()), out.data(), size, "?",
                          &usedDefault);
    }
    return out;
  }

 private:
  unsigned codePage_;
};

}  // namespace

std::unique_ptr<Converter> OpenConverter(const std::string& name) {
  const unsigned number = CodePageNumber(name);
  if (number == 0 || !IsValidCodePage(number)) return nullptr;
  CPINFO info{};
  if (!GetCPInfo(number, &info)) return nullptr;
  if (number != 932 && info.MaxCharSize != 1) return nullptr;
  return std::make_unique<WindowsConverter>(number);
}

char32_t UpperCase(char32_t c) {
  std::wstring wide;
  AppendUtf16(wide, c);
  CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  if (wide.size() == 1) return wide[0];
  return 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) + (static_cast<char32_t>(wide[1]) - 0xDC00);
}

std::string SystemCodePageName() {
  const unsigned page = GetACP();
  if (page == 932) return "CP932";
  if (page == CP_UTF8) return "UTF-8";
  if (page == 20127) return "US-ASCII";
  return "CP" + std::to_string(page);
}

}  // namespace dartlaunch::code_page_system
