// frame_clock.h -- the times of a sequence's frames, from its frame rate
//
// `watch --trigger` hands the capture trigger a time for every frame: the frame's index
// times 1000 over the rate, in whole milliseconds, rounded down. Each time is worked out
// from the index alone, in integers, so that no rounding adds up over a long recording; a
// source with another rate takes over from the time of its first frame under the rate
// before. The rate is a stream's F tag or --fps, which overrides it.
#ifndef BIZCARD_TOOL_FRAME_CLOCK_H
#define BIZCARD_TOOL_FRAME_CLOCK_H

#include <cstdint>
#include <string>

#include "read/grey_frame.h"

namespace bizcard_tool {

// A rate's numerator and denominator have at most nine digits (as the F tag's terms), so
// that every product the clock forms fits 64 bits.
inline constexpr int64_t kMaxRateTerm = 999999999;
// Faster than this, two frames could fall into the same millisecond, which the trigger
// refuses; slower, a frame an hour, is no camera's.
inline constexpr int64_t kMaxFramesPerSecond = 1000;
inline constexpr int64_t kMaxFramePeriodMs = 3600000;

// --fps as given: frames a second as a plain decimal ("25", "29.97", "0.5") or a fraction
// NUM:DEN ("30000:1001"), reduced. False when it is neither, or has too many digits.
bool ParseFrameRate(const std::string& text, FrameRate* rate);

// Whether `rate` gives frame times: declared, and from a frame an hour to 1000 a second.
bool IsDeclared(const FrameRate& rate);
// "" when it does; else why not ("1200 frames a second is faster than 1000: two frames would
// share a millisecond").
std::string RateProblem(const FrameRate& rate);

// "25", "30000:1001": the rate as a person writes it.
std::string RateText(const FrameRate& rate);

// The clock of one run: the rate in force and where it took over.
struct FrameClock {
  bool started = false;
  FrameRate rate;
  int64_t fromIndex = 0;  // the first frame under `rate`
  int64_t fromMs = 0;     // and its time
};

// The time of frame `index` (counting every frame of the run, read or not) under `rate`,
// which must have no RateProblem; indices only go up. False when the time would pass
// 64 bits, which no recording reaches.
bool FrameTimeMs(FrameClock* clock, const FrameRate& rate, int64_t index, int64_t* timeMs);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_FRAME_CLOCK_H
