#pragma once
// A reader of Windows initialization files (sections and key=value lines) that
// follows the rules of the Windows profile functions: missing file, section or
// key gives the default; a present empty value gives ""; section and key names
// match without regard to case, the first of duplicate sections and keys wins;
// blanks around a value are removed and one pair of matching double or single
// quotes is dropped; a value is cut at 2047 characters. The file is decoded
// from the locale's code page, or as UTF-16 (LE or BE) or UTF-8 when it starts
// with a byte-order mark.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvale {

class ProfileFile {
 public:
  // Reading is deferred: constructing only records the path.
  explicit ProfileFile(std::string path);

  // The value of `key` in `section`, or `def` (unchanged) when the file,
  // the section or the key is missing or the file cannot be read (also when
  // it is not a regular file). The file is read again on every call.
  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& def) const;

  // The names of the keys of `section`, in file order, as written; nothing
  // when the file cannot be read or has no such section.
  std::optional<std::vector<std::string>> ReadKeys(std::string_view section) const;
  // The values of several keys of `section`, each as ReadString gives it
  // (`keys` holds each key with its default), the file read and decoded once:
  // a large file costs one pass, however many settings there are.
  std::vector<std::string> ReadStrings(
      std::string_view section, const std::vector<std::pair<std::string, std::string>>& keys) const;

  // The same rules applied to file contents already in memory, decoded from
  // the process locale's code page when there is no byte-order mark. Any
  // bytes are accepted; the result is always valid UTF-8 (or `def`).
  static std::string ReadStringFrom(std::string_view fileBytes, std::string_view section,
                                    std::string_view key, const std::string& def);

  // The same with the code page of text without a byte-order mark given; a
  // code page that this system does not know reads each byte as ISO-8859-1.
  static std::string ReadStringFrom(std::string_view fileBytes, std::string_view section,
                                    std::string_view key, const std::string& def,
                                    const std::string& codePage);

 private:
  std::string path_;
};

}  // namespace corvale
