// frame_clock.cpp -- frame rates as written, and the time of each frame in integers
#include "read/frame_clock.h"

#include <limits>
#include <numeric>

#include "read/decimal_text.h"

namespace bizcard_tool {
namespace {

// A plain decimal holds at most this many digits: any more cannot fit a rate's terms.
constexpr size_t kMaxRateDigits = kMaxWholeDigits;

bool Reduced(int64_t numerator, int64_t denominator, FrameRate* rate) {
  if (numerator <= 0 || denominator <= 0) {
    return false;
  }
  const int64_t common = std::gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  if (numerator > kMaxRateTerm || denominator > kMaxRateTerm) {
    return false;
  }
  *rate = {numerator, denominator};
  return true;
}

// floor(frames * 1000 * den / num) without a product past 64 bits: with P = 1000 * den,
// frames = q * num + r and P = a * num + b, it is q * P + r * a + r * b / num, where r, a
// and b are all below num or P (both under 10^12).
bool Elapsed(int64_t frames, const FrameRate& rate, int64_t* ms) {
  const int64_t period = 1000 * rate.denominator;
  const int64_t q = frames / rate.numerator;
  const int64_t r = frames % rate.numerator;
  const int64_t a = period / rate.numerator;
  const int64_t b = period % rate.numerator;
  const int64_t rest = r * a + r * b / rate.numerator;
  const int64_t largest = std::numeric_limits<int64_t>::max();
  if (q > (largest - rest) / period) {
    return false;
  }
  *ms = q * period + rest;
  return true;
}

bool SameRate(const FrameRate& a, const FrameRate& b) {
  return a.numerator * b.denominator == b.numerator * a.denominator;
}

}  // namespace

bool ParseFrameRate(const std::string& text, FrameRate* rate) {
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    int64_t numerator = 0;
    int64_t denominator = 0;
    return ParseWholeNumber(text.substr(0, colon), kMaxRateDigits, &numerator) &&
           ParseWholeNumber(text.substr(colon + 1), kMaxRateDigits, &denominator) &&
           Reduced(numerator, denominator, rate);
  }
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  if ((whole.empty() && fraction.empty()) || whole.size() + fraction.size() > kMaxRateDigits) {
    return false;
  }
  int64_t numerator = 0;
  if (!ParseWholeNumber(whole + fraction, kMaxRateDigits, &numerator)) {
    return false;
  }
  int64_t denominator = 1;
  for (size_t i = 0; i < fraction.size(); ++i) {
    denominator *= 10;
  }
  return Reduced(numerator, denominator, rate);
}

bool IsDeclared(const FrameRate& rate) {
  return rate.numerator > 0 && rate.denominator > 0;
}

std::string RateProblem(const FrameRate& rate) {
  if (!IsDeclared(rate)) {
    return "no frame rate";
  }
  // Both terms have at most nine digits: the products stay below 10^13.
  if (rate.numerator > kMaxFramesPerSecond * rate.denominator) {
    return RateText(rate) + " frames a second is faster than " +
           std::to_string(kMaxFramesPerSecond) + ": two frames would share a millisecond";
  }
  if (1000 * rate.denominator > kMaxFramePeriodMs * rate.numerator) {
    return RateText(rate) + " frames a second is slower than one frame in " +
           std::to_string(kMaxFramePeriodMs / 1000) + " seconds";
  }
  return "";
}

std::string RateText(const FrameRate& rate) {
  return rate.denominator == 1
             ? std::to_string(rate.numerator)
             : std::to_string(rate.numerator) + ":" + std::to_string(rate.denominator);
}

bool FrameTimeMs(FrameClock* clock, const FrameRate& rate, int64_t index, int64_t* timeMs) {
  if (!clock->started) {
    *clock = {true, rate, 0, 0};  // the run's clock starts at its frame 0, read or not
  } else if (!SameRate(clock->rate, rate)) {
    // The new rate takes over at this frame, from the time the old one gives it.
    int64_t ms = 0;
    if (!Elapsed(index - clock->fromIndex, clock->rate, &ms) ||
        ms > std::numeric_limits<int64_t>::max() - clock->fromMs) {
      return false;
    }
    *clock = {true, rate, index, clock->fromMs + ms};
  }
  int64_t ms = 0;
  if (!Elapsed(index - clock->fromIndex, clock->rate, &ms) ||
      ms > std::numeric_limits<int64_t>::max() - clock->fromMs) {
    return false;
  }
  *timeMs = clock->fromMs + ms;
  return true;
}

}  // namespace bizcard_tool
