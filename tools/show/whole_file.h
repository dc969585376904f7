// whole_file.h -- writing an output: a file whole or not at all, anything else as a
// redirection would
#ifndef BIZCARD_TOOL_WHOLE_FILE_H
#define BIZCARD_TOOL_WHOLE_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace bizcard_tool {

// Whether an output is text a terminal may show (a report) or a picture, which is never
// written to a terminal.
enum class OutputBytes : uint8_t { kText, kBinary };

// Writes `size` bytes at `data` to `path`. A regular file, or a name that holds nothing, is
// written under a temporary name beside it and renamed into place: `path` is either the
// old file or the whole new one, never a file cut short by a full disk. A directory is
// refused. Anything else (a symbolic link, a FIFO, a device; on Windows NUL, CON and the
// other device names) is opened and written as a shell's redirection would, through the
// link; a FIFO without a reader is refused at once rather than waited on, and a terminal
// for `kBinary` bytes. On failure returns false with `reason` set to
// "cannot write <what>: <cause>".
bool WriteWholeFile(const std::string& path, const void* data, size_t size, const char* what,
                    std::string* reason, OutputBytes bytes);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_WHOLE_FILE_H
