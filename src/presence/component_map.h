// component_map.h -- presence, step 7: the picture of the screened components
//
// Reads the edge map (binarize_edges.h, after labelling has cleared its dark cells inside the
// labelling margin) and the screened component set (screen_components.h), and writes the
// picture dumped as trivo_cca.bmp: white, with the edge map's block inside the margin copied
// in, the cells of every rejected component erased and the box of every accepted one drawn
// in black. Only the course's full run draws it; the verdict does not depend on it.
//
//   PaintComponentMap  the picture into memory the caller brings
//   DrawComponentMap   the picture in a block of its own, dumped and released
#ifndef BIZCARD_COMPONENT_MAP_H
#define BIZCARD_COMPONENT_MAP_H

#include <cstdint>

#include "../diag/dump_target.h"
#include "label_components.h"

namespace bizcard {

// The picture alone, into `map` (w x h, stride w): apart from DrawComponentMap, so that the
// tests can paint into memory of their own. Boxes reaching into the margin are drawn
// at its edge, one cell further out than the copied block: rows and columns 10 .. h - 10 and
// 10 .. w - 10. A box's sides stop one row short, so its bottom-right corner keeps what the
// block held there.
void PaintComponentMap(const ComponentSet& set, const uint8_t* edges, int32_t width, int32_t height,
                       uint8_t* map);

// Draws the component picture and dumps it as trivo_cca.bmp. Returns false, dumping nothing,
// when its memory cannot be obtained.
bool DrawComponentMap(const ComponentSet& set, const uint8_t* edges, int32_t width, int32_t height,
                      const DumpTarget& dumps);

}  // namespace bizcard

#endif  // BIZCARD_COMPONENT_MAP_H
