// objects.cpp -- cards, sheets, phones, books, hands and the rest, in their own millimetres
#include "scene/objects.h"

#include <algorithm>
#include <cmath>

#include "scene/print.h"
#include "scene/random.h"
#include "scene/textures.h"

namespace bizcard_eval {
namespace {

// Builds the outlines of a scene's objects and computes the grey of their surfaces, in millimetres
// on each object's own axes. ShapeOf turns an item into boxes and capsules with their bounds,
// ShapeDistance measures a point against them, and SurfaceGrey takes that distance and picks the
// shading by kind. Points come in two forms: local, with the origin at the object's middle, and
// tl, counted from the corner of its length by width rectangle. No state is kept between calls, so
// random layouts are drawn again from the item's seed each time.
ShapePart Box(Point centre, double hx, double hy, double radius) {
  ShapePart part;
  part.a = centre;
  part.hx = hx;
  part.hy = hy;
  part.radius = std::min({radius, hx, hy});
  return part;
}

// Leaves hx and hy unset, so code that reads a part's extent must use radius for a capsule, as
// ShapeOf does.
ShapePart Capsule(Point a, Point b, double radius) {
  ShapePart part;
  part.capsule = true;
  part.a = a;
  part.b = b;
  part.radius = radius;
  return part;
}

// t is not clamped: 0 gives a, 1 gives b, and a value outside that range overshoots.
double Mix(double a, double b, double t) {
  return a + (b - a) * t;
}

// A hand pointing along +x, its fingertips at x = length / 2, the arm running out to -x.
// Fingers (variant 1) hold something: two fingers stretched, the others bent under.
void AddHand(const Item& item, ItemShape* shape) {
  // ShapeOf builds the hand anew on each call, also from ItemQuad, so the draws must restart from
  // the seed to give the same hand. Each finger draws length, spread and radius in turn and the
  // thumb draws last; an extra draw would alter what follows it.
  Rng rng(item.seed);
  const double k = item.width_mm / 85.0;  // the palm's width sets the hand's size
  const double tip = item.length_mm * 0.5;
  // This only places the fingertips roughly: with k = 1 and a drawn factor of 1, the 82 mm finger
  // ends 76 mm past palm_front, and its radius carries it beyond tip. ShapeOf therefore takes the
  // bounds from the parts.
  const double palm_front = tip - 78 * k;
  const Point palm{palm_front - 45 * k, 0};
  // The palm must stay the first part, because ItemQuad reads the hand's back from parts[0].
  shape->parts.push_back(Box(palm, 47 * k, 41 * k, 30 * k));
  shape->parts.push_back(Capsule(palm - Point{30 * k, 0}, palm - Point{320 * k, 0}, 33 * k));
  // The variant holds two choices: its lowest bit bends fingers 2 and 3, and 2 or more mirrors the
  // hand, so variant 3 does both.
  const double side = item.variant >= 2 ? -1.0 : 1.0;  // a left or a right hand
  const double lengths[4] = {74, 82, 77, 62};
  for (int finger = 0; finger < 4; ++finger) {
    const double y = side * (-30 + 20 * finger) * k;
    double length = lengths[finger] * k * rng.Range(0.93, 1.05);
    if ((item.variant & 1) != 0 && finger >= 2) {
      length *= 0.35;  // bent under the hand
    }
    // The fixed term runs from -0.06 to 0.06 over the four fingers, so they fan outwards; the
    // factor side below mirrors the fan with the hand.
    const double spread = rng.Range(-0.06, 0.06) + 0.04 * (finger - 1.5);
    const Point base{palm_front - 6 * k, y};
    const Point end = base + Point{length, length * spread * side};
    shape->parts.push_back(Capsule(base, end, rng.Range(8.0, 9.5) * k));
  }
  const Point thumb_base{palm_front - 70 * k, side * -32 * k};
  const Point thumb_tip{palm_front - 5 * k, side * -62 * k * rng.Range(0.85, 1.05)};
  shape->parts.push_back(Capsule(thumb_base, thumb_tip, 11 * k));
}

// distance is negative inside, and the skin reaches full brightness 7 mm in. At -1.75 mm round is
// 0.25, its root 0.5, and the tone is scaled by 0.72 + 0.14 = 0.86.
double HandGrey(const Item& item, Point local, double distance, double mmpp) {
  // Skin: darker towards the outline as the fingers round off, with a faint mottling.
  const double round = std::clamp(-distance / 7.0, 0.0, 1.0);
  const double mottle =
      0.04 * (Fractal(item.seed + 9, local.x / 9, local.y / 9, 2, 9 / mmpp) - 0.5);
  return item.tone * (0.72 + 0.28 * std::sqrt(round)) + mottle;
}

double SheetGrey(const Item& item, Point tl, double mmpp, bool dense) {
  double grey = item.tone + 0.015 * (Fractal(item.seed, tl.x / 40, tl.y / 40, 2, 40 / mmpp) - 0.5);
  // Variant 0 leaves only plain sheets blank; a dense page is printed whatever its variant.
  if (item.variant == 0 && !dense) {
    return grey;  // a blank sheet
  }
  // The layout is drawn again for each point of the sheet, so it must depend on the seed alone, or
  // the lines would not join up.
  Rng rng(item.seed + 1);
  TextBlock block;
  block.left = rng.Range(18, 30);
  block.right = item.length_mm - rng.Range(15, 25);
  block.top = rng.Range(20, 35);
  block.bottom = item.width_mm - rng.Range(20, 35);
  block.line_pitch = dense ? rng.Range(3.6, 4.4) : rng.Range(5.5, 7.5);
  block.glyph_height = block.line_pitch * 0.5;
  block.glyph_pitch = block.glyph_height * 0.75;
  block.ragged = dense ? 0.1 : 0.5;
  double ink = 0;
  if (dense) {
    // Two columns, a title across them.
    TextBlock title = block;
    title.bottom = block.top + 14;
    title.line_pitch = 12;
    title.glyph_height = 7;
    title.glyph_pitch = 5;
    ink = TextInk(item.seed + 2, title, tl, mmpp);
    // The columns leave 8 mm between them: with left = 20 and right = 280, they run from 20 to 146
    // and from 154 to 280.
    const double middle = (block.left + block.right) * 0.5;
    TextBlock column = block;
    column.top = title.bottom + 4;
    column.right = middle - 4;
    // Taking the maximum keeps ink from adding up where blocks meet.
    ink = std::max(ink, TextInk(item.seed + 3, column, tl, mmpp));
    column.left = middle + 4;
    column.right = block.right;
    ink = std::max(ink, TextInk(item.seed + 4, column, tl, mmpp));
  } else {
    ink = TextInk(item.seed + 2, block, tl, mmpp);
  }
  return Mix(grey, item.ink, ink);
}

double PhoneGrey(const Item& item, Point local, double mmpp) {
  const double hx = item.length_mm * 0.5;
  const double hy = item.width_mm * 0.5;
  // An even variant gives a bezel of 2.5 mm, an odd one 5.5 mm. The screen's corner radius shrinks
  // by the same amount, to keep it concentric with the body, but not below 0.5.
  const double bezel = 2.5 + (item.variant & 1) * 3.0;  // older phones: wider bezels
  const double screen =
      RoundedBoxDistance(local, hx - bezel, hy - bezel, std::max(0.5, item.radius_mm - bezel));
  double grey = item.tone;
  const double cover = EdgeCoverage(screen, mmpp);
  if (cover > 0) {
    // A dark screen with a soft reflection across it.
    const double reflection =
        0.06 * std::clamp(0.5 + (local.x + local.y) / item.length_mm, 0.0, 1.0);
    grey = Mix(grey, 0.05 + reflection, cover);
  }
  // Drawn after the screen, since with the narrow bezel the lens reaches past the screen's edge
  // and would be partly painted over.
  const Point lens{hx - bezel * 0.5 - 1.5, 0};
  return Mix(grey, 0.02, EdgeCoverage(Length(local - lens) - 1.2, mmpp));
}

double BookGrey(const Item& item, Point tl, double mmpp) {
  double grey = item.tone + 0.03 * (Fractal(item.seed, tl.x / 20, tl.y / 20, 3, 20 / mmpp) - 0.5);
  // The spine along the left, a title block on the cover.
  const double spine = EdgeCoverage(tl.x - 14, mmpp);
  // Scaling the grey, instead of setting one, keeps the cover's grain visible on the spine.
  grey = Mix(grey, grey * 0.7, spine);
  TextBlock title;
  title.left = 30;
  title.right = item.length_mm - 25;
  title.top = item.width_mm * 0.2;
  title.bottom = title.top + 30;
  title.line_pitch = 14;
  title.glyph_height = 9;
  title.glyph_pitch = 6.5;
  return Mix(grey, item.ink, TextInk(item.seed + 1, title, tl, mmpp));
}

double KeyboardGrey(const Item& item, Point tl, double mmpp) {
  constexpr double kPitch = 19.05;
  const double margin = 12;
  const Point k{tl.x - margin, tl.y - margin};
  const double col = std::floor(k.x / kPitch);
  const double row = std::floor(k.y / kPitch);
  // Only whole keys are laid out: a width of 130 leaves 106 mm, or 5.56 pitches, so 5 rows, and
  // the rest shows the body's tone.
  const double rows = std::floor((item.width_mm - 2 * margin) / kPitch);
  const double cols = std::floor((item.length_mm - 2 * margin) / kPitch);
  if (k.x < 0 || k.y < 0 || row >= rows || col >= cols) {
    return item.tone;
  }
  // The bottom row's middle is one long bar.
  Point centre{(col + 0.5) * kPitch, (row + 0.5) * kPitch};
  double hx = kPitch * 0.42;
  // Points in these columns share one centre and one hx, so the bar has no seams. It spans cols -
  // 8 columns and keeps the 0.08 pitch gap of the other keys at each end.
  if (row == rows - 1 && col >= 4 && col < cols - 4) {
    centre.x = cols * kPitch * 0.5;
    hx = (cols - 8) * kPitch * 0.5 - kPitch * 0.08;
  }
  const double key = RoundedBoxDistance(k - centre, hx, kPitch * 0.42, 2);
  // The key is 0.05 brighter at its outline, fading to item.ink 3 mm in.
  const double key_grey = item.ink + 0.05 * (1.0 - std::clamp(-key / 3.0, 0.0, 1.0));
  const double legend =
      EdgeCoverage(Length(k - centre - Point{-3, -3}) - 1.5, mmpp) * (hx < kPitch ? 1.0 : 0.0);
  return Mix(Mix(item.tone, key_grey, EdgeCoverage(key, mmpp)), item.tone, legend * 0.8);
}

double NotebookGrey(const Item& item, Point tl, double mmpp) {
  double grey = item.tone + 0.04 * (Fractal(item.seed, tl.x / 15, tl.y / 15, 3, 15 / mmpp) - 0.5);
  if (item.variant == 0) {
    // Spiral binding: rings along the left edge, the holes dark.
    const double ring_pitch = 8.5;
    // Folds tl.y to an offset from the nearest ring's centre: 20 falls in the third pitch, centred
    // at 21.25, and gives -1.25.
    const double y = tl.y - ring_pitch * (std::floor(tl.y / ring_pitch) + 0.5);
    const double ring = std::fabs(Length(Point{tl.x - 6, y}) - 3.0) - 0.6;
    const double hole = Length(Point{tl.x - 9, y}) - 1.6;
    grey = Mix(grey, 0.05, EdgeCoverage(hole, mmpp));
    // The rings come after the holes so that they pass over them.
    grey = Mix(grey, 0.75, EdgeCoverage(ring, mmpp));
  } else {
    // An elastic band across the cover, a label.
    const double band = std::fabs(tl.x - (item.length_mm - 18)) - 3.5;
    grey = Mix(grey, item.ink, EdgeCoverage(band, mmpp));
    const double label = RoundedBoxDistance(tl - Point{item.length_mm * 0.45, item.width_mm * 0.3},
                                            item.length_mm * 0.2, 12, 2);
    grey = Mix(grey, 0.9, EdgeCoverage(label, mmpp));
  }
  return grey;
}

double CoinGrey(const Item& item, Point local, double mmpp) {
  const double r = item.length_mm * 0.5;
  const double d = Length(local);
  // The rim is a band 0.7 mm wide, centred 1.2 mm inside the edge; the relief below stops 2 mm in,
  // which leaves the rim smooth.
  const double rim = std::fabs(d - (r - 1.2)) - 0.35;
  const double relief =
      0.15 * (Fractal(item.seed, local.x / 2.5, local.y / 2.5, 2, 2.5 / mmpp) - 0.5);
  const double light = 0.1 * (local.x - local.y) / item.length_mm;
  return Mix(item.tone + relief * (d < r - 2 ? 1.0 : 0.0) + light, item.tone * 0.7,
             EdgeCoverage(rim, mmpp));
}

double ReceiptGrey(const Item& item, Point tl, double mmpp) {
  TextBlock block;
  block.left = 6;
  // The block's width comes from width_mm and its height from length_mm, to match the swapped
  // coordinates of turned.
  block.right = item.width_mm - 6;
  block.top = 14;
  block.bottom = item.length_mm - 20;
  block.line_pitch = 4.2;
  block.glyph_height = 2.2;
  block.glyph_pitch = 1.9;
  block.ragged = 0.45;
  // A receipt reads along its length: its text runs across its short side.
  const Point turned{tl.y, tl.x};
  double grey = item.tone + 0.02 * (ValueNoise(item.seed, tl.x / 30, tl.y / 30) - 0.5);
  return Mix(grey, item.ink, TextInk(item.seed + 1, block, turned, mmpp));
}

}  // namespace

// The paper kinds share one value, below the card's; a kind without a case gets 1.
double KindHeight(ItemKind kind) {
  switch (kind) {
    case ItemKind::kCard:
      return 0.35;
    case ItemKind::kSheetA4:
    case ItemKind::kSheetLetter:
    case ItemKind::kTextPage:
    case ItemKind::kStickyNote:
    case ItemKind::kReceipt:
      return 0.15;
    case ItemKind::kPhone:
      return 8;
    case ItemKind::kBook:
      return 25;
    case ItemKind::kPen:
      return 10;
    case ItemKind::kHand:
      return 35;
    case ItemKind::kFingers:
      return 22;
    case ItemKind::kKeyboard:
      return 25;
    case ItemKind::kNotebook:
      return 8;
    case ItemKind::kCoin:
      return 2;
  }
  return 1;
}

ItemShape ShapeOf(const Item& item) {
  ItemShape shape;
  const double hx = item.length_mm * 0.5;
  const double hy = item.width_mm * 0.5;
  switch (item.kind) {
    case ItemKind::kHand:
    case ItemKind::kFingers:
      AddHand(item, &shape);
      break;
    case ItemKind::kPen:
      // The ends are drawn in by the radius so that the round tips stay within the length: 140 by
      // 10 gives a segment from -65 to 65 and tips at -70 and 70.
      shape.parts.push_back(Capsule({-hx + hy, 0}, {hx - hy, 0}, hy));
      break;
    case ItemKind::kCoin:
      // Both ends coincide, which CapsuleDistance treats as a disc; the coin's width_mm plays no
      // part.
      shape.parts.push_back(Capsule({0, 0}, {0, 0}, hx));
      break;
    default:
      // Box caps the radius at the smaller half side, as RoundedBoxDistance requires.
      shape.parts.push_back(Box({0, 0}, hx, hy, item.radius_mm));
      break;
  }
  // Inverted limits let the first part set both corners.
  shape.low = {1e300, 1e300};
  shape.high = {-1e300, -1e300};
  for (const ShapePart& part : shape.parts) {
    const double ex = part.capsule ? part.radius : part.hx;
    const double ey = part.capsule ? part.radius : part.hy;
    const Point ends[2] = {part.a, part.capsule ? part.b : part.a};
    for (const Point& end : ends) {
      shape.low = {std::min(shape.low.x, end.x - ex), std::min(shape.low.y, end.y - ey)};
      shape.high = {std::max(shape.high.x, end.x + ex), std::max(shape.high.y, end.y + ey)};
    }
  }
  return shape;
}

// The nearest part decides, which joins the parts into one outline; where they overlap inside, the
// deepest one wins, so HandGrey shows no edge there. A shape without parts gives 1e300.
double ShapeDistance(const ItemShape& shape, Point local) {
  double distance = 1e300;
  for (const ShapePart& part : shape.parts) {
    const double d = part.capsule
                         ? CapsuleDistance(local, part.a, part.b, part.radius)
                         : RoundedBoxDistance(local - part.a, part.hx, part.hy, part.radius);
    distance = std::min(distance, d);
  }
  return distance;
}

// distance must be that of the same local point to the item's shape; the card's edge and the skin
// depend on it, and the other kinds ignore it.
double SurfaceGrey(const Item& item, Point local, double distance, double mmpp) {
  const Point tl{local.x + item.length_mm * 0.5, local.y + item.width_mm * 0.5};
  switch (item.kind) {
    case ItemKind::kCard: {
      // A cut edge catches a little less light than the face.
      const double edge = EdgeCoverage(distance + 0.25, mmpp);
      return CardPrintGrey(item, tl, mmpp) * (0.94 + 0.06 * edge);
    }
    case ItemKind::kSheetA4:
    case ItemKind::kSheetLetter:
      return SheetGrey(item, tl, mmpp, false);
    case ItemKind::kTextPage:
      return SheetGrey(item, tl, mmpp, true);
    case ItemKind::kStickyNote: {
      TextBlock scrawl;
      scrawl.left = 8;
      scrawl.right = item.length_mm - 8;
      scrawl.top = 14;
      scrawl.bottom = item.width_mm - 10;
      scrawl.line_pitch = 11;
      scrawl.glyph_height = 6;
      scrawl.glyph_pitch = 4.5;
      scrawl.ragged = 0.6;
      const double ink = item.variant == 0 ? 0.0 : TextInk(item.seed, scrawl, tl, mmpp);
      return Mix(item.tone, item.ink, ink);
    }
    case ItemKind::kPhone:
      return PhoneGrey(item, local, mmpp);
    case ItemKind::kBook:
      return BookGrey(item, tl, mmpp);
    case ItemKind::kPen: {
      // The clip is a strip 2.4 mm wide on the cap, which starts 0.15 of the length past the
      // middle; the shine peaks at y = -1.5 and fades out 2.5 mm to either side.
      const double clip = std::fabs(local.y) - 1.2;
      const bool on_cap = local.x > item.length_mm * 0.15;
      const double shine = 0.15 * std::clamp(1.0 - std::fabs(local.y + 1.5) / 2.5, 0.0, 1.0);
      return item.tone + shine + (on_cap ? 0.12 * EdgeCoverage(clip, mmpp) : 0.0);
    }
    case ItemKind::kHand:
    case ItemKind::kFingers:
      return HandGrey(item, local, distance, mmpp);
    case ItemKind::kReceipt:
      return ReceiptGrey(item, tl, mmpp);
    case ItemKind::kKeyboard:
      return KeyboardGrey(item, tl, mmpp);
    case ItemKind::kNotebook:
      return NotebookGrey(item, tl, mmpp);
    case ItemKind::kCoin:
      return CoinGrey(item, local, mmpp);
  }
  return item.tone;
}

// Corners run clockwise on the screen from the object's own top left. For kinds other than hands
// shift stays zero and the rectangle is length by width.
Quad ItemQuad(const Item& item) {
  double hx = item.length_mm * 0.5;
  double hy = item.width_mm * 0.5;
  Point shift;
  if (item.kind == ItemKind::kHand || item.kind == ItemKind::kFingers) {
    // The hand without its arm: the palm's back to the fingertips.
    const ItemShape shape = ShapeOf(item);
    // shape.low.x would include the arm, so the back edge comes from the palm's box.
    const double back = shape.parts[0].a.x - shape.parts[0].hx;
    hx = (shape.high.x - back) * 0.5;
    hy = (shape.high.y - shape.low.y) * 0.5;
    shift = {(shape.high.x + back) * 0.5, (shape.high.y + shape.low.y) * 0.5};
  }
  const Quad local{Point{-hx, -hy}, Point{hx, -hy}, Point{hx, hy}, Point{-hx, hy}};
  Quad desk;
  for (size_t i = 0; i < 4; ++i) {
    // The shift is in the object's own axes, so it must be added before ToDesk turns the corner.
    desk[i] = ToDesk(item.pose, local[i] + shift);
  }
  return desk;
}

}  // namespace bizcard_eval
