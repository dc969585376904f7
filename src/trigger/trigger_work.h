// trigger_work.h -- the capture trigger's work buffer: a header that carries the trigger's
// memory, then two frames packed
//
// The buffer is the caller's and holds no address, so that a copy of its bytes is a trigger
// of its own. The header starts with a magic and a layout version, names the size of the
// frames kept, and ends with a checksum of everything before it: a buffer that was never
// started, was overwritten or no longer holds its frames is told apart before anything in it
// is believed. It is read and written with memcpy, so the buffer's alignment matters to no
// one. The frames are two slots of width x height bytes after the header: the previous frame
// and the kept frame (trigger_states.h), which share one slot while they are one frame.
#ifndef BIZCARD_TRIGGER_WORK_H
#define BIZCARD_TRIGGER_WORK_H

#include <cstddef>
#include <cstdint>

#include "bizcard_analysis.h"
#include "trigger_states.h"

namespace bizcard {

inline constexpr uint32_t kWorkMagic = 0x52544342u;  // "BCTR" in the buffer's first bytes
inline constexpr uint32_t kWorkVersion = 2;  // raised whenever a field or its meaning changes
inline constexpr size_t kFrameSlots = 2;

// The header as it lies at the buffer's start. Fixed-width fields only, laid out without
// padding, so that the checksum covers every byte and no byte is left undefined.
struct WorkHeader {
  uint32_t magic;
  uint32_t version;
  int32_t width;  // of the frames kept; 0 (and height 0) before the first frame
  int32_t height;
  int64_t lastTime;  // the time of the previous frame
  int64_t runStart;
  uint32_t runFrames;
  uint32_t armed;
  uint32_t reserved;  // 0
  uint32_t heldCount;
  uint32_t chosen;
  uint32_t fired;
  uint32_t previousSlot;  // where the previous frame lies
  uint32_t keptSlot;      // where the kept frame lies
  bizcard_card held[kMaxHeldCards];
  uint64_t checksum;  // of every byte before it
};

// The frames start at this offset, a multiple of a cache line.
inline constexpr size_t kWorkHeaderBytes = (sizeof(WorkHeader) + 63) / 64 * 64;

// The buffer's bytes for frames of width x height, 0 for a size the locator refuses.
size_t WorkBytes(int32_t width, int32_t height);

// The header of a trigger that has seen no frame, `fired` carried over.
WorkHeader FreshHeader(uint32_t fired);

// Reads the header of `work` (`size` bytes) into `header`: false when the buffer is too small
// for one, was not started, is damaged, or cannot hold the frames it names.
bool LoadHeader(const void* work, size_t size, WorkHeader* header);

// Writes `header` with its checksum at the start of `work`.
void SaveHeader(void* work, WorkHeader header);

TriggerMemory MemoryOf(const WorkHeader& header);
void PutMemory(const TriggerMemory& memory, WorkHeader* header);

// The pixels of frame slot `slot`, packed width x height, of a buffer whose header names that
// size.
const uint8_t* SlotPixels(const void* work, const WorkHeader& header, uint32_t slot);

// Copies the pixels of `frame` (any accepted layout) packed into slot `slot`.
void StoreFrame(void* work, const WorkHeader& header, uint32_t slot, const bizcard_frame& frame);

}  // namespace bizcard

#endif  // BIZCARD_TRIGGER_WORK_H
