// random.h -- the generator's own random numbers and hashes: the same bits on every machine
//
// Nothing here calls the C library's generators or a transcendental function: integer
// mixing only, turned into doubles by exact scaling, so a seed gives the same scene
// everywhere.
#ifndef BIZCARD_EVAL_SCENE_RANDOM_H
#define BIZCARD_EVAL_SCENE_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace bizcard_eval {

// The splitmix64 finaliser: a strong 64-bit hash of one word.
uint64_t Mix64(uint64_t x);

// A seed of its own for stream `stream` of `seed`, so that adding a draw to one part of a
// scene does not move the others.
uint64_t SubSeed(uint64_t seed, uint64_t stream);

// A hash of a lattice point, as a double in [0, 1).
double LatticeValue(uint64_t seed, int64_t ix, int64_t iy);

// xoshiro256**, seeded through splitmix64.
class Rng {
 public:
  explicit Rng(uint64_t seed);
  uint64_t Next();
  double Uniform();                       // [0, 1)
  double Range(double low, double high);  // [low, high)
  size_t Below(size_t count);             // 0 .. count - 1; 0 for a count of 0
  bool Chance(double probability);
  // Close to a standard normal: the sum of four uniforms, centred and scaled to variance 1.
  double Normal();

 private:
  uint64_t state_[4];
};

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_RANDOM_H
