// overlay.cpp -- drawing the band and the component boxes over the frame
#include "overlay.h"

#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

namespace bizcard_tool {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

struct Canvas {
  int32_t width;
  int32_t height;
  std::vector<uint8_t> rgb;
};

constexpr Rgb kBandColour{40, 120, 255};
constexpr Rgb kMarginColour{255, 210, 0};
constexpr Rgb kRejectedColour{230, 40, 40};
constexpr Rgb kAcceptedColour{0, 230, 60};

// Cell (r, c) of the grid samples frame pixel (B + 4r, 1 + 4c) and stands for the 4 x 4
// pixels from there.
constexpr int32_t kCell = BIZCARD_CELL_SIDE;

void Plot(Canvas* canvas, int32_t x, int32_t y, Rgb colour) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) {
    return;
  }
  uint8_t* p = &canvas->rgb[(static_cast<size_t>(y) * static_cast<size_t>(canvas->width) +
                             static_cast<size_t>(x)) *
                            3];
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

// Outline of the inclusive pixel rectangle, `thickness` pixels inwards.
void Rectangle(Canvas* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t thickness, Rgb colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, canvas->width - 1);
  bottom = std::min(bottom, canvas->height - 1);
  if (left > right || top > bottom) {
    return;
  }
  for (int32_t t = 0; t < thickness; ++t) {
    for (int32_t x = left; x <= right; ++x) {
      Plot(canvas, x, top + t, colour);
      Plot(canvas, x, bottom - t, colour);
    }
    for (int32_t y = top; y <= bottom; ++y) {
      Plot(canvas, left + t, y, colour);
      Plot(canvas, right - t, y, colour);
    }
  }
}

void CellBox(Canvas* canvas, int32_t bandTop, int32_t left, int32_t top, int32_t right,
             int32_t bottom, int32_t thickness, Rgb colour) {
  Rectangle(canvas, 1 + kCell * left, bandTop + kCell * top, 1 + kCell * right + kCell - 1,
            bandTop + kCell * bottom + kCell - 1, thickness, colour);
}

// stb hands the whole encoded file over in one call, from C code: nothing may throw here.
void AppendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  try {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes->assign(first, first + size);
  } catch (const std::bad_alloc&) {
    bytes->clear();
  }
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// Writes a temporary file beside `path`, then renames it into place: `path` is either the
// old file or the whole new one, never a picture cut short by a full disk.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* reason) {
  const std::filesystem::path target(path);
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  std::string name = target.filename().string();
  name.insert(0, 1, '.');
  name.append(".XXXXXX");
  std::string temporary = (dir / name).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *reason = std::string("cannot write overlay: ") + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; the picture gets the modes any new file would.
  const mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    *reason = std::string("cannot write overlay: ") + std::strerror(error);
  }
  return ok;
}

}  // namespace

bool WriteOverlayPng(const std::string& path, const GreyFrame& frame,
                     const bizcard_presence_result& result, std::string* reason) {
  Canvas canvas{frame.width, frame.height, {}};
  canvas.rgb.resize(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    // Dim the frame a little so the outlines stand out on white paper.
    const auto grey = static_cast<uint8_t>(frame.pixels[i] * 3 / 4);
    canvas.rgb[3 * i] = canvas.rgb[3 * i + 1] = canvas.rgb[3 * i + 2] = grey;
  }
  if (result.outcome != BIZCARD_PRESENCE_NOT_STARTED) {
    const bizcard_geometry& g = result.geometry;
    const int32_t bandTop = g.band_top;
    Rectangle(&canvas, 0, bandTop, frame.width - 1, bandTop + g.band_rows - 1, 2, kBandColour);
    CellBox(&canvas, bandTop, BIZCARD_LABEL_MARGIN, BIZCARD_LABEL_MARGIN,
            g.grid_width - 1 - BIZCARD_LABEL_MARGIN, g.grid_height - 1 - BIZCARD_LABEL_MARGIN, 1,
            kMarginColour);
    // Rejected first, so the accepted boxes are drawn over them.
    for (int pass = 0; pass < 2; ++pass) {
      const bool accepted = pass == 1;
      for (size_t i = 0; result.boxes != nullptr && i < result.boxes_written; ++i) {
        const bizcard_box& box = result.boxes[i];
        if ((box.accepted != 0) == accepted) {
          CellBox(&canvas, bandTop, box.left, box.top, box.right, box.bottom, accepted ? 2 : 1,
                  accepted ? kAcceptedColour : kRejectedColour);
        }
      }
    }
  }
  std::vector<uint8_t> png;
  if (stbi_write_png_to_func(AppendBytes, &png, canvas.width, canvas.height, 3, canvas.rgb.data(),
                             canvas.width * 3) == 0 ||
      png.empty()) {
    *reason = "cannot write overlay: out of memory";
    return false;
  }
  return WriteWholeFile(path, png, reason);
}

}  // namespace bizcard_tool
