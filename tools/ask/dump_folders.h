// dump_folders.h -- the per-frame folders under --dumps DIR, made where DIR really is
//
// With several files or frames the bitmaps go to DIR/000000, DIR/000001, ... The tool makes
// each one inside DIR as opened (POSIX: mkdirat and openat relative to DIR; Windows: the wide
// calls) and refuses one that is a symbolic link or another reparse point rather than a
// folder of its own, so that a link planted in DIR cannot send the files elsewhere.
//
// The check and the library's use are two steps: the library is then handed the path
// DIR/000000 and opens it itself, at its first file, and from there on it holds that
// folder open and creates every file in it.
#ifndef BIZCARD_TOOL_DUMP_FOLDERS_H
#define BIZCARD_TOOL_DUMP_FOLDERS_H

#include <string>

namespace bizcard_tool {

struct DumpFolder {
  std::string path;      // parent/name, for the library
  bool created = false;  // made by this call, so RemoveDumpFolder may take it away again
};

// Makes `name` (one path component) inside the existing directory `parent`, or takes the
// folder that is there, and checks it is a directory and not a link. False, with `reason`,
// when it cannot be made, something else has the name, or it is a link.
bool MakeDumpFolder(const std::string& parent, const std::string& name, DumpFolder* folder,
                    std::string* reason);

// Removes a folder MakeDumpFolder created, when it is still empty: a frame the library
// refused leaves no folder behind.
void RemoveDumpFolder(const DumpFolder& folder);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_DUMP_FOLDERS_H
