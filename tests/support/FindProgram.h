#pragma once
// Finding a program of the machine (psql, valgrind, setpriv, bash) the way a
// shell does, since RunProgram takes a path.

#include <string>

namespace corvale::test {

// The first executable file named `name` in the folders of $PATH (or in
// /usr/local/bin, /usr/bin and /bin when PATH is unset), "" when there is none.
std::string FindProgram(const std::string& name);

}  // namespace corvale::test
