// answers.cpp -- brightness in grey levels, what a person says of a pair, the y4m header
#include <algorithm>
#include <cmath>

#include "sequence/sequence.h"

namespace bizcard_eval {
namespace {

// Steps are measured against a first frame at least this bright, so that a step on a black
// frame stays a bounded factor.
constexpr double kDarkestMean = 8;

}  // namespace

SceneRecipe ApplyBrightness(const SequenceFrame& frame, double first_mean) {
  SceneRecipe recipe = frame.recipe;
  const double mean = std::max(first_mean, kDarkestMean);
  if (frame.exposure_levels != 0) {
    recipe.lighting.level *= std::max(0.05, 1 + frame.exposure_levels / mean);
  }
  if (frame.gain_levels != 0) {
    // The sensor's gain amplifies its noise with the signal.
    const double gain = std::max(0.05, 1 + frame.gain_levels / mean);
    recipe.lighting.gain *= gain;
    recipe.lighting.noise *= std::sqrt(gain);
  }
  return recipe;
}

PairAnswer AnswerPair(const SequenceFrame& after, double mean_before, double mean_after) {
  const double shift = std::fabs(mean_after - mean_before);
  PairAnswer answer;
  answer.change = after.moved || shift >= kChangeLevels;
  answer.still = !after.moved && shift <= kStillLevels;
  if (after.unsure && !after.moved) {
    answer.change_asked = answer.change;
    answer.still_asked = !answer.still;
    answer.still = false;
  }
  return answer;
}

double MeanLevel(const GreyImage& image) {
  uint64_t sum = 0;
  for (const uint8_t value : image.pixels) {
    sum += value;
  }
  return image.pixels.empty() ? 0.0
                              : static_cast<double>(sum) / static_cast<double>(image.pixels.size());
}

std::string Y4mHeader(size_t width, size_t height, int fps) {
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
         std::to_string(fps) + ":1 Ip A1:1 Cmono XCOLORRANGE=FULL\n";
}

}  // namespace bizcard_eval
