#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>

#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "rtl/Utf8.h"

namespace corvale {
namespace {

// Owns one iconv conversion descriptor.
class Iconv final {
 public:
  Iconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (Ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Bytes of the character at the start of `s`; 1 for a byte that starts none,
// so that a bad byte is passed over alone.
std::size_t Utf8CharLength(std::string_view s) {
  return std::max<std::size_t>(1, Utf8SequenceLength(s));
}

// Width in bytes of one code unit of `codePage`: what is skipped at a unit
// that does not decode, so UTF-16 and UTF-32 input stays aligned.
std::size_t UnitWidth(const std::string& codePage) {
  std::string cp = UpperAscii(codePage);
  if (cp.rfind("UTF-16", 0) == 0 || cp.rfind("UCS-2", 0) == 0 || cp.rfind("UTF16", 0) == 0)
    return 2;
  if (cp.rfind("UTF-32", 0) == 0 || cp.rfind("UCS-4", 0) == 0 || cp.rfind("UTF32", 0) == 0)
    return 4;
  return 1;
}

// Runs all of `in` through `cd`. At an input sequence that does not convert
// (invalid, or missing from the target) `question` (a "?" in the target's
// encoding) is written and `skip(rest)` bytes are passed over; an incomplete
// sequence at the end becomes one "?".
template <typename Skip>
std::string Convert(iconv_t cd, std::string_view in, Skip skip, std::string_view question = "?") {
  std::string out(in.size() + in.size() / 2 + 16, '\0');
  std::size_t used = 0;
  char* inp = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  bool flushing = false;
  for (;;) {
    char* outp = out.data() + used;
    std::size_t outLeft = out.size() - used;
    // Once all input is consumed, a null input writes any closing shift sequence.
    std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &outp, &outLeft)
                              : iconv(cd, &inp, &inLeft, &outp, &outLeft);
    int err = errno;
    used = static_cast<std::size_t>(outp - out.data());
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = inLeft == 0;
      continue;
    }
    if (err == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (flushing) break;  // nothing left that could be substituted
    if (used + question.size() > out.size()) out.resize(out.size() * 2 + question.size());
    out.replace(used, question.size(), question);
    used += question.size();
    if (err == EILSEQ) {
      std::size_t n = std::min(inLeft, skip(std::string_view(inp, inLeft)));
      inp += n;
      inLeft -= n;
    } else {
      inLeft = 0;  // EINVAL: the input ends inside a sequence
    }
    flushing = inLeft == 0;
  }
  out.resize(used);
  return out;
}

}  // namespace

std::string LocaleCodePage() { return nl_langinfo(CODESET); }

std::string FromUtf8(std::string_view utf8, const std::string& codePage) {
  Iconv cd(codePage, "UTF-8");
  if (!cd.Ok()) {
    // A code page iconv does not know: keep what every code page shares.
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
      std::size_t n = Utf8CharLength(utf8.substr(i));
      out += static_cast<unsigned char>(utf8[i]) < 0x80 ? utf8[i] : '?';
      i += n;
    }
    return out;
  }
  return Convert(cd.Get(), utf8, Utf8CharLength);
}

bool ToUtf8(std::string_view bytes, const std::string& codePage, std::string& out) {
  // Through UTF-32: the system's UTF-8 writer passes code points beyond
  // U+10FFFF (old five- and six-byte forms, UCS-4 values) through as they
  // came, while its UTF-32 writer refuses them, so each becomes a "?" here.
  Iconv cd("UTF-32LE", codePage);
  if (!cd.Ok()) return false;
  const std::size_t width = UnitWidth(codePage);
  const std::string units = Convert(
      cd.Get(), bytes, [width](std::string_view) { return width; }, std::string_view("?\0\0\0", 4));
  out.clear();
  out.reserve(units.size() / 4);
  for (std::size_t i = 0; i + 4 <= units.size(); i += 4) {
    const auto b = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(units[i + k]));
    };
    AppendUtf8(out, b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
  }
  return true;
}

bool IsTextIn(std::string_view bytes, const std::string& codePage) {
  Iconv cd("UTF-32LE", codePage);
  if (!cd.Ok()) return false;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buf[1024];
  while (inLeft > 0) {
    char* out = buf;
    std::size_t outLeft = sizeof buf;
    if (iconv(cd.Get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) &&
        errno != E2BIG)
      return false;  // EILSEQ or EINVAL: not text, or cut off inside a character
  }
  return true;
}

bool CodePageToUtf8(std::string_view bytes, CodePageId id, std::string& out) {
  return ToUtf8(bytes, id.posixName, out);
}

}  // namespace corvale
