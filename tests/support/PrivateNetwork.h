#pragma once
// A network of its own for a started program (Linux): a fresh network
// namespace whose loopback is up and holds nothing else, so that what the
// program finds at a default address (127.0.0.1:5432) does not depend on
// what else this machine runs. Needs root (CAP_SYS_ADMIN).

namespace corvale::test {

// Called in a forked child before exec: moves it into a new network namespace
// and brings its loopback up. Only system calls, safe after fork.
bool EnterPrivateNetwork();

// Whether this process may give a child a network of its own (tried in a
// child, so this process stays where it is).
bool PrivateNetworkAvailable();

}  // namespace corvale::test
