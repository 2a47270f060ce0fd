// Fuzzes the settings-file reader on file contents in memory. The first byte
// chooses the section and key looked up (or takes them from the first two
// lines) and the code page of text without a byte-order mark; the rest is the
// file. Whatever the bytes, the answer is the default or a value that is
// valid UTF-8, one line, at most 2047 UTF-16 units, and a pure-ASCII file
// reads the same in every code page.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Check.h"
#include "rtl/CodePage.h"
#include "rtl/ProfileFile.h"
#include "rtl/Utf8.h"

namespace {

using corvale::ProfileFile;
using corvale::fuzz::Require;

struct Lookup {
  std::string_view section;
  std::string_view key;
};

constexpr Lookup kLookups[] = {
    {"Configurazione", "MaxRetry"},
    {"CONFIGURAZIONE", "url"},
    {" Configurazione\t", "Password"},
    {"Configurazione", " NomeDb "},
    {"", ""},
    {"a]b", "k=v"},
    {"[x]", ";k"},
};
constexpr std::size_t kChoices = std::size(kLookups) + 1;  // the last: from the input

const char* const kCodePages[] = {"CP1252", "UTF-8", "ISO-8859-15", "NO-SUCH-CODE-PAGE"};

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > 127) return false;
  return true;
}

bool HasBom(std::string_view s) {
  return s.starts_with("\xFF\xFE") || s.starts_with("\xFE\xFF") || s.starts_with("\xEF\xBB\xBF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t choice = data[0] % kChoices;
  const std::string codePage = kCodePages[(data[0] / kChoices) % std::size(kCodePages)];
  std::string_view file = corvale::fuzz::AsText(data + 1, size - 1);

  Lookup lookup;
  if (choice < std::size(kLookups)) {
    lookup = kLookups[choice];
  } else {
    const std::size_t first = file.find('\n');
    const std::size_t second = first == std::string_view::npos ? first : file.find('\n', first + 1);
    if (second == std::string_view::npos) return 0;
    lookup = {file.substr(0, first), file.substr(first + 1, second - first - 1)};
    file.remove_prefix(second + 1);
  }

  const std::string def = "<default>";
  const std::string value =
      ProfileFile::ReadStringFrom(file, lookup.section, lookup.key, def, codePage);
  if (value != def) {
    Require(corvale::fuzz::IsUtf8(value), "value is not valid UTF-8", value);
    Require(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
            "value holds a line end or NUL", value);
    Require(corvale::Utf16Length(value) <= 2047, "value longer than 2047 UTF-16 units", value);
  }
  if (IsAscii(file) && !HasBom(file)) {
    for (const char* other : kCodePages)
      Require(ProfileFile::ReadStringFrom(file, lookup.section, lookup.key, def, other) == value,
              "an ASCII file reads differently in another code page", file);
  }
  return 0;
}
