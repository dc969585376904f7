// file_io.h -- files by name, for the diagnostic dumps
//
// A thin layer over the C library's binary file calls. It exists so that tests can cut the
// Nth write short and see that the writer notices (test_hooks.h); nothing else goes through it.
#ifndef BIZCARD_FILE_IO_H
#define BIZCARD_FILE_IO_H

#include <cstddef>

namespace bizcard {

struct OutputFile;  // opaque

// Creates or truncates `name` for binary writing ("wb"); null when it cannot be opened.
OutputFile* FileCreate(const char* name);

// Lends the file a buffer of the caller's in which the C library gathers the writes, so that
// many row-sized writes reach the system as a few large ones. Call it before the first write;
// `buffer` must stay valid until FileClose. The writes and their count are unchanged.
void FileGatherIn(OutputFile* file, char* buffer, size_t size);

// Writes `size` bytes; returns how many were written (fewer on failure).
size_t FileWrite(OutputFile* file, const void* bytes, size_t size);

// Closes the file; what the close reports is not looked at by any caller.
void FileClose(OutputFile* file);

}  // namespace bizcard

#endif  // BIZCARD_FILE_IO_H
