// trigger_work.h -- the capture trigger's work buffer: a header that carries the trigger's
// memory, then three slots of a frame's places
//
// The buffer is the caller's and holds no address, so that a copy of its bytes is a trigger
// of its own. The header starts with a magic and a layout version, names the size of the
// frames kept, and ends with a checksum of everything before it: a buffer that was never
// started, was overwritten or no longer holds its frames is told apart before anything in it
// is believed. It is read and written with memcpy. A frame is remembered as the motion
// measure reads it, its places (motion.h), so that each frame is read once and no pixel is
// copied: three slots after the header, each room for the most places a frame of the header's
// size can give, hold the previous frame and the kept frame (trigger_states.h), which share
// one slot while they are one frame, and the frame being fed, read into a slot neither uses,
// so that a frame refused leaves both as they were. The planes are read where they lie: the
// buffer must be aligned for a uint16_t.
#ifndef BIZCARD_TRIGGER_WORK_H
#define BIZCARD_TRIGGER_WORK_H

#include <cstddef>
#include <cstdint>

#include "../motion/motion.h"
#include "bizcard_analysis.h"
#include "trigger_states.h"

namespace bizcard {

inline constexpr uint32_t kWorkMagic = 0x52544342u;  // "BCTR" in the buffer's first bytes
inline constexpr uint32_t kWorkVersion = 3;  // raised whenever a field or its meaning changes
inline constexpr uint32_t kFrameSlots = 3;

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
  int32_t areaLeft;       // the motion measure's area the places were read from
  int32_t areaTop;
  int32_t areaWidth;
  int32_t areaHeight;
  bizcard_card held[kMaxHeldCards];
  uint64_t checksum;  // of every byte before it
};

// The slots start at this offset, a multiple of a cache line.
inline constexpr size_t kWorkHeaderBytes = (sizeof(WorkHeader) + 63) / 64 * 64;

// The buffer's bytes for frames of width x height, 0 for a size the locator refuses; never
// less for a larger frame.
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

// The motion measure's area the header names.
MotionArea AreaOf(const WorkHeader& header);

// The places of slot `slot` of a buffer whose header names their frame's size and area.
PlacePlanes SlotPlanes(void* work, const WorkHeader& header, uint32_t slot);

// A slot that holds neither the previous frame nor the kept one.
uint32_t FreeSlot(const WorkHeader& header);

}  // namespace bizcard

#endif  // BIZCARD_TRIGGER_WORK_H
