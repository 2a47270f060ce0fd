// The bytes of the request: address split, form body and the header block.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/FormBody.h"
#include "http/Request.h"
#include "http/Url.h"

namespace corvale::http {
namespace {

// The five fields of a stock movement, in the order they go into the body; FormBody joins them
// with "&", so the body is 22+21+19+8+11 = 81 bytes, the Content-Length expected below.
const std::vector<std::string> kExampleLines = {"warehouse_reference=N1", "product_reference=C7",
                                                "color_reference=K2", "size=04", "quantity=3"};

// The whole request for a sample address: the request line, then the header lines in a fixed order
// each ended by CR LF, an empty line, and the body as given.
TEST(Request, ExampleIsSentByteForByte) {
  Url url;
  ASSERT_TRUE(SplitUrl("http://127.0.0.1:8080/stock/update?a=1", url));
  const std::string body = FormBody(kExampleLines);
  EXPECT_EQ(body,
            "warehouse_reference=N1&product_reference=C7&color_reference=K2&size=04&quantity=3");
  // The target keeps its query, Host carries the port because 8080 is not the http default, and
  // Content-Length is the body's 81 bytes.
  EXPECT_EQ(BuildRequest(url, body),
            "POST /stock/update?a=1 HTTP/1.0\r\n"
            "Connection: keep-alive\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 81\r\n"
            "Host: 127.0.0.1:8080\r\n"
            "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
            "Accept-Encoding: identity\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "\r\n"
            "warehouse_reference=N1&product_reference=C7&color_reference=K2&size=04&quantity=3");
}

// When no port is written, or the colon has nothing after it, port is 80 and portGiven false; a
// port that is not plain decimal digits from 1 to 65535 once leading zeros are dropped gives -1
// with portGiven true.
TEST(Request, SplitUrl) {
  struct Case {
    const char* address;
    const char* scheme;
    const char* host;
    int port;
    bool portGiven;
    const char* target;
  };
  // These cases also pin that scheme and host keep their case, the target is "/" for an empty
  // path, the fragment is cut at the first "#" even inside the query, backslashes become "/" only
  // before the "?", user info up to the last "@" is dropped and IPv6 brackets stay.
  const Case cases[] = {
      {"http://127.0.0.1:8080/stock/update?a=1", "http", "127.0.0.1", 8080, true,
       "/stock/update?a=1"},
      {"http://shop.example", "http", "shop.example", 80, false, "/"},
      {"http://shop.example?a=1", "http", "shop.example", 80, false, "/?a=1"},
      {"http://shop.example:/x", "http", "shop.example", 80, false, "/x"},
      {"HTTP://Shop.Example/X", "HTTP", "Shop.Example", 80, false, "/X"},
      {"http://h/p?q=1#frag?x", "http", "h", 80, false, "/p?q=1"},
      {"http://h#/p", "http", "h", 80, false, "/"},
      {"http://h\\a\\b?c=\\d#\\e", "http", "h", 80, false, "/a/b?c=\\d"},
      {"http://h/a%20b?x=%26&y=a b+c", "http", "h", 80, false, "/a%20b?x=%26&y=a b+c"},
      {"http://user:pw@h:81/x", "http", "h", 81, true, "/x"},
      {"http://a@b@h/x", "http", "h", 80, false, "/x"},
      {"http://[::1]:8080/x", "http", "[::1]", 8080, true, "/x"},
      {"http://[::1/x", "http", "[::1", 80, false, "/x"},
      {"http://h:abc/", "http", "h", -1, true, "/"},
      {"http://h:0/", "http", "h", -1, true, "/"},
      {"http://h:65536/", "http", "h", -1, true, "/"},
      {"http://h:99999999999999/", "http", "h", -1, true, "/"},
      // Leading zeros are no part of the number, however many there are.
      {"http://h:08080/", "http", "h", 8080, true, "/"},
      {"http://h:008080/", "http", "h", 8080, true, "/"},
      {"http://h:0000000000000000000001/", "http", "h", 1, true, "/"},
      {"http://h:000000000000000000065535/", "http", "h", 65535, true, "/"},
      {"http://h:000000/", "http", "h", -1, true, "/"},
      {"http://h:0065536/", "http", "h", -1, true, "/"},
      {"http://h:00999999/", "http", "h", -1, true, "/"},
      {"http://h:+80/", "http", "h", -1, true, "/"},
      {"http://h: 80/", "http", "h", -1, true, "/"},
      {"http://h:80 /", "http", "h", -1, true, "/"},
      {"http://h:0x50/", "http", "h", -1, true, "/"},
      {" http://h/", " http", "h", 80, false, "/"},
      {"ftp://h:21/a://b", "ftp", "h", 21, true, "/a://b"},
      {"://", "", "", 80, false, "/"},
  };
  // ASSERT leaves the test at the first address that fails to split, so the field checks never
  // read a Url that was not filled.
  for (const Case& c : cases) {
    Url url;
    ASSERT_TRUE(SplitUrl(c.address, url)) << c.address;
    EXPECT_EQ(url.scheme, c.scheme) << c.address;
    EXPECT_EQ(url.host, c.host) << c.address;
    EXPECT_EQ(url.port, c.port) << c.address;
    EXPECT_EQ(url.portGiven, c.portGiven) << c.address;
    EXPECT_EQ(url.target, c.target) << c.address;
  }
  // Refused: an empty text, no scheme, a single slash, no colon, or backslashes where "//" should
  // follow the colon.
  for (const char* address : {"", "127.0.0.1:8080/x", "http:/h/", "http//h", "http:\\\\h\\"}) {
    Url url;
    EXPECT_FALSE(SplitUrl(address, url)) << address;
  }
}

// Where an address is shown to people, everything between "://" and the
// last "@" is hidden, whatever the password holds; an "@" in the path or
// query hides the host too, which shows less but never a password.
TEST(Request, AddressWithoutCredentials) {
  // Text with no "@" after a "://", or with its "@" before it, comes back unchanged; an empty user
  // part still turns into "***".
  const std::pair<const char*, const char*> cases[] = {
      {"http://shop:secret@h:8080/x", "http://***@h:8080/x"},
      {"http://a@b:c@h/x", "http://***@h/x"},
      {"http://shop:S3cr#et@h/x", "http://***@h/x"},
      {"http://shop:a?b/c\\d#e@h:8080/x?q=1", "http://***@h:8080/x?q=1"},
      {"http://h/x?mail=a@b", "http://***@b"},
      {"http://h/x", "http://h/x"},
      {"http://@h/x", "http://***@h/x"},
      {"no address @ all", "no address @ all"},
      {"@http://h/x", "@http://h/x"},
      {"", ""},
  };
  for (const auto& [address, shown] : cases)
    EXPECT_EQ(WithoutCredentials(address), shown) << address;
}

// The request line and the Host line, the parts of the header block that
// depend on the address.
TEST(Request, RequestLineAndHost) {
  // Only the first line and the Host line are checked, with an empty body.
  struct Case {
    const char* address;
    const char* requestLine;
    const char* host;
  };
  // Host leaves out the port when it equals the scheme's default, 80 for http and 443 for https,
  // with the scheme matched regardless of case and leading zeros dropped ("0080" counts as 80);
  // any other scheme keeps even 80. Bytes outside ASCII, and CR and LF, go out as "?".
  const Case cases[] = {
      {"http://shop.example", "POST / HTTP/1.0", "shop.example"},
      {"http://shop.example:80/x", "POST /x HTTP/1.0", "shop.example"},
      {"Http://shop.example/x", "POST /x HTTP/1.0", "shop.example"},
      {"http://shop.example:8080", "POST / HTTP/1.0", "shop.example:8080"},
      {"foo://shop.example:80/x", "POST /x HTTP/1.0", "shop.example:80"},
      {"http://Shop.Example:0080/x", "POST /x HTTP/1.0", "Shop.Example"},
      {"http://shop.example:0008080/x", "POST /x HTTP/1.0", "shop.example:8080"},
      // https: the same request, 443 going without saying.
      {"https://shop.example/x", "POST /x HTTP/1.0", "shop.example"},
      {"HTTPS://shop.example:443/x", "POST /x HTTP/1.0", "shop.example"},
      {"https://shop.example:8443/x", "POST /x HTTP/1.0", "shop.example:8443"},
      {"https://shop.example:80/x", "POST /x HTTP/1.0", "shop.example:80"},
      {"http://shop.example:443/x", "POST /x HTTP/1.0", "shop.example:443"},
      {"http://h/caff\xC3\xA8?v=\xE2\x82\xAC", "POST /caff??v=? HTTP/1.0", "h"},
      {"http://h/\xF0\x9F\x98\x80", "POST /?? HTTP/1.0", "h"},
      {"http://h\xC3\xA8/x", "POST /x HTTP/1.0", "h?"},
      // A control character must not split the request line into headers.
      {"http://h/a\r\nX-Injected: 1", "POST /a??X-Injected: 1 HTTP/1.0", "h"},
  };
  for (const Case& c : cases) {
    Url url;
    ASSERT_TRUE(SplitUrl(c.address, url)) << c.address;
    const std::string request = BuildRequest(url, "");
    EXPECT_EQ(request.substr(0, request.find("\r\n")), c.requestLine) << c.address;
    const std::size_t host = request.find("\r\nHost: ");
    ASSERT_NE(host, std::string::npos) << c.address;
    // Offset 8 skips the 2 bytes of CR LF and the 6 of "Host: "; searching from host + 2 finds the
    // CR LF that ends the Host line, so the length is that end minus host minus 8.
    EXPECT_EQ(request.substr(host + 8, request.find("\r\n", host + 2) - host - 8), c.host)
        << c.address;
  }
}

TEST(Request, FormBody) {
  struct Case {
    std::vector<std::string> lines;
    const char* body;
  };
  // An empty list gives an empty body with no separator; "&", "+" and "%" already in a line pass
  // through unescaped.
  const Case cases[] = {
      {{}, ""},
      {{"a=1"}, "a=1"},
      // Blanks inside survive, only the ends of the whole text are trimmed.
      {{"warehouse_reference=  N1  ", "quantity=3 \t "}, "warehouse_reference=  N1  &quantity=3"},
      {{"\t a=1", "b="}, "a=1&b="},
      {{"a=x&y=z+1%20", "b= "}, "a=x&y=z+1%20&b="},
      // A line break inside a value turns into a field separator too; a lone LF or CR stays.
      {{"a=1\r\nb=2", "c=3\nd\re"}, "a=1&b=2&c=3\nd\re"},
      {{"c=caff\xC3\xA8", "d=\xE2\x82\xAC", "e=\xF0\x9F\x98\x80"}, "c=caff?&d=?&e=??"},
      // Bytes that are not UTF-8 become one "?" each.
      {{"a=\xFF\xC3", "b=\xE2\x82x", "c=\xC0\x80", "d=\xED\xA0\x80"}, "a=??&b=??x&c=??&d=???"},
  };
  for (const Case& c : cases) {
    const std::string body = FormBody(c.lines);
    std::string shown;
    // Brackets around each line make leading and trailing blanks visible in the failure message.
    for (const std::string& l : c.lines) shown += "[" + l + "]";
    EXPECT_EQ(body, c.body) << shown;
  }
}

TEST(Request, ContentLengthCountsBytesSent) {
  Url url;
  ASSERT_TRUE(SplitUrl("http://h/", url));
  const std::string body = FormBody({"a=\xC3\xA8\xF0\x9F\x98\x80"});
  EXPECT_EQ(body, "a=???");
  EXPECT_NE(BuildRequest(url, body).find("\r\nContent-Length: 5\r\n"), std::string::npos);
}

}  // namespace
}  // namespace corvale::http
