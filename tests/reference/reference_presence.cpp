// reference_presence.cpp -- the presence model, one step after another, with no shortcuts.
#include "reference/reference_presence.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace bizcard_test {

namespace {

// One pass of the histogram smoothing over lo..hi, from its closed form.
void ReferenceSmoothPass(std::vector<int32_t>& v, int32_t lo, int32_t hi) {
  const std::vector<int32_t> in = v;
  if (hi - lo >= 3) {
    for (int32_t m = lo + 1; m <= hi - 2; ++m) {
      v[m] = (in[m - 1] + in[m] + in[m + 1]) / 3;
    }
    // The ends are not averaged: lo repeats the new mean beside it, while hi - 1 and hi take the
    // old values one bin lower. Ranges of fewer than four bins are just shifted up by one.
    v[lo] = v[lo + 1];
    v[hi - 1] = in[hi - 2];
    v[hi] = in[hi - 1];
  } else {
    for (int32_t m = lo + 1; m <= hi; ++m) {
      v[m] = in[m - 1];
    }
  }
  // With lo = 0 the pass may have overwritten bin 0 with the mean of bin 1; this restores it.
  v[0] = in[0];
}

}  // namespace

// The range runs from the lowest to the highest bin holding at least 2 and is fixed before the
// first pass. With no such bin it is the full 0 to 255.
void ReferenceSmooth(std::vector<int32_t>& v, int32_t passes) {
  int32_t hi = 255;
  for (int32_t b = 255; b >= 1; --b) {
    if (v[b] >= 2) {
      hi = b;
      break;
    }
  }
  int32_t lo = 0;
  for (int32_t b = 0; b <= 254; ++b) {
    if (v[b] >= 2) {
      lo = b;
      break;
    }
  }
  for (int32_t p = 0; p < passes; ++p) {
    ReferenceSmoothPass(v, lo, hi);
  }
}

// Smooths the histogram, scales it to at most 120, reduces it to a list of alternating peaks and
// valleys, and picks a threshold bin by how many points are left.
ReferenceThreshold ReferenceSelect(const std::vector<int32_t>& edge) {
  ReferenceThreshold r;
  std::vector<int32_t> work = edge;
  work[0] = 0;
  work[255] = 0;
  ReferenceSmooth(work, 5);
  std::vector<int32_t> sorted = work;
  std::sort(sorted.begin(), sorted.end(), std::greater<int32_t>());
  // Scaling by the fifth largest bin keeps a few spikes from flattening the rest: for 1200 the
  // divisor is 11, so that bin becomes 109 and taller ones are capped at 120. The + 1 also rules
  // out a division by zero.
  const int32_t divisor = sorted[4] / 120 + 1;
  r.scaled.resize(256);
  for (int32_t b = 0; b < 256; ++b) {
    r.scaled[b] = std::min(work[b] / divisor, 120);
  }
  const std::vector<int32_t>& S = r.scaled;

  // Turning points: middles of plateaus where the direction changes.
  std::vector<int32_t> E{0};
  int32_t f = 0;
  bool rising = true;
  // f is the start of the current plateau. A plateau from 10 to 14 that ends in a turn at b = 15
  // yields its middle, 12. As the walk starts out rising, inner entries of E are peaks at odd
  // positions and valleys at even ones.
  for (int32_t b = 1; b <= 254; ++b) {
    if (S[b] == S[f]) {
      continue;
    }
    const int32_t middle = f + (b - f) / 2;
    if (rising && S[b] < S[f]) {
      E.push_back(middle);
      rising = false;
    } else if (!rising && S[b] > S[f]) {
      E.push_back(middle);
      rising = true;
    }
    f = b;
  }
  E.push_back(255);

  auto val = [&](size_t x) { return S[E[x]]; };
  auto close = [&](size_t x) { return E[x + 1] - E[x] < 10 || std::abs(val(x) - val(x + 1)) < 5; };
  // Points too near each other are removed in pairs so that peaks and valleys keep alternating.
  // Before erasing, the higher peak and the lower valley are moved into the entries that stay,
  // which can also replace the 0 or 255 at the ends. k is not advanced after an erase, because the
  // next valley has slid into its place.
  for (size_t k = 2; E.size() >= 5 && k < E.size() - 2;) {
    if (close(k - 1)) {
      if (val(k - 1) > val(k + 1))
        E[k + 1] = E[k - 1];
      if (val(k) > val(k - 2))
        E[k] = E[k - 2];
      E.erase(E.begin() + static_cast<ptrdiff_t>(k - 2), E.begin() + static_cast<ptrdiff_t>(k));
    } else if (close(k)) {
      if (val(k + 1) > val(k - 1))
        E[k - 1] = E[k + 1];
      if (val(k) < val(k + 2))
        E[k + 2] = E[k];
      E.erase(E.begin() + static_cast<ptrdiff_t>(k), E.begin() + static_cast<ptrdiff_t>(k + 2));
    } else {
      k += 2;
    }
  }

  auto sum = [&](int32_t from, int32_t to) {  // S[from..to-1]
    int32_t s = 0;
    for (int32_t b = from; b < to; ++b)
      s += S[b];
    return s;
  };
  auto s = [&](int32_t b) { return (b >= 0 && b <= 255) ? S[b] : -1; };
  const size_t n = E.size();
  if (n >= 6) {
    // Among the inner valleys, the one that splits the sum most evenly wins; the strict comparison
    // keeps the lower bin on a tie.
    int32_t best = -1;
    for (size_t k = 2; k <= n - 2; k += 2) {
      const int32_t balance = std::abs(sum(0, E[k]) - sum(E[k], 256));
      if (best < 0 || balance < best) {
        best = balance;
        r.result = E[k];
      }
    }
  } else if (n >= 4) {
    r.result = E[2];
  } else {
    const int32_t p = E[1];
    const int32_t entry2 = n == 3 ? E[2] : 0;
    int32_t left;
    if (p < 10) {
      left = E[0];
    } else {
      int32_t b = p - 3;
      while (b > 5) {
        // Keep walking while the height is above 60 or the next two bins drop by more than the
        // last one did.
        if (S[b] > 60 || S[b + 1] - S[b] < S[b] - S[b - 2]) {
          --b;
          continue;
        }
        // Look up to 19 bins further for the curve to rise again. If the risen bin is still more
        // than 10 lower than b, the foot moves to two bins short of it.
        for (int32_t j = b - 3; j >= b - 19; --j) {
          if (j >= 0 && s(j) > s(j + 1)) {
            if (S[b] - S[j] > 10)
              b = j + 2;
            break;
          }
        }
        if (S[b] < 60)
          break;
        --b;
      }
      left = b;
      // The foot must go into the list too: ReferencePresence reads T from there when fewer than
      // four entries remain.
      if (b > 5)
        E[0] = b;
    }
    int32_t right;
    if (p > 245) {
      right = entry2;
    } else {
      int32_t b = p + 3;
      while (b < 250) {
        if (S[b] <= 60 && S[b - 1] - S[b] >= S[b] - S[b + 2]) {
          for (int32_t j = b + 3; j <= b + 19; ++j) {
            if (j <= 255 && s(j - 1) < s(j)) {
              if (S[b] - S[j] > 10)
                b = j - 2;
              break;
            }
          }
          break;
        }
        ++b;
      }
      right = b;
      if (b < 250 && n == 3)
        E[2] = b;
    }
    const int32_t below = sum(0, left);
    // A right of 0 means there is no right foot; summing from 0 would count the whole histogram.
    const int32_t above = right == 0 ? 0 : sum(right, 256);
    r.result = below > above ? left : right;
  }
  r.list = E;
  return r;
}

// Collects the 8-connected groups of cells below 128 inside the 10-cell margin, in the order a row
// scan meets them. False means too small a map, no such cell, or more groups than a tenth of the
// cells: 95 cells allow 9 groups, fewer than 10 allow none. In the last case out stays filled.
bool ReferenceLabel(const std::vector<uint8_t>& map, int32_t w, int32_t h,
                    std::vector<ReferenceComponent>* out) {
  out->clear();
  if (h <= 20 || w <= 20)
    return false;
  auto in = [&](int32_t x, int32_t y) { return x >= 10 && x <= w - 11 && y >= 10 && y <= h - 11; };
  std::vector<char> seen(map.size(), 0);
  size_t candidates = 0;
  for (int32_t y = 10; y <= h - 11; ++y)
    for (int32_t x = 10; x <= w - 11; ++x)
      if (map[size_t(y) * size_t(w) + size_t(x)] < 128)
        ++candidates;
  if (candidates == 0)
    return false;
  for (int32_t y = 10; y <= h - 11; ++y) {
    for (int32_t x = 10; x <= w - 11; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (map[i] >= 128 || seen[i])
        continue;
      ReferenceComponent c{{}, x, y, x, y, false};
      std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
      // Cells are marked when pushed, not when popped, so none enters the stack twice.
      seen[i] = 1;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        c.cells.push_back({cx, cy});
        c.left = std::min(c.left, cx);
        c.right = std::max(c.right, cx);
        c.top = std::min(c.top, cy);
        c.bottom = std::max(c.bottom, cy);
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = cx + dx, ny = cy + dy;
            if (!in(nx, ny))
              continue;
            const size_t j = size_t(ny) * size_t(w) + size_t(nx);
            if (map[j] < 128 && !seen[j]) {
              seen[j] = 1;
              stack.push_back({nx, ny});
            }
          }
        }
      }
      out->push_back(std::move(c));
    }
  }
  return out->size() <= candidates / 10;
}

// An early return leaves the results of the steps already done. H must be at least 938 to keep the
// sampled rows inside the frame.
ReferencePresenceResult ReferencePresence(const uint8_t* frame, int32_t W, int32_t H,
                                          bool drawMap) {
  using bizcard::PresenceOutcome;
  ReferencePresenceResult r;
  const int32_t B = (H - 938) >> 1;
  const int32_t w = (W + 2) / 4, h = 235;
  r.w = w;
  r.h = h;
  const size_t cells = size_t(w) * size_t(h);
  r.shrink.assign(cells, 255);
  r.smooth.assign(cells, 255);
  auto S = [&](int32_t y, int32_t x) -> uint8_t& {
    return r.shrink[size_t(y) * size_t(w) + size_t(x)];
  };
  auto M = [&](int32_t y, int32_t x) -> uint8_t& {
    return r.smooth[size_t(y) * size_t(w) + size_t(x)];
  };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      S(y, x) = frame[size_t(B + 4 * y) * size_t(W) + size_t(1 + 4 * x)];

  std::vector<int32_t> hist(256, 0);
  for (int32_t y = 1; y <= h - 2; ++y) {
    for (int32_t x = 1; x <= w - 2; ++x) {
      int32_t sum = 0;
      for (int32_t i = -1; i <= 1; ++i)
        for (int32_t j = -1; j <= 1; ++j)
          sum += S(y + i, x + j);
      M(y, x) = uint8_t(sum / 9);
      ++hist[std::abs(S(y - 1, x) - S(y + 1, x))];
      ++hist[std::abs(S(y, x + 1) - S(y, x - 1))];
    }
  }

  int64_t total = 0;
  for (int32_t c : hist)
    total += c;
  int32_t first = -1, last = -1;
  for (int32_t b = 0; b <= 254 && first < 0; ++b)
    if (hist[b] != 0)
      first = b;
  for (int32_t b = 255; first >= 0 && b > first && last < 0; --b)
    if (hist[b] != 0)
      last = b;
  if (last < 0) {
    r.outcome = PresenceOutcome::kContrastFailed;
    return r;
  }
  int64_t tail = 0;
  int32_t t = last;
  for (; t > first; --t) {
    tail += hist[t];
    if (tail * 100 > total * 5)
      break;
  }
  r.first = first;
  r.last = last;
  r.t = t;
  r.span = last - first;
  if (r.span <= 60 || t < first + (r.span >> 4)) {
    r.outcome = PresenceOutcome::kContrastFailed;
    return r;
  }

  const ReferenceThreshold sel = ReferenceSelect(hist);
  r.v = sel.result;
  r.list = sel.list;
  r.T = r.v + 1;
  // A list of two or three entries comes from the foot search, so a foot written into it replaces
  // v + 1; ends still at 0 or 255 are passed over.
  if (r.list.size() < 4) {
    for (size_t i = 0; i < r.list.size(); i += 2) {
      if (r.list[i] != 0 && r.list[i] != 255) {
        r.T = r.list[i];
        break;
      }
    }
  }

  // Starting from the shrunk picture leaves its grey values on the outermost cells, which get no
  // gradient; an edge is 0.
  r.binary = r.shrink;
  for (int32_t y = 1; y <= h - 2; ++y) {
    for (int32_t x = 1; x <= w - 2; ++x) {
      const int32_t g =
          (std::abs(M(y + 1, x) - M(y - 1, x)) + std::abs(M(y, x + 1) - M(y, x - 1))) >> 1;
      r.binary[size_t(y) * size_t(w) + size_t(x)] = g < r.T ? 255 : 0;
    }
  }

  if (!ReferenceLabel(r.binary, w, h, &r.components)) {
    r.components.clear();
    r.outcome = PresenceOutcome::kNoComponentSet;
    return r;
  }
  r.innerArea = int64_t(w - 20) * int64_t(h - 20);
  if (r.innerArea < 400) {
    r.outcome = PresenceOutcome::kInnerAreaTooSmall;
    return r;
  }
  for (auto& c : r.components) {
    // The box ends are inclusive cells, so ten columns give bw = 9.
    const int64_t bw = c.right - c.left, bh = c.bottom - c.top, a = bw * bh;
    const int64_t n = int64_t(c.cells.size());
    const bool ok =
        bw >= 3 && bh >= 3 && a >= 20 && !(100 * bw > 50 * (w - 20) && 100 * bh > 80 * (h - 20)) &&
        100 * a <= 70 * r.innerArea && bh <= 2 * bw && 30 * a <= 100 * n && 100 * n < 95 * a;
    c.rejected = !ok;
    if (ok) {
      ++r.accepted;
      r.acceptedArea += a;
    }
  }
  if (r.accepted == 0) {
    r.outcome = PresenceOutcome::kNoneAccepted;
    return r;
  }
  // Set before the map is considered, so a refused map still comes with the answer.
  r.verdict = 100 * r.acceptedArea >= 5 * r.innerArea ? 1 : 0;
  if (!drawMap) {
    r.outcome = PresenceOutcome::kMapRefused;
    return r;
  }
  r.outcome = PresenceOutcome::kFullCourse;
  r.cca.assign(cells, 255);
  auto C = [&](int32_t y, int32_t x) -> uint8_t& {
    return r.cca[size_t(y) * size_t(w) + size_t(x)];
  };
  for (int32_t y = 10; y <= h - 11; ++y)
    for (int32_t x = 10; x <= w - 11; ++x)
      C(y, x) = r.binary[size_t(y) * size_t(w) + size_t(x)];
  // List order counts: a later component overwrites what an earlier one drew or erased.
  for (const auto& c : r.components) {
    if (c.rejected) {
      for (auto [x, y] : c.cells)
        C(std::clamp(y, 10, h - 10), std::clamp(x, 10, w - 10)) = 255;
      continue;
    }
    const int32_t l = std::max(c.left, 10), tp = std::max(c.top, 10);
    const int32_t rt = std::min(c.right, w - 10), b = std::min(c.bottom, h - 10);
    for (int32_t x = l; x < rt; ++x) {
      C(tp, x) = 0;
      C(b, x) = 0;
    }
    for (int32_t y = tp; y < b; ++y) {
      C(y, l) = 0;
      C(y, rt) = 0;
    }
  }
  return r;
}

}  // namespace bizcard_test
