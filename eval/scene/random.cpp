// random.cpp -- splitmix64, xoshiro256** and the lattice hash
#include "scene/random.h"

namespace bizcard_eval {
namespace {

// Seeds advance by this odd step and Mix64 scrambles each one. SubSeed jumps straight to a given
// step, while Rng's constructor walks four of them to fill its state.
constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
// 2^-53: a 53-bit integer times this is a double in [0, 1), exactly.
constexpr double kUnit53 = 1.0 / 9007199254740992.0;
// sqrt(3): four uniforms sum to variance 1/3.
constexpr double kSqrt3 = 1.7320508075688772;

uint64_t Rotl(uint64_t x, int k) {
  // `k` must be 1 to 63: at 0 the right shift would be by 64, which is undefined.
  return (x << k) | (x >> (64 - k));
}

}  // namespace

uint64_t Mix64(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

uint64_t SubSeed(uint64_t seed, uint64_t stream) {
  return Mix64(seed + kGolden * (stream + 1));
}

double LatticeValue(uint64_t seed, int64_t ix, int64_t iy) {
  const uint64_t h = Mix64(seed ^ Mix64(static_cast<uint64_t>(ix) * 0xD6E8FEB86659FD93ULL ^
                                        static_cast<uint64_t>(iy) * 0xA0761D6478BD642FULL));
  return static_cast<double>(h >> 11) * kUnit53;
}

Rng::Rng(uint64_t seed) {
  // Mix64 is one-to-one and the four seeds differ, so the words differ too and the state is never
  // all zero, where xoshiro would stick.
  for (uint64_t& word : state_) {
    seed += kGolden;
    word = Mix64(seed);
  }
}

uint64_t Rng::Next() {
  const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  // Saved before state_[1] changes below.
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

double Rng::Uniform() {
  return static_cast<double>(Next() >> 11) * kUnit53;
}

double Rng::Range(double low, double high) {
  return low + (high - low) * Uniform();
}

size_t Rng::Below(size_t count) {
  if (count == 0) {
    return 0;
  }
  const auto index = static_cast<size_t>(Uniform() * static_cast<double>(count));
  // For a huge count the product can round up to `count` itself.
  return index < count ? index : count - 1;
}

bool Rng::Chance(double probability) {
  return Uniform() < probability;
}

double Rng::Normal() {
  // The sum has mean 2, so results stay within about 3.46 of zero.
  const double sum = Uniform() + Uniform() + Uniform() + Uniform();
  return (sum - 2.0) * kSqrt3;
}

}  // namespace bizcard_eval
