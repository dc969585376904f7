// block_row_means.h -- the 4 x 4 block means of one block row, in two builds
//
// The block-mean pass reads every byte of both bands and costs most of a comparison. The
// portable build is plain word arithmetic for the vectoriser; on x86-64 Linux a second build
// uses AVX2's byte multiply-add, which sums byte pairs in one instruction where the portable
// code needs four, and is picked at run time when the CPU has it. Both give the same bytes.
#ifndef BIZCARD_BLOCK_ROW_MEANS_H
#define BIZCARD_BLOCK_ROW_MEANS_H

#include <cstddef>
#include <cstdint>

namespace bizcard {

// out[c] = (sum of the 16 pixels top[r * stride + 4c + i], r and i in 0..3) >> 4 for c in
// 0..count-1: reads exactly the 4 x 4 count bytes of the blocks.
using BlockRowMeans = void (*)(const uint8_t* top, size_t stride, size_t count, uint8_t* out);

// The fastest build this CPU can run.
BlockRowMeans PickBlockRowMeans();

}  // namespace bizcard

#endif  // BIZCARD_BLOCK_ROW_MEANS_H
