/*
 * Maps charset names to encodings through one table, built on first use, and decodes bytes to
 * UTF-8 with it. CharsetToUtf8 looks the name up with Find, decodes the UTF forms itself (Wide for
 * UTF-16 and UTF-32), and hands code pages to CodePageToUtf8. Normalised is applied both when the
 * table is built and at each lookup, so both sides compare the same way. Latin1ToUtf8 is the
 * decoding that needs no table.
 */
#include "http/Charset.h"

#include <string>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/Utf8.h"

namespace corvale::http {
namespace {

enum class Form { kUtf8, kUtf16, kUtf32, kCodePage };
enum class Order { kBig, kLittle };

struct Encoding {
  Form form;
  Order order = Order::kBig;  // without a byte-order mark
  bool honoursMark = false;   // a leading mark chooses the order and is dropped
  // Used only for Form::kCodePage, as the number and name passed to CodePageToUtf8; the UTF forms
  // leave it as {0, ""}.
  CodePageId codePage = {0, ""};
};

struct Named {
  std::string name;  // upper case, without "-" and "_"
  Encoding encoding;
};

// Only ASCII a to z are upper-cased, and other bytes pass unchanged; "Utf_8" and "utf-8" both
// become the key "UTF8".
std::string Normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::vector<Named> BuildTable() {
  std::vector<Named> t;
  // Each alias gets its own entry holding a copy of the same Encoding, so a lookup is one match on
  // the name.
  const auto add = [&t](std::initializer_list<const char*> names, Encoding e) {
    for (const char* n : names) t.push_back({Normalised(n), e});
  };
  // Code page entries get order kBig and no mark, fields the code page path never reads.
  const auto page = [](unsigned number, const char* posixName) {
    return Encoding{Form::kCodePage, Order::kBig, false, {number, posixName}};
  };
  add({"UTF-8", "unicode-1-1-utf-8"}, {Form::kUtf8});
  add({"UTF-16", "UCS-2", "ISO-10646-UCS-2", "csUnicode"}, {Form::kUtf16, Order::kBig, true});
  add({"unicode"}, {Form::kUtf16, Order::kLittle, true});
  add({"UTF-16BE", "UCS-2BE", "unicodeFFFE"}, {Form::kUtf16, Order::kBig});
  add({"UTF-16LE", "UCS-2LE"}, {Form::kUtf16, Order::kLittle});
  add({"UTF-32", "UCS-4", "ISO-10646-UCS-4"}, {Form::kUtf32, Order::kBig, true});
  add({"UTF-32BE", "UCS-4BE"}, {Form::kUtf32, Order::kBig});
  add({"UTF-32LE", "UCS-4LE"}, {Form::kUtf32, Order::kLittle});

  add({"US-ASCII", "ASCII", "ANSI_X3.4-1968", "ISO646-US", "cp367"}, page(20127, "ANSI_X3.4-1968"));
  // The ISO 8859 parts that Windows converts too (it has no 10, 11, 14 or 16).
  struct Iso {
    unsigned part;
    const char* posixName;
    std::initializer_list<const char*> more;
  };
  for (const Iso& i : std::initializer_list<Iso>{
           {1, "ISO-8859-1", {"latin1", "l1", "cp819"}},
           {2, "ISO-8859-2", {"latin2", "l2"}},
           {3, "ISO-8859-3", {"latin3", "l3"}},
           {4, "ISO-8859-4", {"latin4", "l4"}},
           {5, "ISO-8859-5", {"cyrillic"}},
           {6, "ISO-8859-6", {"arabic"}},
           {7, "ISO-8859-7", {"greek"}},
           {8, "ISO-8859-8", {"hebrew"}},
           {9, "ISO-8859-9", {"latin5", "l5"}},
           {13, "ISO-8859-13", {"latin7", "l7"}},
           {15, "ISO-8859-15", {"latin9", "latin-9"}},
       }) {
    const std::string part = std::to_string(i.part);
    // The page number is 28590 plus the part, so part 15 gives page 28605 under the name
    // ISO-8859-15.
    add({i.posixName}, page(28590 + i.part, i.posixName));
    // Each part is also entered as ISO8859-n and ISO_8859-n, both reaching the same page.
    for (const std::string& n : {"ISO8859-" + part, "ISO_8859-" + part})
      t.push_back({Normalised(n), page(28590 + i.part, i.posixName)});
    add(i.more, page(28590 + i.part, i.posixName));
  }
  struct Numbered {
    unsigned number;
    const char* posixName;
  };
  // Windows' own code pages, as "windows-1252" or "cp1252".
  for (const Numbered& w : std::initializer_list<Numbered>{{874, "CP874"},
                                                           {1250, "CP1250"},
                                                           {1251, "CP1251"},
                                                           {1252, "CP1252"},
                                                           {1253, "CP1253"},
                                                           {1254, "CP1254"},
                                                           {1255, "CP1255"},
                                                           {1256, "CP1256"},
                                                           {1257, "CP1257"},
                                                           {1258, "CP1258"}}) {
    const std::string n = std::to_string(w.number);
    // For 1252 this adds WINDOWS1252 and CP1252, both mapped to page 1252 named CP1252.
    for (const std::string& name : {"windows-" + n, "cp" + n})
      t.push_back({Normalised(name), page(w.number, w.posixName)});
  }
  // The DOS code pages, as "cp850" or "ibm850".
  for (const Numbered& d : std::initializer_list<Numbered>{{437, "IBM437"},
                                                           {737, "CP737"},
                                                           {775, "IBM775"},
                                                           {850, "IBM850"},
                                                           {852, "IBM852"},
                                                           {855, "IBM855"},
                                                           {857, "IBM857"},
                                                           {860, "IBM860"},
                                                           {861, "IBM861"},
                                                           {862, "IBM862"},
                                                           {863, "IBM863"},
                                                           {864, "IBM864"},
                                                           {865, "IBM865"},
                                                           {866, "IBM866"},
                                                           {869, "IBM869"}}) {
    const std::string n = std::to_string(d.number);
    for (const std::string& name : {"cp" + n, "ibm" + n})
      t.push_back({Normalised(name), page(d.number, d.posixName)});
  }
  add({"KOI8-R"}, page(20866, "KOI8-R"));
  add({"KOI8-U"}, page(21866, "KOI8-U"));
  add({"Shift_JIS", "SJIS", "MS_Kanji", "Windows-31J", "cp932"}, page(932, "CP932"));
  add({"GBK", "GB2312", "cp936"}, page(936, "CP936"));
  add({"EUC-KR", "cp949", "UHC"}, page(949, "CP949"));
  add({"Big5", "cp950"}, page(950, "CP950"));
  // The EBCDIC pages Wine converts as Windows does (it has no 1047 or 273,
  // so those stay out: the Windows build is tested under Wine).
  add({"IBM037", "cp037", "IBM37", "cp37", "ebcdic-cp-us"}, page(37, "IBM037"));
  add({"IBM500", "cp500", "ebcdic-cp-be"}, page(500, "IBM500"));
  return t;
}

const std::vector<Named>& Table() {
  // Built on the first call; the initialisation of a function-local static runs once even when
  // threads race to it, so every lookup shares one table.
  static const std::vector<Named> kTable = BuildTable();
  return kTable;
}

const Encoding* Find(std::string_view name) {
  const std::vector<Named>& kTable = Table();
  // Linear scan on every call; the first entry whose key matches wins.
  const std::string key = Normalised(name);
  for (const Named& n : kTable)
    if (n.name == key) return &n.encoding;
  return nullptr;
}

// The unit of `width` bytes at `p` in `order`.
char32_t Unit(std::string_view p, std::size_t width, Order order) {
  char32_t u = 0;
  for (std::size_t k = 0; k < width; ++k) {
    // In big order byte k is more significant than byte k+1; in little order the bytes are taken
    // back to front, so FF FE at width 2 reads 0xFFFE big and 0xFEFF little.
    const auto b = static_cast<unsigned char>(p[order == Order::kBig ? k : width - 1 - k]);
    u = u << 8 | b;
  }
  return u;
}

// UTF-16 or UTF-32 (`width` 2 or 4) to UTF-8: a unit that is no character
// (a lone surrogate, a value beyond U+10FFFF) and a unit cut short at the
// end each become one "?".
std::string Wide(std::string_view bytes, std::size_t width, Encoding e) {
  Order order = e.order;
  // The first unit is read both ways. If either reading is 0xFEFF, the reading that matched picks
  // the order and the mark is removed. Otherwise the default order stays and the unit remains
  // data: FF FE picks little, FE FF picks big.
  if (e.honoursMark && bytes.size() >= width) {
    const char32_t mark = Unit(bytes, width, Order::kBig);
    const char32_t swapped = Unit(bytes, width, Order::kLittle);
    if (mark == 0xFEFF || swapped == 0xFEFF) {
      order = mark == 0xFEFF ? Order::kBig : Order::kLittle;
      bytes.remove_prefix(width);
    }
  }
  std::string out;
  std::u16string units;
  // Only whole units are read: with 5 bytes at width 2, two units are decoded and the last byte
  // leads to the trailing '?'.
  for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
    const char32_t u = Unit(bytes.substr(i), width, order);
    // UTF-16 units are gathered and converted together after the loop, so a surrogate pair split
    // over two units reaches Utf8FromUtf16 whole; UTF-32 values are checked and appended one at a
    // time.
    if (width == 2) {
      units += static_cast<char16_t>(u);
    } else if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
      out += '?';
    } else {
      AppendUtf8(out, u);
    }
  }
  if (width == 2) out = Utf8FromUtf16(units);
  if (bytes.size() % width != 0) out += '?';
  return out;
}

}  // namespace

bool CharsetToUtf8(std::string_view bytes, std::string_view name, std::string& out) {
  const Encoding* e = Find(name);
  if (e == nullptr) return false;
  switch (e->form) {
    case Form::kUtf8:
      // Even UTF-8 input goes through Utf16FromUtf8 and back, so the result is what those
      // conversions produce, not the bytes as given.
      out = Utf8FromUtf16(Utf16FromUtf8(bytes));
      return true;
    case Form::kUtf16:
      out = Wide(bytes, 2, *e);
      return true;
    case Form::kUtf32:
      out = Wide(bytes, 4, *e);
      return true;
    case Form::kCodePage:
      break;
  }
  // Only code pages reach here, and a false from the converter is returned as is; BodyText then
  // falls back to Latin-1 exactly as for an unknown name.
  return CodePageToUtf8(bytes, e->codePage, out);
}

std::vector<std::string> CharsetNames() {
  std::vector<std::string> names;
  for (const Named& n : Table()) names.push_back(n.name);
  return names;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Each byte becomes the code point of equal value: bytes below 128 stay one byte and the rest
  // become two, so the output can reach twice the reserved size.
  for (char b : bytes) AppendUtf8(out, static_cast<unsigned char>(b));
  return out;
}

}  // namespace corvale::http
