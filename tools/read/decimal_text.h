// decimal_text.h -- plain decimal numbers as a person writes them, and nothing else
//
// The locator's options and the corners of a labels file are decimal numbers: an optional
// sign, digits and an optional fraction ("0.02", "-3", "120.5", ".5"). strtod alone would
// also take "inf", "nan", hexadecimal and exponents, and leading spaces, none of which a
// label or a limit is meant to be. Times, counts, pixel coordinates and a frame rate's terms
// are whole numbers: digits alone.
#ifndef BIZCARD_TOOL_DECIMAL_TEXT_H
#define BIZCARD_TOOL_DECIMAL_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace bizcard_tool {

// Longer numbers are refused: no label or limit needs more digits than a double holds.
inline constexpr size_t kMaxDecimalChars = 32;

// The value of `text` when it is a plain decimal number of at most kMaxDecimalChars
// characters; false, and `value` untouched, otherwise.
bool ParseDecimal(const std::string& text, double* value);

// Whole numbers of more digits do not fit an int64_t.
inline constexpr size_t kMaxWholeDigits = 18;

// The value of `text` when it is digits alone, at most `maxDigits` of them (at most
// kMaxWholeDigits); false, and `value` untouched, otherwise.
inline bool ParseWholeNumber(const std::string& text, size_t maxDigits, int64_t* value) {
  if (text.empty() || text.size() > maxDigits || text.size() > kMaxWholeDigits) {
    return false;
  }
  int64_t result = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') {
      return false;
    }
    result = result * 10 + (ch - '0');
  }
  *value = result;
  return true;
}

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_DECIMAL_TEXT_H
