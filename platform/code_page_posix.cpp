// Code pages on POSIX systems: glibc's iconv converts, its wide-character
// tables map to upper case (through a "C.UTF-8" locale object, which glibc has
// built in, so that nothing depends on the process locale nor on any
// generated locale), and the user's locale (LC_CTYPE) chooses the page.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/code_page_system.h"

namespace dartlaunch::code_page_system {
namespace {

const iconv_t kBadIconv = reinterpret_cast<iconv_t>(-1);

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

// Two iconv handles, each used under the mutex (an iconv handle keeps state).
class IconvConverter : public Converter {
 public:
  explicit IconvConverter(const std::string& name)
      : toUtf32_(iconv_open("UTF-32LE", name.c_str())), fromUtf8_(iconv_open(name.c_str(), "UTF-8")) {}
  ~IconvConverter() override {
    if (toUtf32_ != kBadIconv) iconv_close(toUtf32_);
    if (fromUtf8_ != kBadIconv) iconv_close(fromUtf8_);
  }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  bool ok() const { return toUtf32_ != kBadIconv && fromUtf8_ != kBadIconv; }

  char32_t Decode(const unsigned char* bytes, std::size_t n) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    iconv(toUtf32_, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<char>(bytes[i]);
    char out[16];
    char* inPtr = in;
    std::size_t inLeft = n;
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (iconv(toUtf32_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
      return kNoChar;
    }
    if (iconv(toUtf32_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return kNoChar;
    if (outPtr - out != 4) return kNoChar;
    const auto* u = reinterpret_cast<const unsigned char*>(out);
    const char32_t c = static_cast<char32_t>(u[0]) | static_cast<char32_t>(u[1]) << 8 |
                       static_cast<char32_t>(u[2]) << 16 | static_cast<char32_t>(u[3]) << 24;
    return c < 0x110000 ? c : kNoChar;
  }

  std::string FromUtf8(std::string_view utf8) const override {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::string out;
    std::lock_guard<std::mutex> lock(mutex_);
    iconv(fromUtf8_, nullptr, nullptr, nullptr, nullptr);
    out.resize(n + 16);
    std::size_t written = 0;
    std::size_t pos = 0;
    // Converts as much as iconv takes; at a character it rejects (invalid
    // UTF-8 or not representable here) writes '?' and steps over that character.
    while (pos < n) {
      char* inPtr = const_cast<char*>(utf8.data()) + pos;
      std::size_t inLeft = n - pos;
      char* outPtr = out.data() + written;
      std::size_t outLeft = out.size() - written;
      const std::size_t result = iconv(fromUtf8_, &inPtr, &inLeft, &outPtr, &outLeft);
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
      const std::size_t result = iconv(fromUtf8_, nullptr, nullptr, &outPtr, &outLeft);
      written = out.size() - outLeft;
      if (result != static_cast<std::size_t>(-1) || errno != E2BIG) break;
      out.resize(out.size() * 2);
    }
    out.resize(written);
    return out;
  }

 private:
  iconv_t toUtf32_;
  iconv_t fromUtf8_;
  mutable std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Converter> OpenConverter(const std::string& name) {
  auto converter = std::make_unique<IconvConverter>(name);
  if (!converter->ok()) return nullptr;
  return converter;
}

char32_t UpperCase(char32_t c) {
  const locale_t caseLocale = CaseLocale();
  if (caseLocale == static_cast<locale_t>(nullptr)) return c;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), caseLocale));
}

std::string SystemCodePageName() {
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

}  // namespace dartlaunch::code_page_system
