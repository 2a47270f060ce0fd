// Fuzzes Split. The first byte gives the delimiter's length (0 to 3), the
// delimiter follows, the rest is the text. Joining the elements with the
// delimiter must give the text, less at most one trailing delimiter; no
// element may hold the delimiter, and there is always at least one element.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Check.h"
#include "uMain/Split.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvale::fuzz::Require;
  if (size == 0) return 0;
  const std::string_view input = corvale::fuzz::AsText(data + 1, size - 1);
  const std::size_t delimiterSize = data[0] % 4;
  if (input.size() < delimiterSize) return 0;
  const std::string_view delimiter = input.substr(0, delimiterSize);
  const std::string_view text = input.substr(delimiterSize);

  const corvale::TStringArray elements = corvale::Split(text, delimiter);
  Require(!elements.empty(), "no element", text);
  std::string joined;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) joined += delimiter;
    joined += elements[i];
    Require(delimiter.empty() || elements[i].find(delimiter) == std::string::npos,
            "an element holds the delimiter", text);
  }
  Require(joined == text || (!delimiter.empty() && joined + std::string(delimiter) == text),
          "joined elements differ from the text", text);
  return 0;
}
