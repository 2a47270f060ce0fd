#pragma once
// Real locales compiled from the system's sources (the locales package) into
// a private folder, so that a test gets glibc's patterns and code pages
// exactly as a shop machine has them, without installing anything.

#include <string>

#include "support/TempDir.h"

namespace corvale::test {

// Compiles locale `source` (e.g. "el_GR") with `charset` (e.g.
// "ISO-8859-7") into `dir` and returns its name ("el_GR.ISO-8859-7"), to be
// used with LOCPATH=dir. Throws when the source is missing or the compiler
// fails.
std::string CompileLocale(const TempDir& dir, const std::string& source,
                          const std::string& charset);

}  // namespace corvale::test
