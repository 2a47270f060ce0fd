#include "rtl/ProfileFile.h"

#include <algorithm>
#include <optional>

#include "rtl/CodePage.h"
#include "rtl/RegularFile.h"
#include "rtl/Text.h"
#include "rtl/Utf8.h"

namespace corvale {
namespace {

// The profile reader fills a buffer of 2048 UTF-16 units, its terminator included.
constexpr std::size_t kMaxValueUnits = 2047;

// The blanks of the profile functions; Ctrl-Z too, the end mark of old DOS
// editors, so it never sticks to the last value of a file.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The file's text as UTF-8: a byte-order mark decides the encoding, else the
// code page of the locale does.
std::string Decode(std::string_view bytes, const std::string& codePage) {
  std::string text;
  if (StartsWith(bytes, "\xFF\xFE")) {
    ToUtf8(bytes.substr(2), "UTF-16LE", text);
  } else if (StartsWith(bytes, "\xFE\xFF")) {
    ToUtf8(bytes.substr(2), "UTF-16BE", text);
  } else if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    ToUtf8(bytes.substr(3), "UTF-8", text);
  } else if (!ToUtf8(bytes, codePage, text)) {
    // A code page the system cannot convert: each byte as the character of its code.
    ToUtf8(bytes, "ISO-8859-1", text);
  }
  return text;
}

// Calls `entry(key, value)` (blanks around both removed) for each key line
// of the first section named `section`, until it returns true. Returns
// whether the file has such a section.
template <typename Entry>
bool WalkSection(std::string_view text, std::string_view section, Entry entry) {
  section = TrimBlanks(section);
  bool found = false;
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // The name ends at the first "]"; a line without one is a header all
      // the same, named by the rest of the line.
      std::size_t close = line.find(']');
      std::string_view name =
          close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
      // Only the first section of the name counts: a later one of the same
      // name is never looked into.
      if (inSection) return true;
      inSection = SameTextAscii(TrimBlanks(name), section);
      found = found || inSection;
      continue;
    }
    if (!inSection) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (entry(TrimBlanks(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1)))) return true;
  }
  return found;
}

// The raw value (blanks around it removed) of `key` in the first section
// named `section`, or nothing.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
  key = TrimBlanks(key);
  std::optional<std::string_view> value;
  WalkSection(text, section, [&](std::string_view k, std::string_view v) {
    if (!SameTextAscii(k, key)) return false;
    value = v;
    return true;
  });
  return value;
}

// The value as the profile functions hand it over.
std::string Finish(std::string_view v) {
  // The value travels as a NUL-terminated text, so a NUL in the file ends it.
  v = TrimBlanks(v.substr(0, v.find('\0')));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < v.size()) {
    // The text comes from the converter, so every character is well formed.
    std::size_t n = std::max<std::size_t>(1, Utf8SequenceLength(v.substr(i)));
    // A character outside the Basic Multilingual Plane takes two UTF-16
    // units; it is dropped whole rather than cut in two.
    units += Utf16Units(n);
    if (units > kMaxValueUnits || i + n > v.size()) break;
    i += n;
  }
  return std::string(v.substr(0, i));
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    const std::string& def) const {
  std::optional<std::string> bytes = ReadRegularFile(path_);
  if (!bytes) return def;
  return ReadStringFrom(*bytes, section, key, def);
}

std::vector<std::string> ProfileFile::ReadStrings(
    std::string_view section, const std::vector<std::pair<std::string, std::string>>& keys) const {
  std::vector<std::string> values;
  std::optional<std::string> bytes = ReadRegularFile(path_);
  const std::string text = bytes ? Decode(*bytes, LocaleCodePage()) : std::string();
  for (const auto& [key, def] : keys) {
    std::optional<std::string_view> value;
    if (bytes) value = FindValue(text, section, key);
    values.push_back(value ? Finish(*value) : def);
  }
  return values;
}

std::string ProfileFile::ReadStringFrom(std::string_view fileBytes, std::string_view section,
                                        std::string_view key, const std::string& def) {
  return ReadStringFrom(fileBytes, section, key, def, LocaleCodePage());
}

std::string ProfileFile::ReadStringFrom(std::string_view fileBytes, std::string_view section,
                                        std::string_view key, const std::string& def,
                                        const std::string& codePage) {
  std::string text = Decode(fileBytes, codePage);
  std::optional<std::string_view> value = FindValue(text, section, key);
  return value ? Finish(*value) : def;
}

std::optional<std::vector<std::string>> ProfileFile::ReadKeys(std::string_view section) const {
  std::optional<std::string> bytes = ReadRegularFile(path_);
  if (!bytes) return std::nullopt;
  const std::string text = Decode(*bytes, LocaleCodePage());
  std::vector<std::string> keys;
  const bool found = WalkSection(text, section, [&](std::string_view k, std::string_view) {
    keys.emplace_back(k);
    return false;
  });
  if (!found) return std::nullopt;
  return keys;
}

}  // namespace corvale
