/* Decodes each PNG and JPEG file named on the command line as the tool's readers do (libspng
 * to 8-bit RGBA or grey, libjpeg to grey with the exact integer DCT) and prints one line per
 * file: its width, height and a 64-bit FNV-1a hash of the pixels. Built for Linux against
 * Debian's libraries and for Windows against the cross-built ones, the lines must agree.
 *   decode_frames FILE...
 *   decode_frames --make-jpegs FOLDER    writes JPEGs of a drawn scene in several encodings */
#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* jpeglib.h needs size_t and FILE declared before it. */
#include <jpeglib.h>
#include <spng.h>

enum { kSignatureBytes = 4 };
static const uint64_t kFnvOffset = 14695981039346656037ULL;
static const uint64_t kFnvPrime = 1099511628211ULL;

static uint64_t fnv1a(const unsigned char* bytes, size_t count) {
  uint64_t hash = kFnvOffset;
  for (size_t i = 0; i < count; ++i)
    hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

static unsigned char* read_all(const char* name, size_t* size) {
  FILE* file = fopen(name, "rb");
  if (!file)
    return NULL;
  unsigned char* data = NULL;
  size_t used = 0;
  size_t capacity = 0;
  for (;;) {
    if (used == capacity) {
      capacity = capacity ? capacity * 2 : 65536;
      unsigned char* grown = realloc(data, capacity);
      if (!grown)
        break;
      data = grown;
    }
    size_t got = fread(data + used, 1, capacity - used, file);
    used += got;
    if (got == 0)
      break;
  }
  fclose(file);
  *size = used;
  return data;
}

static int decode_png(const unsigned char* data, size_t size) {
  spng_ctx* ctx = spng_ctx_new(0);
  struct spng_ihdr header;
  size_t bytes = 0;
  int format = SPNG_FMT_RGBA8;
  int status = 1;
  if (ctx && spng_set_png_buffer(ctx, data, size) == 0 && spng_get_ihdr(ctx, &header) == 0) {
    if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE && header.bit_depth == 8) {
      format = SPNG_FMT_G8;
    }
    if (spng_decoded_image_size(ctx, format, &bytes) == 0) {
      unsigned char* pixels = malloc(bytes);
      if (pixels && spng_decode_image(ctx, pixels, bytes, format, 0) == 0) {
        printf("png %u %u %016llx\n", header.width, header.height,
               (unsigned long long)fnv1a(pixels, bytes));
        status = 0;
      }
      free(pixels);
    }
  }
  spng_ctx_free(ctx);
  return status;
}

struct jpeg_failure {
  struct jpeg_error_mgr manager;
  jmp_buf back;
};

static void jpeg_fail(j_common_ptr info) {
  longjmp(((struct jpeg_failure*)info->err)->back, 1);
}

static int decode_jpeg(unsigned char* data, size_t size) {
  struct jpeg_decompress_struct info;
  struct jpeg_failure failure;
  unsigned char* volatile pixels = NULL;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_fail;
  if (setjmp(failure.back)) {
    jpeg_destroy_decompress(&info);
    free(pixels);
    return 1;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, (unsigned long)size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_GRAYSCALE;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  size_t row_bytes = (size_t)info.output_width;
  pixels = malloc(row_bytes * info.output_height);
  if (!pixels)
    longjmp(failure.back, 1);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + (size_t)info.output_scanline * row_bytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  printf("jpeg %u %u %016llx\n", info.output_width, info.output_height,
         (unsigned long long)fnv1a(pixels, row_bytes * info.output_height));
  jpeg_destroy_decompress(&info);
  free(pixels);
  return 0;
}

/* Sizes that are no multiple of a JPEG block, with rows enough for the tool to answer on
 * the file (it asks for 938), so that bizcard.exe's answers can be compared too. */
enum { kSceneWidth = 333, kSceneHeight = 947, kChannels = 3 };

/* A scene with gradients, hard edges and noise-like texture, so that every DCT path and the
 * chroma upsampling matter. */
static void draw_scene(unsigned char* rgb) {
  for (size_t y = 0; y < kSceneHeight; ++y) {
    for (size_t x = 0; x < kSceneWidth; ++x) {
      unsigned char* p = rgb + (y * kSceneWidth + x) * kChannels;
      int inside = x > 60 && x < 250 && y > 40 && y < 180;
      p[0] = (unsigned char)(inside ? 230 : x * 255 / kSceneWidth);
      p[1] = (unsigned char)(inside ? 225 - (x * y) % 7 : y * 255 / kSceneHeight);
      p[2] = (unsigned char)((x * 31 + y * 17) % 256);
    }
  }
}

static int write_jpeg(const char* name, const unsigned char* rgb, int grey, int quality,
                      int progressive, int subsample) {
  FILE* file = fopen(name, "wb");
  if (!file)
    return 1;
  struct jpeg_compress_struct info;
  struct jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = kSceneWidth;
  info.image_height = kSceneHeight;
  info.input_components = kChannels;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  if (grey)
    jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive)
    jpeg_simple_progression(&info);
  if (!grey && !subsample)
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = (JSAMPROW)(rgb + (size_t)info.next_scanline * kSceneWidth * kChannels);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return fclose(file) != 0;
}

static int make_jpegs(const char* folder) {
  static const struct {
    const char* name;
    int grey, quality, progressive, subsample;
  } kinds[] = {
      {"colour-420-q85.jpg", 0, 85, 0, 1},
      {"colour-444-q95.jpg", 0, 95, 0, 0},
      {"colour-420-progressive-q50.jpg", 0, 50, 1, 1},
      {"grey-q75.jpg", 1, 75, 0, 0},
      {"grey-progressive-q30.jpg", 1, 30, 1, 0},
  };
  static unsigned char rgb[(size_t)kSceneWidth * kSceneHeight * kChannels];
  char path[4096];
  int failures = 0;
  draw_scene(rgb);
  for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
    snprintf(path, sizeof path, "%s/%s", folder, kinds[i].name);
    failures += write_jpeg(path, rgb, kinds[i].grey, kinds[i].quality, kinds[i].progressive,
                           kinds[i].subsample);
  }
  return failures ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--make-jpegs") == 0)
    return make_jpegs(argv[2]);
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    size_t size = 0;
    unsigned char* data = read_all(argv[i], &size);
    int failed = 1;
    if (data && size >= kSignatureBytes) {
      if (memcmp(data, "\x89PNG", kSignatureBytes) == 0)
        failed = decode_png(data, size);
      if (data[0] == 0xFF && data[1] == 0xD8)
        failed = decode_jpeg(data, size);
    }
    if (failed)
      printf("failed\n");
    failures += failed;
    free(data);
  }
  return failures ? 1 : 0;
}
