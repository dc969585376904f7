// trigger_work.cpp -- the capture trigger's work buffer: its size, header and frame slots
#include "trigger_work.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "../locate/locate.h"
#include "../motion/motion_tuning.h"
#include "../motion/reduce_places.h"

namespace bizcard {
namespace {

static_assert(sizeof(bizcard_card) == 96, "a held card is 12 eight-byte fields, no padding");
static_assert(offsetof(WorkHeader, held) == 80 &&
                  offsetof(WorkHeader, checksum) == 80 + kMaxHeldCards * sizeof(bizcard_card) &&
                  sizeof(WorkHeader) == offsetof(WorkHeader, checksum) + sizeof(uint64_t),
              "the header has no padding byte");
// The slots of the most places and the header fit a size_t, on 32-bit systems too.
static_assert(static_cast<uint64_t>(kMaxPlaces) * 3 * sizeof(uint16_t) <=
              (std::numeric_limits<size_t>::max() - kWorkHeaderBytes) / kFrameSlots);

// FNV-1a over the header's bytes before its checksum.
uint64_t ChecksumOf(const WorkHeader& header) {
  unsigned char bytes[offsetof(WorkHeader, checksum)];
  std::memcpy(bytes, &header, sizeof bytes);
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char b : bytes) {
    hash = (hash ^ b) * 1099511628211ull;
  }
  return hash;
}

// A slot's bytes: room for the three planes of the most places its frame's size can give.
size_t SlotBytes(int32_t width, int32_t height) {
  return 3 * MostPlacesWithin(width, height) * sizeof(uint16_t);
}

// Whether the header's area lies inside its frame and is one the motion measure takes.
bool AreaFitsFrame(const WorkHeader& h) {
  return h.areaLeft >= 0 && h.areaTop >= 0 && h.areaWidth >= BIZCARD_LOCATE_MIN_SIDE &&
         h.areaHeight >= BIZCARD_LOCATE_MIN_SIDE && h.areaWidth <= h.width - h.areaLeft &&
         h.areaHeight <= h.height - h.areaTop;
}

bool IsFlag(uint32_t value) {
  return value == 0 || value == 1;
}

}  // namespace

size_t WorkBytes(int32_t width, int32_t height) {
  if (!IsLocatableSize(width, height)) {
    return 0;
  }
  return kWorkHeaderBytes + kFrameSlots * SlotBytes(width, height);
}

WorkHeader FreshHeader(uint32_t fired) {
  WorkHeader h;
  std::memset(&h, 0, sizeof h);
  h.magic = kWorkMagic;
  h.version = kWorkVersion;
  PutMemory(FreshMemory(fired), &h);
  return h;
}

bool LoadHeader(const void* work, size_t size, WorkHeader* header) {
  if (work == nullptr || size < kWorkHeaderBytes) {
    return false;
  }
  WorkHeader h;
  std::memcpy(&h, work, sizeof h);
  if (h.magic != kWorkMagic || h.version != kWorkVersion || h.checksum != ChecksumOf(h)) {
    return false;
  }
  // The checksum holds against damage; these hold against a header that is whole but could
  // not have been written here.
  const bool noFrame = h.width == 0 && h.height == 0;
  if (!noFrame && (WorkBytes(h.width, h.height) == 0 || size < WorkBytes(h.width, h.height) ||
                   !AreaFitsFrame(h))) {
    return false;
  }
  if (h.runFrames < 1 || h.runFrames > kMostRunFrames || !IsFlag(h.armed) || h.reserved != 0 ||
      h.heldCount > kMaxHeldCards || h.chosen >= std::max<uint32_t>(h.heldCount, 1) ||
      h.fired > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
      h.previousSlot >= kFrameSlots || h.keptSlot >= kFrameSlots ||
      (noFrame && (h.areaLeft | h.areaTop | h.areaWidth | h.areaHeight) != 0)) {
    return false;
  }
  *header = h;
  return true;
}

void SaveHeader(void* work, WorkHeader header) {
  header.checksum = ChecksumOf(header);
  std::memcpy(work, &header, sizeof header);
}

TriggerMemory MemoryOf(const WorkHeader& header) {
  TriggerMemory m = FreshMemory(header.fired);
  m.runStart = header.runStart;
  m.runFrames = header.runFrames;
  m.armed = header.armed != 0;
  m.heldCount = header.heldCount;
  m.chosen = header.chosen;
  std::copy(header.held, header.held + kMaxHeldCards, m.held);
  return m;
}

void PutMemory(const TriggerMemory& memory, WorkHeader* header) {
  header->runStart = memory.runStart;
  header->runFrames = memory.runFrames;
  header->armed = memory.armed ? 1 : 0;
  header->heldCount = memory.heldCount;
  header->chosen = memory.chosen;
  header->fired = memory.fired;
  std::copy(memory.held, memory.held + kMaxHeldCards, header->held);
}

MotionArea AreaOf(const WorkHeader& header) {
  return MotionArea{header.areaLeft, header.areaTop, header.areaWidth, header.areaHeight};
}

PlacePlanes SlotPlanes(void* work, const WorkHeader& header, uint32_t slot) {
  auto* slots = static_cast<uint8_t*>(work) + kWorkHeaderBytes;
  return PlanesAt(slots + slot * SlotBytes(header.width, header.height),
                  PlaceGridOf(header.areaWidth, header.areaHeight));
}

uint32_t FreeSlot(const WorkHeader& header) {
  uint32_t slot = 0;
  while (slot == header.previousSlot || slot == header.keptSlot) {
    ++slot;
  }
  return slot;
}

}  // namespace bizcard
