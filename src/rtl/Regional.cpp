#include "rtl/Regional.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace corvale {
namespace {

// One strftime conversion: "%", flags, width, modifier, conversion character.
struct Conversion {
  char pad = 0;         // '-' (none), '_' (blanks), '0' (zeros), or 0 for the usual
  bool upper = false;   // '^'
  int width = -1;       // -1: the conversion's own width
  char letter = 0;      // 0 when the pattern ends inside the conversion
  std::size_t end = 0;  // index just after the conversion
};

// A field never needs more; a larger width in a pattern is capped so no
// pattern can ask for an absurd amount of padding.
constexpr int kMaxWidth = 32;

Conversion ParseConversion(std::string_view p, std::size_t percent) {
  Conversion c;
  std::size_t j = percent + 1;
  for (; j < p.size() && std::string_view("-_0^#").find(p[j]) != std::string_view::npos; ++j) {
    if (p[j] == '^')
      c.upper = true;
    else if (p[j] != '#')
      c.pad = p[j];
  }
  for (; j < p.size() && p[j] >= '0' && p[j] <= '9'; ++j)
    c.width = std::min(kMaxWidth, std::max(c.width, 0) * 10 + (p[j] - '0'));
  if (j < p.size() && (p[j] == 'E' || p[j] == 'O')) ++j;  // alternative forms: not used here
  if (j < p.size()) c.letter = p[j++];
  c.end = j;
  return c;
}

// Walks a pattern: `literal(ch)` for each character outside conversions,
// `conversion(c, text)` for each conversion with its text as written.
template <typename Literal, typename Conv>
void Walk(std::string_view p, Literal literal, Conv conversion) {
  for (std::size_t i = 0; i < p.size();) {
    if (p[i] != '%') {
      literal(p[i++]);
      continue;
    }
    Conversion c = ParseConversion(p, i);
    conversion(c, p.substr(i, c.end - i));
    i = c.end;
  }
}

// A number with the usual width and fill of its conversion.
struct Field {
  long value;
  int width;
  char fill;
};

std::optional<Field> NumericField(char letter, const std::tm& t) {
  const long year = 1900L + t.tm_year;
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  switch (letter) {
    case 'd':
      return Field{t.tm_mday, 2, '0'};
    case 'e':
      return Field{t.tm_mday, 2, ' '};
    case 'm':
      return Field{t.tm_mon + 1, 2, '0'};
    case 'y':
      return Field{(year % 100 + 100) % 100, 2, '0'};
    case 'Y':
      return Field{year, 1, '0'};
    case 'C':
      return Field{year / 100, 2, '0'};
    case 'H':
      return Field{t.tm_hour, 2, '0'};
    case 'k':
      return Field{t.tm_hour, 2, ' '};
    case 'I':
      return Field{hour12, 2, '0'};
    case 'l':
      return Field{hour12, 2, ' '};
    case 'M':
      return Field{t.tm_min, 2, '0'};
    case 'S':
      return Field{t.tm_sec, 2, '0'};
    default:
      return std::nullopt;
  }
}

// The fixed pattern a composite conversion stands for (as in the C locale),
// or null.
const char* CompositePattern(char letter) {
  switch (letter) {
    case 'T':
    case 'X':
      return "%H:%M:%S";
    case 'R':
      return "%H:%M";
    case 'r':
      return "%I:%M:%S %p";
    case 'D':
    case 'x':
      return "%m/%d/%y";
    case 'F':
      return "%Y-%m-%d";
    default:
      return nullptr;
  }
}

void AppendNumber(std::string& out, Field field, const Conversion& c) {
  if (c.pad == '-') field.width = 1;
  if (c.pad == '_') field.fill = ' ';
  if (c.pad == '0') field.fill = '0';
  if (c.width >= 0) field.width = c.width;
  std::string digits = std::to_string(field.value < 0 ? -field.value : field.value);
  if (field.value < 0) out += '-';
  for (int n = static_cast<int>(digits.size()); n < field.width; ++n) out += field.fill;
  out += digits;
}

void AppendMarker(std::string& out, const std::string& text, bool upper, bool lower) {
  for (char ch : text) {
    if (upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    out += ch;
  }
}

std::string Format(std::string_view p, const std::tm& t, const RegionalFormats& f) {
  std::string out;
  const std::string& marker = f.amPm[t.tm_hour >= 12 ? 1 : 0];
  Walk(
      p, [&](char ch) { out += ch; },
      [&](const Conversion& c, std::string_view text) {
        if (std::optional<Field> field = NumericField(c.letter, t)) {
          AppendNumber(out, *field, c);
        } else if (const char* composite = CompositePattern(c.letter)) {
          // Composites expand to fixed patterns: the recursion is one level deep.
          out += Format(composite, t, f);
        } else if (c.letter == 'p' || c.letter == 'P') {
          AppendMarker(out, marker, c.upper, c.letter == 'P');
        } else if (c.letter == 'n' || c.letter == 't' || c.letter == '%') {
          out += c.letter == 'n' ? '\n' : c.letter == 't' ? '\t' : '%';
        } else if (c.letter == 0) {
          out += text;  // a pattern ending inside a conversion: kept as written
        } else {
          // Names of months and days and the like belong to the locale.
          out += FormatByLocale(text, t);
        }
      });
  return out;
}

}  // namespace

char DateSeparatorOf(std::string_view p) {
  bool afterFirst = false;
  std::optional<char> separator;
  Walk(
      p,
      [&](char ch) {
        bool alnum =
            (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        // A separator is one character; a byte of a multi-byte character
        // (a year mark of East Asian dates, say) cannot be one.
        if (afterFirst && !separator && !alnum && ch >= ' ' && ch < 0x7F) separator = ch;
      },
      [&](const Conversion& c, std::string_view) {
        if (!afterFirst && (c.letter == 'D' || c.letter == 'F'))
          separator = c.letter == 'D' ? '/' : '-';
        afterFirst = true;
      });
  return separator.value_or('/');
}

std::string ExpandR(std::string_view pattern, std::string_view ampm) {
  std::string out;
  Walk(
      pattern, [&](char ch) { out += ch; },
      [&](const Conversion& c, std::string_view text) { out += c.letter == 'r' ? ampm : text; });
  return out;
}

std::string PatternFromPicture(std::string_view picture) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      // Quoted text up to the closing quote; two quotes inside are one.
      for (++i; i < picture.size(); ++i) {
        if (picture[i] != '\'') {
          out += picture[i] == '%' ? "%%" : std::string(1, picture[i]);
        } else if (i + 1 < picture.size() && picture[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          break;
        }
      }
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    i += run;
    const auto pick = [run](std::initializer_list<const char*> byLength) {
      return *(byLength.begin() + std::min(run, byLength.size()) - 1);
    };
    switch (c) {
      case 'd':
        out += pick({"%-d", "%d", "%a", "%A"});
        break;
      case 'M':
        out += pick({"%-m", "%m", "%b", "%B"});
        break;
      case 'y':
        out += pick({"%-y", "%y", "%Y"});
        break;
      case 'h':
        out += pick({"%-I", "%I"});
        break;
      case 'H':
        out += pick({"%-H", "%H"});
        break;
      case 'm':
        out += pick({"%-M", "%M"});
        break;
      case 's':
        out += pick({"%-S", "%S"});
        break;
      case 't':
        out += "%p";
        break;
      case 'g':
        break;
      case '%':
        out.append(2 * run, '%');
        break;
      default:
        out.append(run, c);
        break;
    }
  }
  return out;
}

std::string FormatLogDate(const std::tm& t, const RegionalFormats& f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04ld", t.tm_mday, f.dateSeparator, t.tm_mon + 1,
                f.dateSeparator, 1900L + t.tm_year);
  return buf;
}

std::string FormatLongTime(const std::tm& t, const RegionalFormats& f) {
  return Format(f.longTimeFormat, t, f);
}

std::string FormatShortDate(const std::tm& t, const RegionalFormats& f) {
  return Format(f.shortDateFormat, t, f);
}

}  // namespace corvale
