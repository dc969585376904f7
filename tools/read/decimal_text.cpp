// decimal_text.cpp -- checking a plain decimal number before strtod reads it
#include "read/decimal_text.h"

#include <cstdlib>

namespace bizcard_tool {
namespace {

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace

bool ParseDecimal(const std::string& text, double* value) {
  if (text.empty() || text.size() > kMaxDecimalChars) {
    return false;
  }
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      ++digits;
    }
  }
  if (i != text.size() || digits == 0) {
    return false;
  }
  // The tool never sets a locale, so strtod reads '.' as the decimal point.
  *value = std::strtod(text.c_str(), nullptr);
  return true;
}

}  // namespace bizcard_tool
