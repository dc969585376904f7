// text_escape.cpp -- controls and bytes that are not UTF-8, written as \xNN
#include "read/text_escape.h"

#include <algorithm>
#include <cstdio>

namespace bizcard_tool {
namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;

// Continuation bytes have 10 as their top two bits, which is 0x80 to 0xBF.
bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Taking the byte unsigned keeps %02X to two digits, so four characters and the NUL fit in the
// buffer.
void AppendEscaped(unsigned char byte, std::string* out) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  *out += escaped;
}

}  // namespace

// The caller must keep i below text.size(). An ASCII byte also gives 0, so EscapedText deals with
// those before it calls this.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The second byte's range for each lead byte shuts out overlong forms (E0, F0),
  // surrogates (ED) and code points above U+10FFFF (F4).
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // This comes before any later byte is read, so a sequence cut off by the end of the text counts
  // as malformed.
  if (i + length > text.size()) {
    return 0;
  }
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if (second < low || second > high) {
    return 0;
  }
  // Only the second byte has a narrowed range; the third and fourth may be any continuation byte.
  for (size_t k = 2; k < length; ++k) {
    if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) {
      return 0;
    }
  }
  return length;
}

// The length test comes first so that text[i + 1] is known to exist. Lead 0xC2 covers U+0080 to
// U+00BF, and a second byte up to 0x9F picks the lower half.
bool IsC1Control(const std::string& text, size_t i, size_t length) {
  return length == 2 && static_cast<unsigned char>(text[i]) == 0xC2 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

std::string EscapedText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < kFirstPrintable || byte == kDelete) {
      AppendEscaped(byte, &out);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0 || IsC1Control(text, i, length)) {
      // A stray byte alone; a C1 control as both bytes of its encoding.
      const size_t shown = length == 0 ? 1 : length;
      for (size_t k = 0; k < shown; ++k) {
        AppendEscaped(static_cast<unsigned char>(text[i + k]), &out);
      }
      // After a malformed lead only one byte is passed, so the next is judged afresh: E2 41 comes
      // out as \xE2 followed by A.
      i += shown;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

std::string EscapedLines(const std::string& text) {
  std::string out;
  size_t start = 0;
  // Text that ends in '\n' leaves start at its size and ends the loop; an unfinished last line is
  // escaped without gaining a line feed.
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      out += EscapedText(text.substr(start));
      break;
    }
    out += EscapedText(text.substr(start, end - start)) + '\n';
    start = end + 1;
  }
  return out;
}

std::string Printable(const std::string& text, size_t limit) {
  std::string out;
  // The limit counts input bytes, so the result can be four times as long, plus the dots.
  // Multi-byte characters are escaped byte by byte, so the cut may fall inside one.
  const size_t shown = std::min(text.size(), limit);
  for (size_t i = 0; i < shown; ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", ch);
      out += escaped;
    }
  }
  return shown < text.size() ? out + "..." : out;
}

}  // namespace bizcard_tool
