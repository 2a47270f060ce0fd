#pragma once
// The Windows user's regional formats (what the Control Panel's "Region"
// settings change, and GetLocaleInfoEx reports for LOCALE_NAME_USER_DEFAULT),
// set for a test and put back afterwards. They are settings of the user, so
// every program of the Wine prefix sees them: the tests that use this run one
// at a time (USER_LOCALE in tests/CMakeLists.txt).

#include <string>

namespace corvale::test {

// UTF-8 pictures as the Control Panel takes them: "dd.MM.yyyy", "HH:mm:ss".
struct UserFormats {
  std::string shortDate;  // LOCALE_SSHORTDATE; the system sets the date separator from it
  std::string longTime;   // LOCALE_STIMEFORMAT
  std::string am;         // LOCALE_S1159
  std::string pm;         // LOCALE_S2359
};

class UserFormatsSet {
 public:
  // Sets `formats` as the user's; throws std::runtime_error when the system
  // refuses one of them.
  explicit UserFormatsSet(const UserFormats& formats);
  // Puts back every value as it was before.
  ~UserFormatsSet();
  UserFormatsSet(const UserFormatsSet&) = delete;
  UserFormatsSet& operator=(const UserFormatsSet&) = delete;

 private:
  void Restore() noexcept;

  struct Saved {
    unsigned long type;
    std::wstring value;
  };
  Saved saved_[6];
};

// The user's value of `type` (an LCTYPE) as UTF-8.
std::string UserLocaleValue(unsigned long type);
// Sets the user's value of `type` to `utf8` (a UserFormatsSet alive puts it
// back); throws std::runtime_error when the system refuses it.
void SetUserLocaleValue(unsigned long type, const std::string& utf8);

}  // namespace corvale::test
