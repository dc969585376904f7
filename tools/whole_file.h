// whole_file.h -- writing an output file so that it appears whole or not at all
#ifndef BIZCARD_TOOL_WHOLE_FILE_H
#define BIZCARD_TOOL_WHOLE_FILE_H

#include <cstddef>
#include <string>

namespace bizcard_tool {

// Writes `size` bytes at `data` under a temporary name beside `path`, then renames it into
// place: `path` is either the old file or the whole new one, never a file cut short by a full
// disk. On failure returns false with `reason` set to "cannot write <what>: <cause>".
bool WriteWholeFile(const std::string& path, const void* data, size_t size, const char* what,
                    std::string* reason);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_WHOLE_FILE_H
