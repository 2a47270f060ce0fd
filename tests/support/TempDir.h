#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes. Paths are UTF-8, like every text of the program.

#include <string>
#include <string_view>

namespace corvale::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // `name` inside the folder, joined with the system's separator ("/", on
  // Windows "\\").
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace corvale::test
