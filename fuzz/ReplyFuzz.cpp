// Fuzzes the reply reader on bytes from memory. The first byte decides how
// the bytes arrive (all at once, or in pieces of 1 to 127 bytes) and whether
// small body and header limits are in force; the rest is the reply. Reading
// must end with a reply text that is valid UTF-8 or a PostFailure whose text
// never holds "reqCode", and must not depend on how the bytes arrive.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Check.h"
#include "http/ByteSource.h"
#include "http/PostFailure.h"
#include "http/Reply.h"

namespace {

using corvale::fuzz::Require;

// The reply text, or "failure: " and the failure text.
std::string Outcome(std::string_view bytes, std::size_t piece,
                    const corvale::http::PostOptions& options) {
  corvale::http::MemorySource source(bytes, piece);
  try {
    const std::string text = corvale::http::ReadReply(source, options);
    Require(corvale::fuzz::IsUtf8(text), "reply text is not valid UTF-8", text);
    return text;
  } catch (const corvale::http::PostFailure& e) {
    const std::string_view failure = e.what();
    Require(failure.find("reqCode") == std::string_view::npos, "failure holds reqCode", failure);
    return "failure: " + std::string(failure);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes = corvale::fuzz::AsText(data + 1, size - 1);
  const std::size_t piece = data[0] & 0x7F;
  corvale::http::PostOptions options;
  if (data[0] & 0x80) {
    options.maxBodyBytes = 64;
    options.maxHeaderBytes = 256;
  }
  const std::string whole = Outcome(bytes, bytes.size() + 1, options);
  if (piece != 0)
    Require(Outcome(bytes, piece, options) == whole, "outcome depends on how bytes arrive", bytes);
  return 0;
}
