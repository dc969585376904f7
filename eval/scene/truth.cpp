// truth.cpp -- the camera's homography and what a recipe's cards look like in the frame
#include <algorithm>
#include <cmath>

#include "scene/objects.h"
#include "scene/scene.h"
#include "scene/trig.h"

namespace bizcard_eval {
namespace {

// Points along a card's outline tested for the frame's edge and for what lies over it.
constexpr size_t kOutlineSamples = 480;

Homography Translation(double x, double y) {
  return {{1, 0, x, 0, 1, y, 0, 0, 1}};
}

// The outline of a rounded rectangle, evenly along its length, in its own millimetres.
std::vector<Point> OutlineSamples(const Item& card) {
  const double hx = card.length_mm * 0.5;
  const double hy = card.width_mm * 0.5;
  const double r = std::min({card.radius_mm, hx, hy});
  const double straight_x = 2 * (hx - r);
  const double straight_y = 2 * (hy - r);
  const double arc = 0.5 * kPi * r;
  const double perimeter = 2 * straight_x + 2 * straight_y + 4 * arc;
  std::vector<Point> points;
  points.reserve(kOutlineSamples);
  // Top side left to right, then clockwise round the card, each corner's arc in turn.
  const Point corners[4] = {
      {hx - r, -hy + r}, {hx - r, hy - r}, {-hx + r, hy - r}, {-hx + r, -hy + r}};
  const double sides[4] = {straight_x, straight_y, straight_x, straight_y};
  const Point starts[4] = {{-hx + r, -hy}, {hx, -hy + r}, {hx - r, hy}, {-hx, hy - r}};
  const Point steps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (size_t i = 0; i < kOutlineSamples; ++i) {
    double t = perimeter * (static_cast<double>(i) + 0.5) / kOutlineSamples;
    for (size_t side = 0; side < 4; ++side) {
      if (t < sides[side]) {
        points.push_back(starts[side] + steps[side] * t);
        break;
      }
      t -= sides[side];
      if (t < arc) {
        // The corner after this side: from the side's direction a quarter turn on.
        const double angle = (r > 0 ? t / r : 0) + 0.5 * kPi * (static_cast<double>(side) - 1);
        const SinCos sc = SinCosOf(angle);
        points.push_back(corners[side] + Point{sc.cos * r, sc.sin * r});
        break;
      }
      t -= arc;
    }
  }
  return points;
}

}  // namespace

Homography DeskToFrame(const Camera& camera) {
  const double s = camera.px_per_mm;
  const SinCos turn = SinCosDegrees(camera.rotation_deg);
  const Homography rotate_scale{
      {s * turn.cos, -s * turn.sin, 0, s * turn.sin, s * turn.cos, 0, 0, 0, 1}};
  // Keystone: a camera of focal length f (the frame's diagonal) tilted by the tilt angle
  // shrinks the far side; the centre keeps its scale.
  const double w = static_cast<double>(camera.width);
  const double h = static_cast<double>(camera.height);
  const double focal = std::sqrt(w * w + h * h);
  const SinCos tilt = SinCosDegrees(camera.tilt_deg);
  const SinCos axis = SinCosDegrees(camera.tilt_axis_deg);
  const double k = tilt.sin / tilt.cos / focal;
  const Homography keystone{{1, 0, 0, 0, 1, 0, k * axis.cos, k * axis.sin, 1}};
  return Multiply(Translation(w * 0.5 + camera.shift.x, h * 0.5 + camera.shift.y),
                  Multiply(keystone, rotate_scale));
}

SceneTruth TruthOf(const SceneRecipe& recipe) {
  SceneTruth truth;
  truth.desk_to_frame = DeskToFrame(recipe.camera);
  const Homography& h = truth.desk_to_frame;
  const double w = static_cast<double>(recipe.camera.width);
  const double ht = static_cast<double>(recipe.camera.height);
  std::vector<ItemShape> shapes;
  shapes.reserve(recipe.items.size());
  for (const Item& item : recipe.items) {
    shapes.push_back(ShapeOf(item));
    ItemOutline outline;
    outline.kind = item.kind;
    const Quad desk = ItemQuad(item);
    for (size_t i = 0; i < 4; ++i) {
      outline.corners[i] = Apply(h, desk[i]);
    }
    truth.items.push_back(outline);
  }
  for (size_t index = 0; index < recipe.items.size(); ++index) {
    const Item& card = recipe.items[index];
    if (card.kind != ItemKind::kCard) {
      continue;
    }
    CardTruth ct;
    ct.item = index;
    Quad corners = truth.items[index].corners;
    if (SignedArea2(corners) < 0) {
      std::reverse(corners.begin(), corners.end());
    }
    size_t first = 0;
    double nearest = 1e300;
    for (size_t i = 0; i < 4; ++i) {
      const double d = corners[i].x * corners[i].x + corners[i].y * corners[i].y;
      if (d < nearest) {
        nearest = d;
        first = i;
      }
    }
    for (size_t i = 0; i < 4; ++i) {
      ct.corners[i] = corners[(first + i) % 4];
    }
    size_t outside = 0;
    size_t hidden = 0;
    for (const Point& local : OutlineSamples(card)) {
      const Point desk = ToDesk(card.pose, local);
      const Point px = Apply(h, desk);
      if (px.x < 0 || px.y < 0 || px.x > w || px.y > ht) {
        ++outside;
        continue;
      }
      for (size_t above = index + 1; above < recipe.items.size(); ++above) {
        if (ShapeDistance(shapes[above], ToLocal(recipe.items[above].pose, desk)) < 0) {
          ++hidden;
          break;
        }
      }
    }
    ct.outside_share = static_cast<double>(outside) / kOutlineSamples;
    ct.hidden_share = static_cast<double>(hidden) / kOutlineSamples;
    ct.cut = outside > 0;
    ct.covered = hidden > 0;
    truth.cards.push_back(ct);
  }
  return truth;
}

}  // namespace bizcard_eval
