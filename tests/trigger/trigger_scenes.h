// trigger_scenes.h -- painted frame sequences for the capture trigger's tests (cards laid
// down, nudged, added and taken away by a hand, lighting that drifts or jumps) and the runs
// that feed them to a trigger
//
// Each frame is the locator tests' desk and cards (api/locate_support.h) with a new seed for
// its noise, as a sensor's noise changes from frame to frame, a "hand" painted over them as a
// dark soft-edged blob, and the light shifted by a number of grey levels.
#ifndef BIZCARD_TRIGGER_SCENES_H
#define BIZCARD_TRIGGER_SCENES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "api/api_support.h"
#include "api/locate_support.h"
#include "bizcard_analysis.h"

namespace bizcard_trigger_test {

using bizcard_api_test::CardPlacement;
using bizcard_api_test::Grey;

// A hand, or whatever the host's user moves over the desk: an ellipse of dark grey.
struct Hand {
  double centreX;
  double centreY;
  double radiusX;
  double radiusY;
};

// What the camera sees at one moment.
struct Shot {
  std::vector<CardPlacement> cards;
  std::vector<Hand> hands;
  int light = 0;  // grey levels added to every pixel
};

Grey Paint(int32_t width, int32_t height, const Shot& shot, uint32_t seed);

// One frame of a sequence and the states the trigger may give it: most frames allow one;
// where the motion measure's sensitivity decides between two (a slide of half a pixel a
// frame), both are listed.
struct Beat {
  Shot shot;
  std::vector<bizcard_trigger_state> allowed;
};

struct Sequence {
  std::string name;
  int32_t width;
  int32_t height;
  int64_t frameMs;  // the time between frames
  int settleMs;
  std::vector<Beat> beats;
  int fired;  // ready fired this often by the end
};

// The sequences with their required states, at `width` x `height` (320 x 240 and up).
std::vector<Sequence> Sequences(int32_t width, int32_t height);

// A card lying in the middle of the frame, its long side 45 % of the width, turned by
// `degrees`, moved by (dx, dy) pixels.
CardPlacement MiddleCard(int32_t width, int32_t height, double dx = 0, double dy = 0,
                         double degrees = 30.0);

// The painted frames of a sequence, in order (the seed of frame i is i + 1).
std::vector<Grey> PaintSequence(const Sequence& sequence);

// A trigger on a work buffer of its own (aligned for a double) of `bytes`, started.
class Trigger {
 public:
  explicit Trigger(size_t bytes);
  Trigger(const Trigger&) = delete;
  Trigger& operator=(const Trigger&) = delete;

  bizcard_trigger& record() { return trigger_; }
  unsigned char* work() { return reinterpret_cast<unsigned char*>(storage_.data()); }
  // The buffer's bytes as they are now.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<double> storage_;
  bizcard_trigger trigger_{};
};

struct Fed {
  bizcard_status status;
  bizcard_trigger_result result;
};

// Feeds `frames` to `trigger` at the sequence's times (frame i at i * frameMs) with its
// settle time, the analyses' options from `options` when given.
std::vector<Fed> FeedSequence(Trigger* trigger, const Sequence& sequence,
                              const std::vector<bizcard_frame>& frames,
                              const bizcard_trigger_options* options = nullptr);

// The same on a trigger of its own, sized for the sequence's frames.
std::vector<Fed> FeedSequence(const Sequence& sequence, const std::vector<bizcard_frame>& frames);

// Every frame judged, in a state its beat allows, with a card exactly when the state holds
// one, and ready fired as often as the sequence says.
void ExpectStates(const Sequence& sequence, const std::vector<Fed>& fed);

// Every field of two records, the doubles bit for bit.
bool SameResult(const bizcard_trigger_result& a, const bizcard_trigger_result& b);

// Two runs bit for bit: statuses and whole result records.
void ExpectSameRuns(const std::vector<Fed>& actual, const std::vector<Fed>& expected,
                    const std::string& what);

}  // namespace bizcard_trigger_test

#endif  // BIZCARD_TRIGGER_SCENES_H
