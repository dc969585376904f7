// text_escape.h -- text that leaves the tool for a terminal: names as they are, controls shown
//
// File names, stream labels and the reasons built from them reach standard output and
// standard error. A name may hold anything but '/' and NUL: a line feed that forges an
// answer line, an escape sequence that rewrites the terminal, bytes that are not UTF-8.
// Every line the tool prints passes through EscapedText (or EscapedLines for a block of
// lines), so such bytes show as \xNN and valid UTF-8 names stay readable as they are.
#ifndef BIZCARD_TOOL_TEXT_ESCAPE_H
#define BIZCARD_TOOL_TEXT_ESCAPE_H

#include <cstddef>
#include <string>

namespace bizcard_tool {

// The length of the well-formed UTF-8 sequence of two to four bytes at text[i] (no overlong
// form, no surrogate, nothing above U+10FFFF), or 0 when the bytes there are not one.
size_t Utf8SequenceLength(const std::string& text, size_t i);

// Whether the well-formed sequence of `length` bytes at text[i] encodes a C1 control,
// U+0080 to U+009F.
bool IsC1Control(const std::string& text, size_t i, size_t length);

// `text` for a terminal, as one line: C0 controls (line feeds among them), DEL, C1
// controls and every byte that is not part of well-formed UTF-8 written as \xNN (a C1
// control as the two bytes of its encoding, \xC2\x9B); all else, valid UTF-8 included, as
// it is.
std::string EscapedText(const std::string& text);

// The same for text of several lines, each ending in '\n': the line feeds stay.
std::string EscapedLines(const std::string& text);

// `text` with every byte outside printable ASCII written as \xNN, cut to `limit` bytes of
// the original: for anything taken from a file that goes into a message.
std::string Printable(const std::string& text, size_t limit = 64);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_TEXT_ESCAPE_H
