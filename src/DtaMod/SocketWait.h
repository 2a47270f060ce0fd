#pragma once
// Waiting for the database connection's socket with a deadline, for the
// statements the data module sends without blocking.

#include <chrono>

namespace corvale {

// Waits until `socket` has something to read (or, with `writable`, can also
// take more to send) or `deadline` passes; false then. A wait interrupted by
// a signal goes on; a failing wait returns true, so that the client library's
// next call reports the fault.
bool WaitForSocket(int socket, bool writable, std::chrono::steady_clock::time_point deadline);

}  // namespace corvale
