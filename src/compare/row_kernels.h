// row_kernels.h -- the three per-row steps of the comparison pass, each in its builds
//
// The pass over the bands (reduce_and_count.cpp) calls these a row at a time. Each has a
// portable build, plain byte and word arithmetic for the vectoriser, and on x86-64 Linux a
// hand-written AVX2 build as well (*_avx2.cpp), which the pass picks per call when the CPU has
// it. The builds of a step give the same bytes and counts.
#ifndef BIZCARD_ROW_KERNELS_H
#define BIZCARD_ROW_KERNELS_H

#include <cstddef>
#include <cstdint>

#include "../wider_vectors.h"

namespace bizcard {

// out[c] = (sum of the 16 pixels top[r * stride + 4c + i], r and i in 0..3) >> 4 for c in
// 0..count-1: reads exactly the 4 x 4 count bytes of the blocks. `next` is the block row that
// comes after (null for none): a build may ask the cache for it ahead, never reading it.
using BlockRowMeans = void (*)(const uint8_t* top, const uint8_t* next, ptrdiff_t stride,
                               size_t count, uint8_t* out);

// target[x] = (sum of the eight cells around here[x]) >> 3 for x in 0..count-1, in `rows`
// rows one below the other; the rows are `width` cells apart, so here - width is the row above,
// and here[-1], here[count] are read.
using SmoothNeighbours = void (*)(const uint8_t* here, size_t width, uint8_t* target, size_t count,
                                  size_t rows);

// The number of i in 0..places-1 where | |a[i+1] - a[i]| - |b[i+1] - b[i]| | > 10: the
// places a[1..places], b[1..places] whose horizontal gradients differ. Reads places + 1
// bytes of each row.
using CountGradientChanges = uint32_t (*)(const uint8_t* a, const uint8_t* b, size_t places);

struct RowKernels {
  BlockRowMeans blockRowMeans;
  SmoothNeighbours smoothNeighbours;
  CountGradientChanges countGradientChanges;
};

void BlockRowMeansPortable(const uint8_t* top, const uint8_t* next, ptrdiff_t stride, size_t count,
                           uint8_t* out);
void SmoothNeighboursPortable(const uint8_t* here, size_t width, uint8_t* target, size_t count,
                              size_t rows);
uint32_t CountGradientChangesPortable(const uint8_t* a, const uint8_t* b, size_t places);

#if BIZCARD_AVX2_KERNELS
void BlockRowMeansAvx2(const uint8_t* top, const uint8_t* next, ptrdiff_t stride, size_t count,
                       uint8_t* out);
void SmoothNeighboursAvx2(const uint8_t* here, size_t width, uint8_t* target, size_t count,
                          size_t rows);
uint32_t CountGradientChangesAvx2(const uint8_t* a, const uint8_t* b, size_t places);
#endif

}  // namespace bizcard

#endif  // BIZCARD_ROW_KERNELS_H
