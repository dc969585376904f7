// objects.h -- the outline and the surface of everything that lies on the desk
//
// An item's outline is a union of parts (rounded boxes and capsules) in its own
// millimetres, its origin at its centre; its surface is a grey for each point inside.
#ifndef BIZCARD_EVAL_SCENE_OBJECTS_H
#define BIZCARD_EVAL_SCENE_OBJECTS_H

#include <vector>

#include "scene/geometry.h"
#include "scene/scene.h"

namespace bizcard_eval {

struct ShapePart {
  bool capsule = false;
  Point a;        // a box's centre, or a capsule's first end
  Point b;        // a capsule's second end
  double hx = 0;  // a box's half sides
  double hy = 0;
  double radius = 0;
};

struct ItemShape {
  std::vector<ShapePart> parts;
  Point low;  // the box around every part, in the item's own millimetres
  Point high;
};

ItemShape ShapeOf(const Item& item);

// Signed distance to the item's outline in its own millimetres: negative inside.
double ShapeDistance(const ItemShape& shape, Point local);

// The item's grey at `local` (inside its outline, `distance` from it).
double SurfaceGrey(const Item& item, Point local, double distance, double mm_per_px);

// How high an item of this kind stands off the desk, in millimetres: its shadow's reach.
double KindHeight(ItemKind kind);

// The outline of an item as its rectangle on the desk (hands: the palm and the fingers).
Quad ItemQuad(const Item& item);

}  // namespace bizcard_eval

#endif  // BIZCARD_EVAL_SCENE_OBJECTS_H
