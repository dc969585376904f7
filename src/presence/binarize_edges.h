// binarize_edges.h -- presence, step 4: the edge map
//
// Reads the smoothed plane M (smooth_and_count.h) and the threshold T (edge_threshold.h) and
// writes the edge map over the inner cells of the shrunk plane S: 0 where the gradient of M
// reaches T, 255 where it stays below. S's border keeps its sampled values. The course dumps
// the map twice, as trivo_binary.bmp and as trivo_erosion.bmp (no erosion is done: the two
// files are the same), before labelling marks and clears its dark cells.
//
//   BinarizeEdges   S(y, x) = 255 or 0 by the mean gradient of M against T
#ifndef BIZCARD_BINARIZE_EDGES_H
#define BIZCARD_BINARIZE_EDGES_H

#include <cstdint>

namespace bizcard {

// S(y, x) = 255 when ((|M(y+1,x) - M(y-1,x)| + |M(y,x+1) - M(y,x-1)|) >> 1) < T, else 0, for
// the inner cells; the shrunk plane's border keeps its sampled values. Any T is taken: at 0
// or below every inner cell becomes 0, from 256 up every one becomes 255.
void BinarizeEdges(const uint8_t* smoothed, uint8_t* shrunk, int32_t width, int32_t height,
                   int32_t threshold);

}  // namespace bizcard

#endif  // BIZCARD_BINARIZE_EDGES_H
