// render.cpp -- drawing a recipe: background, objects with their shadows, light, camera
#include <algorithm>
#include <cmath>

#include "read/grey_image.h"
#include "scene/codec.h"
#include "scene/effects.h"
#include "scene/objects.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "scene/textures.h"
#include "scene/trig.h"

namespace bizcard_eval {
namespace {

// Frame pixels a photograph's sample stands for at most each way when it is scaled down:
// finer footprints average this many bilinear samples a side.
constexpr size_t kMaxPhotoTaps = 4;

// An item ready to draw: its outline, where it and its shadow can reach in the frame.
struct Prepared {
  // Points into recipe.items, which must not change while the frame is being drawn.
  const Item* item = nullptr;
  ItemShape shape;
  Point shadow_offset;  // desk millimetres
  double shadow_soft = 1;
  double shadow_strength = 0;
  size_t left = 0;  // the frame rectangle it touches, right and bottom exclusive
  size_t top = 0;
  size_t right = 0;
  size_t bottom = 0;
};

// Works out the shadow from the item's height and bounds the item and shadow by a frame rectangle,
// so that RenderScene can skip the pixels outside it.
Prepared Prepare(const Item& item, const Lighting& lighting, const Homography& h, size_t width,
                 size_t height) {
  Prepared p;
  p.item = &item;
  p.shape = ShapeOf(item);
  const SinCos dir = SinCosDegrees(lighting.shadow_deg);
  // The shadow's shift grows with height: 20 mm gives 7 mm of shift and, below, an edge 10.6 mm
  // soft.
  const double reach = item.height_mm * 0.35;
  p.shadow_offset = {dir.cos * reach, dir.sin * reach};
  p.shadow_soft = 0.6 + 0.5 * item.height_mm;
  // Flat paper throws only a faint line of shadow; a hand a deep soft one.
  p.shadow_strength = lighting.shadow_strength * std::min(1.0, 0.3 + item.height_mm / 15.0);
  // Grows the box equally on every side, because the shadow's direction is fixed on the desk while
  // the box turns with the item.
  const double grow = reach + p.shadow_soft + 1.0;
  const Point low = p.shape.low - Point{grow, grow};
  const Point high = p.shape.high + Point{grow, grow};
  const Point corners[4] = {low, {high.x, low.y}, high, {low.x, high.y}};
  double x0 = 1e300;
  double y0 = 1e300;
  double x1 = -1e300;
  double y1 = -1e300;
  bool behind = false;
  for (const Point& local : corners) {
    const Point desk = ToDesk(item.pose, local);
    const auto& m = h.m;
    // This is the homography's divisor. At or near zero, or below it, the projected corner says
    // nothing about where the item lies, so the corners' limits are thrown away.
    if (m[6] * desk.x + m[7] * desk.y + m[8] <= 0.05) {
      behind = true;  // beyond the horizon of a tilted camera: take the whole frame
    }
    const Point px = Apply(h, desk);
    x0 = std::min(x0, px.x);
    y0 = std::min(y0, px.y);
    x1 = std::max(x1, px.x);
    y1 = std::max(y1, px.y);
  }
  const auto w = static_cast<double>(width);
  const auto ht = static_cast<double>(height);
  if (behind) {
    x0 = 0;
    y0 = 0;
    x1 = w;
    y1 = ht;
  }
  // Clamping comes before the cast, since a negative double has no valid size_t value. An item
  // wholly off one side ends with equal limits, an empty rectangle.
  p.left = static_cast<size_t>(std::clamp(std::floor(x0) - 1, 0.0, w));
  p.top = static_cast<size_t>(std::clamp(std::floor(y0) - 1, 0.0, ht));
  p.right = static_cast<size_t>(std::clamp(std::ceil(x1) + 1, 0.0, w));
  p.bottom = static_cast<size_t>(std::clamp(std::ceil(y1) + 1, 0.0, ht));
  return p;
}

// Distances are negative inside the shape. Coverage is 1 from half of `soft` inside, 0.5 on the
// edge and 0 from half of it outside, with a smooth curve between. `soft` must be above zero.
double SmoothCoverage(double distance, double soft) {
  const double t = std::clamp(0.5 - distance / soft, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The photograph scaled into the frame: the crop the recipe asks for, each frame pixel the
// mean of its footprint.
bool PhotoPlane(const SceneRecipe& recipe, Plane* plane, std::string* reason) {
  bizcard_tool::GreyFrame photo;
  std::string why;
  if (!bizcard_tool::LoadRegularImage(recipe.photo, &photo, &why)) {
    *reason = recipe.photo + ": " + why;
    return false;
  }
  const auto pw = static_cast<double>(photo.width);
  const auto ph = static_cast<double>(photo.height);
  const auto w = static_cast<double>(plane->width);
  const auto h = static_cast<double>(plane->height);
  // Takes the largest crop with the frame's proportions, then shrinks it by the zoom. A photograph
  // of 4000 x 3000 for a square frame gives 3000 x 3000, and a zoom of 1.5 makes it 2000 x 2000.
  double crop_w = pw;
  double crop_h = pw * h / w;
  if (crop_h > ph) {
    crop_h = ph;
    crop_w = ph * w / h;
  }
  crop_w /= recipe.photo_zoom;
  crop_h /= recipe.photo_zoom;
  const double x0 = (pw - crop_w) * recipe.photo_crop.x;
  const double y0 = (ph - crop_h) * recipe.photo_crop.y;
  // One step serves both directions because the crop has the frame's proportions.
  const double step = crop_w / w;  // photo pixels a frame pixel
  // A step of 2 takes 2 samples a side, one of 6 is held to 4, and enlarging takes a single one.
  const size_t taps = std::clamp<size_t>(static_cast<size_t>(std::ceil(step)), 1, kMaxPhotoTaps);
  Plane source;
  source.width = static_cast<size_t>(photo.width);
  source.height = static_cast<size_t>(photo.height);
  source.values.resize(source.width * source.height);
  for (size_t i = 0; i < source.values.size(); ++i) {
    source.values[i] = photo.pixels[i] / 255.0;
  }
  auto sample = [&](double x, double y) {
    // Pixel centres lie at halves, so x = 0.5 is exactly column 0. The clamp repeats the border
    // pixels instead of reading past them.
    const double fx = std::clamp(x - 0.5, 0.0, pw - 1);
    const double fy = std::clamp(y - 0.5, 0.0, ph - 1);
    const auto ix = static_cast<size_t>(fx);
    const auto iy = static_cast<size_t>(fy);
    const size_t jx = std::min(ix + 1, source.width - 1);
    const size_t jy = std::min(iy + 1, source.height - 1);
    const double tx = fx - static_cast<double>(ix);
    const double ty = fy - static_cast<double>(iy);
    const double* v = source.values.data();
    const double top = v[iy * source.width + ix] * (1 - tx) + v[iy * source.width + jx] * tx;
    const double bottom = v[jy * source.width + ix] * (1 - tx) + v[jy * source.width + jx] * tx;
    return top * (1 - ty) + bottom * ty;
  };
  const auto tap_count = static_cast<double>(taps);
  for (size_t r = 0; r < plane->height; ++r) {
    for (size_t c = 0; c < plane->width; ++c) {
      double sum = 0;
      for (size_t ty = 0; ty < taps; ++ty) {
        for (size_t tx = 0; tx < taps; ++tx) {
          // Spreads the samples evenly within the frame pixel: two of them sit at 0.25 and 0.75.
          const double fx = (static_cast<double>(tx) + 0.5) / tap_count;
          const double fy = (static_cast<double>(ty) + 0.5) / tap_count;
          const double x = x0 + (static_cast<double>(c) + fx) * step;
          const double y = y0 + (static_cast<double>(r) + fy) * step;
          sum += sample(x, y);
        }
      }
      plane->values[r * plane->width + c] = sum / (tap_count * tap_count);
    }
  }
  return true;
}

}  // namespace

// Draws the scene in floating point and turns it into an image only at Expose. On false, truth and
// image may already have been written, so the caller should use neither.
bool RenderScene(const SceneRecipe& recipe, GreyImage* image, SceneTruth* truth,
                 std::string* reason) {
  const size_t w = recipe.camera.width;
  const size_t h = recipe.camera.height;
  // Dividing instead of multiplying keeps huge sizes from overflowing; the test for h == 0 has to
  // come before it.
  if (w == 0 || h == 0 || w > kMaxScenePixels / h) {
    *reason = "frame size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
    return false;
  }
  *truth = TruthOf(recipe);
  const Homography to_frame = truth->desk_to_frame;
  const Homography to_desk = Inverse(to_frame);
  Plane plane;
  plane.width = w;
  plane.height = h;
  plane.values.assign(w * h, 0.0);
  const bool photo = recipe.background == Background::kPhoto;
  if (photo && !PhotoPlane(recipe, &plane, reason)) {
    return false;
  }
  std::vector<Prepared> items;
  items.reserve(recipe.items.size());
  for (const Item& item : recipe.items) {
    items.push_back(Prepare(item, recipe.lighting, to_frame, w, h));
  }
  const uint64_t desk_seed = SubSeed(recipe.seed, 101);
  std::vector<size_t> active;
  std::vector<double> cover;
  std::vector<double> distance;
  std::vector<Point> local;
  std::vector<double> shade;  // shade[k]: the light left under every item above k
  for (size_t r = 0; r < h; ++r) {
    active.clear();
    // Keeps only the items whose rectangle meets this row, in recipe order, which is bottom to
    // top.
    for (size_t k = 0; k < items.size(); ++k) {
      if (r >= items[k].top && r < items[k].bottom) {
        active.push_back(k);
      }
    }
    cover.resize(active.size());
    distance.resize(active.size());
    local.resize(active.size());
    shade.resize(active.size() + 1);
    for (size_t c = 0; c < w; ++c) {
      const Point px{static_cast<double>(c) + 0.5, static_cast<double>(r) + 0.5};
      const Point desk = Apply(to_desk, px);
      // Desk millimetres a pixel covers at this spot. It varies across a tilted frame, so edges
      // are softened by the local scale.
      const double mmpp = LocalScale(to_desk, px);
      double value = photo ? plane.values[r * w + c]
                           : DeskGrey(recipe.desk, desk_seed, recipe.desk_tone, desk, mmpp);
      shade[active.size()] = 1.0;
      // Runs from the top item down, so that shade[n + 1] is ready before item n needs it. The
      // test with n-- also ends correctly for an empty list.
      for (size_t n = active.size(); n-- > 0;) {
        const Prepared& p = items[active[n]];
        double shadow = 0;
        // The buffers still hold the last pixel's values. Clearing cover is enough, since local
        // and distance are read only where cover is above 0.
        cover[n] = 0;
        if (c >= p.left && c < p.right) {
          local[n] = ToLocal(p.item->pose, desk);
          distance[n] = ShapeDistance(p.shape, local[n]);
          cover[n] = EdgeCoverage(distance[n], mmpp);
          // Moving the sample point back by the offset has the same effect as moving the shape
          // forward.
          const double cast = ShapeDistance(p.shape, ToLocal(p.item->pose, desk - p.shadow_offset));
          shadow = p.shadow_strength * SmoothCoverage(cast, p.shadow_soft);
        }
        // Shadows multiply: two of strength 0.3 leave 0.49 of the light.
        shade[n] = shade[n + 1] * (1 - shadow);
      }
      // The desk lies under everything and takes every shadow.
      value *= shade[0];
      for (size_t n = 0; n < active.size(); ++n) {
        if (cover[n] > 0) {
          const Prepared& p = items[active[n]];
          // shade[n + 1] leaves out the item's own shadow, so it is darkened only by those above
          // it.
          const double surface = SurfaceGrey(*p.item, local[n], distance[n], mmpp) * shade[n + 1];
          value += (surface - value) * cover[n];
        }
      }
      plane.values[r * w + c] = value;
    }
  }
  // Light and blur work on the plane before Expose, which gets the noise seed, so the noise is not
  // blurred with the scene.
  ApplyLight(recipe.lighting, &plane);
  ApplyBlur(recipe.lighting, &plane);
  const uint64_t noise_seed = SubSeed(recipe.seed, 102);
  // Frame 0 uses the plain noise seed and later frames one derived from it, so frames of one
  // recipe differ in noise while the desk's seed stays the same.
  Expose(recipe.lighting, recipe.frame == 0 ? noise_seed : SubSeed(noise_seed, recipe.frame), plane,
         image);
  if (recipe.lighting.jpeg_quality > 0 &&
      !JpegRoundTrip(recipe.lighting.jpeg_quality, image, reason)) {
    return false;
  }
  return true;
}

}  // namespace bizcard_eval
