// grey_image.h -- reading grey frames from image files
//
// Every file is taken as untrusted: its format is decided from its first bytes (never from
// its name), its header is checked against the frame caps (frame_caps.h) before anything is
// allocated, and a file that is cut short, inconsistent or undecodable is an error, never a
// frame. Formats read: PNG, JPEG, binary PGM / PPM (P5, P6) and uncompressed 8-, 24- and
// 32-bit BMP; colour becomes grey with the Rec. 601 luma weights.
#ifndef BIZCARD_TOOL_GREY_IMAGE_H
#define BIZCARD_TOOL_GREY_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "read/grey_frame.h"

namespace bizcard_tool {

// Reads the image file `path` ("-" for standard input), opening it once. On failure returns
// false and sets `reason` to a short phrase in printable characters, without the file name:
// "cannot open: No such file or directory", "not an image", "truncated PNG file", ...
bool LoadGreyImage(const std::string& path, GreyFrame* frame, std::string* reason);

// The same for a name the user did not give as a source (a directory's entry, a line of a
// labels file): it must be a regular file, opened without blocking, so that a FIFO or a
// device under the name is refused instead of waited on or read without end.
bool LoadRegularImage(const std::string& path, GreyFrame* frame, std::string* reason);

// The same from a stream already open, of which `prefix` (possibly empty) has been read.
// `name` only serves to recognise a TGA file, which has no signature. `file` is not closed.
bool ReadGreyImage(std::FILE* file, const std::string& prefix, const std::string& name,
                   GreyFrame* frame, std::string* reason);

// Decodes a whole image file held in memory: the format from its first bytes, then that
// format's decoder. `frame` is left empty on failure.
bool DecodeGreyImage(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason);

// Whether a file name carries one of the extensions the tool picks up from a directory.
bool HasImageExtension(const std::string& name);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_GREY_IMAGE_H
