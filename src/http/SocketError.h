#pragma once
// The post's failure texts for socket errors, the same on every system.

namespace corvale::http {

// Winsock's numbers for the three failures the shop's tools know by number;
// they stand in the texts on every system.
constexpr int kConnectionRefused = 10061;
constexpr int kConnectionTimedOut = 10060;
constexpr int kHostNotFound = 11001;

// Throws PostFailure "Socket Error # <code>" CR LF and the description: the
// fixed one for the three numbers above, the system's own
// (SystemErrorText) for any other code. The Linux socket gives errno,
// except for refused and timed out, which it turns into the numbers above.
[[noreturn]] void ThrowSocketError(int code);

}  // namespace corvale::http
