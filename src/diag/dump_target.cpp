// dump_target.cpp -- WriteDump and the folder of a call's dumps
#include "dump_target.h"

#include "save_debug_bmp.h"

namespace bizcard {
namespace {

// Opens the folder at the call's first dump; FileFailure::kNone when it is open.
FileFailure Reach(const DumpTarget& target, DumpFolder* folder) {
  if (!folder->tried) {
    // Marked before the open, so a failed open is not tried again: later dumps sharing this folder
    // get the failure it left behind.
    folder->tried = true;
    const char* path = target.mode == DumpMode::kDirectory ? target.directory : nullptr;
    folder->open = FolderOpen(&folder->folder, path);
  }
  return folder->open ? FileFailure::kNone : folder->folder.failure;
}

}  // namespace

DumpTarget ForOneCall(const DumpTarget& target, DumpFolder* folder) {
  DumpTarget call = target;
  // The copy keeps the tally pointer, so its dumps still count in the caller's tally.
  call.folder = folder;
  return call;
}

// Resetting the record clears `tried` too, so a later dump through it would open the folder
// afresh.
void CloseDumpFolder(DumpFolder* folder) {
  if (folder->open) {
    FolderClose(&folder->folder);
  }
  *folder = DumpFolder{};
}

int32_t WriteDump(const DumpTarget& target, const char* name, const FrameView& raster) {
  if (target.mode == DumpMode::kNone) {
    return 0;
  }
  DumpFolder own{};
  DumpFolder* folder = target.folder != nullptr ? target.folder : &own;
  FileFailure failure = Reach(target, folder);
  if (failure == FileFailure::kNone) {
    failure = SaveDebugBmpIn(folder->folder, name, raster);
  }
  if (folder == &own) {
    CloseDumpFolder(&own);
  }
  DumpTally* tally = target.tally;
  if (tally != nullptr) {
    ++(failure == FileFailure::kNone ? tally->written : tally->failed);
    // A success stores kNone again and a failure sticks: written, failed, failed gives 1 and 2,
    // with the second dump's reason kept.
    if (tally->firstFailure == FileFailure::kNone) {
      tally->firstFailure = failure;
    }
  }
  return failure == FileFailure::kNone ? 1 : 0;
}

}  // namespace bizcard
