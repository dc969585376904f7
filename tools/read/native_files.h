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

// Opens, for reading in binary, an image the tool found named somewhere (a labels file)
// rather than one the command line names: it must be a regular file. It is opened without
// waiting and looked at before a byte is read, so that a FIFO or a device there is refused
// instead of waited on or read without end. nullptr, with `reason` ("cannot open: ...",
// "not a regular file (a FIFO)"), when it cannot be opened or is not a regular file.
std::FILE* OpenRegularFile(const std::string& name, std::string* reason);

// What a name holds, its last component not followed.
enum class NameKind : uint8_t {
  kAbsent,     // nothing, or nothing that can be told (the error shows when it is written)
  kRegular,    // a regular file
  kDirectory,  // a directory
  // Anything else: a symbolic link, a FIFO, a device, a socket; on Windows a device name
  // (NUL, CON, COM1, ... with or without an extension, \\.\...) or a reparse point.
  kOther,
};
NameKind LookAtName(const std::string& name);

// Opens `name` for writing in binary as a shell's redirection does: what a link leads to,
// created when missing and emptied when it is a regular file. A FIFO is opened without
// waiting, so one without a reader fails at once (ENXIO) instead of hanging. Returns a
// descriptor, or -1 with errno set; `terminal` says whether it is a terminal (on Windows a
// console) and `regular` whether it is a regular file.
int OpenOutputDirectly(const std::string& name, bool* terminal, bool* regular);

// Standard input and output carry bytes, not text: y4m in, pictures out. Windows would
// otherwise turn their line feeds into CR LF and stop at a byte 26.
void MakeBinary(std::FILE* stream);

// Whether the stream is a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_NATIVE_FILES_H
