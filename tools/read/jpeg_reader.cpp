// jpeg_reader.cpp -- JPEG through libjpeg(-turbo), straight to grey
//
// The decoder is asked for grey output, so a colour file gives its luma (Y) plane without a
// colour conversion, and a grey file its samples. libjpeg papers over damage with warnings
// (a file cut short gets a made-up end marker, a bad Huffman code is skipped): every warning
// is taken as an error here. Errors leave libjpeg through longjmp, as its interface wants;
// the function that sets the jump point holds nothing that needs a destructor between the
// jump and its landing.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <new>

#include "read/image_formats.h"
#include "read/text_escape.h"

namespace bizcard_tool {
namespace {

// A progressive file needs about ten scans; each one more costs a pass over all the
// coefficients, so a file of thousands of empty scans only burns time.
constexpr int kMaxJpegScans = 256;
// A progressive file keeps every coefficient, two bytes a sample, until its last scan.
constexpr long kMaxJpegWorkingBytes = static_cast<long>(2 * kMaxFrameBytes);
// Our own message code for the scan limit, past libjpeg's (JMSG_LASTMSGCODE).
constexpr int kTooManyScans = 1000;

struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf escape;
  int code;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  errors->code = info->err->msg_code;
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->escape, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0) {  // a warning: damaged data that libjpeg would otherwise decode around
    OnError(info);
  }
}

void OnProgress(j_common_ptr info) {
  if (info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->code = kTooManyScans;
    std::longjmp(errors->escape, 1);
  }
}

// Errors and warnings end the decoding by a jump to `errors->escape`, never by an exit.
void CatchErrors(jpeg_decompress_struct* info, JpegErrors* errors) {
  info->err = jpeg_std_error(&errors->manager);
  errors->manager.error_exit = OnError;
  errors->manager.emit_message = OnMessage;
}

std::string JpegError(const JpegErrors& errors) {
  switch (errors.code) {
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EOF:
      return "truncated JPEG file";
    case JERR_OUT_OF_MEMORY:
      return "out of memory";
    case JERR_NO_BACKING_STORE:
      return "JPEG needs more working memory than the tool allows (" +
             std::to_string(kMaxJpegWorkingBytes) + " bytes)";
    case kTooManyScans:
      return "JPEG file with more than " + std::to_string(kMaxJpegScans) + " scans";
    default:
      return std::string("cannot decode JPEG: ") + Printable(errors.message);
  }
}

// A source that ends where the given bytes do and then suspends, as libjpeg lets a source
// do while more is on its way: the header is read from the file's first bytes alone.
void NoSourceStep(j_decompress_ptr /*info*/) {}

boolean SuspendAtEnd(j_decompress_ptr /*info*/) {
  return FALSE;
}

void SkipWithin(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  const size_t skipped =
      std::min(static_cast<size_t>(std::max(count, 0L)), source->bytes_in_buffer);
  source->next_input_byte += skipped;
  source->bytes_in_buffer -= skipped;  // a skip past the end suspends at the next read
}

// Whether libjpeg turns this colour space into grey: YCbCr keeps its Y, RGB gets the luma.
bool GreyIsDecodable(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB;
}

// The checks of a header that libjpeg has read, in the order DecodeJpeg makes them.
bool HeaderFits(const jpeg_decompress_struct& info, std::string* reason) {
  if (!CheckFrameSize("JPEG", info.image_width, info.image_height,
                      static_cast<uint64_t>(info.num_components), reason)) {
    return false;
  }
  if (!GreyIsDecodable(info.jpeg_color_space)) {
    *reason = "unsupported format (JPEG in CMYK or another colour space without a grey)";
    return false;
  }
  return true;
}

}  // namespace

// The image data may take any length, up to the file cap: only the header is judged here.
HeaderStep JpegBudget(const uint8_t* bytes, size_t length, FileBudget* budget,
                      std::string* reason) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  jpeg_source_mgr source{};
  CatchErrors(&info, &errors);
  if (setjmp(errors.escape) != 0) {
    jpeg_destroy_decompress(&info);
    *reason = JpegError(errors);
    return HeaderStep::kRefused;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxJpegWorkingBytes;
  source.next_input_byte = bytes;
  source.bytes_in_buffer = length;
  source.init_source = NoSourceStep;
  source.fill_input_buffer = SuspendAtEnd;
  source.skip_input_data = SkipWithin;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = NoSourceStep;
  info.src = &source;
  HeaderStep step = HeaderStep::kNeedMore;
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
    step = HeaderFits(info, reason) ? HeaderStep::kKnown : HeaderStep::kRefused;
  }
  jpeg_destroy_decompress(&info);
  budget->bytes = kMaxImageFileBytes;
  budget->exact = false;
  budget->kind = "JPEG";
  return step;
}

bool DecodeJpeg(const uint8_t* bytes, size_t length, GreyFrame* frame, std::string* reason) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  CatchErrors(&info, &errors);
  progress.progress_monitor = OnProgress;
  if (setjmp(errors.escape) != 0) {
    jpeg_destroy_decompress(&info);
    *reason = JpegError(errors);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  info.mem->max_memory_to_use = kMaxJpegWorkingBytes;
  // The caller holds at most kMaxImageFileBytes, which fits the unsigned long of any platform.
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  bool fits = HeaderFits(info, reason);
  if (fits) {
    // Reserved, not filled: the rows are added as they are decoded, so a file that claims a
    // large frame and stops short touches only the memory of the rows it had.
    try {
      frame->pixels.reserve(static_cast<size_t>(info.image_width) * info.image_height);
    } catch (const std::bad_alloc&) {
      *reason = "out of memory";
      fits = false;
    }
  }
  if (!fits) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_GRAYSCALE;
  info.dct_method = JDCT_ISLOW;  // exact integer arithmetic: the same pixels everywhere
  jpeg_start_decompress(&info);
  const size_t width = info.output_width;
  while (info.output_scanline < info.output_height) {
    const size_t top = static_cast<size_t>(info.output_scanline) * width;
    frame->pixels.resize(top + width);  // within the reserve: no allocation, no throw
    JSAMPROW row = frame->pixels.data() + top;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);  // reads on to the end marker: a cut tail is an error too
  frame->width = static_cast<int32_t>(info.output_width);
  frame->height = static_cast<int32_t>(info.output_height);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace bizcard_tool
