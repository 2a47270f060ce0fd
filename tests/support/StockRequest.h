#pragma once
// The exact bytes of a stock post as the service must receive them, for the
// tests that compare what a peer received: the request line with the target
// as written, the seven headers in their order, then the body.

#include <string>
#include <string_view>
#include <vector>

namespace corvale::test {

// The form lines of a stock post as the run gives them, and the body they make.
inline const std::vector<std::string> kStockLines = {"warehouse_reference=N1",
                                                     "product_reference=C7", "color_reference=K2",
                                                     "size=04", "quantity=3"};
inline const std::string kStockBody =
    "warehouse_reference=N1&product_reference=C7&color_reference=K2&size=04&quantity=3";

// `host` is what the Host header names ("127.0.0.1:8099").
inline std::string StockRequest(std::string_view target, std::string_view host,
                                std::string_view body) {
  return "POST " + std::string(target) +
         " HTTP/1.0\r\n"
         "Connection: keep-alive\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\nHost: " + std::string(host) +
         "\r\n"
         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
         "Accept-Encoding: identity\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
         "\r\n" +
         std::string(body);
}

}  // namespace corvale::test
