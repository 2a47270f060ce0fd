#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace corvale::test {
namespace {

namespace fs = std::filesystem;

// UTF-8 text as a path and back, the same bytes on Linux.
fs::path PathOf(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string TextOf(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

TempDir::TempDir() {
  // The system's place for temporary files: $TMPDIR (else /tmp) on Linux,
  // the user's temporary folder (GetTempPath) on Windows.
  const fs::path base = fs::temp_directory_path();
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 rng(seed());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  // A new name until one is free: the folder is made by this object alone.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "corvale-test-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(rng)];
    const fs::path path = base / name;
    std::error_code ec;
    if (fs::create_directory(path, ec)) {
      // Only the owner may enter, as with mkdtemp.
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
      path_ = TextOf(path);
      return;
    }
    if (ec)
      throw std::runtime_error("cannot make a folder in " + TextOf(base) + ": " + ec.message());
  }
  throw std::runtime_error("no free folder name in " + TextOf(base));
}

TempDir::~TempDir() {
  std::error_code ec;
  const fs::path root = PathOf(path_);
  // Tests may leave read-only folders behind; give write rights back first.
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code dirEc;
    if (it->is_directory(dirEc))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::replace, dirEc);
  }
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, ec);
  fs::remove_all(root, ec);
}

std::string TempDir::operator/(std::string_view name) const {
  return path_ + static_cast<char>(fs::path::preferred_separator) + std::string(name);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(PathOf(path), std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(PathOf(path), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(PathOf(path), ec);
}

}  // namespace corvale::test
