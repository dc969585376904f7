// native_files.h -- file names and file calls, the same on every system
#ifndef BIZCARD_TOOL_NATIVE_FILES_H
#define BIZCARD_TOOL_NATIVE_FILES_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bizcard_tool {

// Inside the tool every file name is UTF-8, as the command line gives it on POSIX systems.
// On Windows the names arrive in UTF-16 and are converted once (Utf8Arguments); these
// functions turn them back into wide names at each call, so a name outside the ANSI code
// page opens as it was typed.

// The command line's arguments after the program name, in UTF-8. On Windows `argv` is the
// wide one that wmain receives.
#ifdef _WIN32
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
#else
std::vector<std::string> Utf8Arguments(int argc, char** argv);
#endif

std::filesystem::path PathFromUtf8(const std::string& name);
std::string Utf8FromPath(const std::filesystem::path& path);

// The name's extension with its dot, in lower case: ".png" for "Card.PNG".
std::string LowerExtension(const std::string& name);

// std::fopen by a UTF-8 name.
std::FILE* OpenFile(const std::string& name, const char* mode);

struct FileFacts {
  bool regular = false;
  bool directory = false;
  int64_t size = 0;
};
// stat by a UTF-8 name; false with errno set when the name cannot be looked up.
bool StatName(const std::string& name, FileFacts* facts);
// fstat of an open file; false when it cannot be told.
bool StatOpenFile(std::FILE* file, FileFacts* facts);
// Whether the name can be opened for reading; false with errno set when not.
bool CanRead(const std::string& name);

// Standard input and output carry bytes, not text: y4m in, pictures out. Windows would
// otherwise turn their line feeds into CR LF and stop at a byte 26.
void MakeBinary(std::FILE* stream);

// Whether the stream is a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_NATIVE_FILES_H
