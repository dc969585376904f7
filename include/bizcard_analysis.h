/*
 * bizcard_analysis.h -- the analysis API: the three questions with a status, the figures
 * behind every answer, frames with a row stride, and diagnostic bitmaps where you want them
 *
 * ABOUT
 *   The same three analyses as the drop-in module (bizcard.h), on the same code, for
 *   capture programs that need more than 1 or 0:
 *
 *     bizcard_presence  is a business card lying in the frame?
 *     bizcard_change    has the picture changed since the previous frame?
 *     bizcard_still     does the picture stand still?
 *
 *   and, beside them, an analysis of its own that the drop-in module never runs:
 *
 *     bizcard_locate    where are the cards in the frame? (CARD LOCATOR, below)
 *     bizcard_motion    what moved between two frames, beyond the sensor's noise and a
 *                       change of brightness? (MOTION MEASURE, below)
 *     bizcard_trigger_feed  when to take the picture: once per card laid down and
 *                       steady (CAPTURE TRIGGER, below)
 *
 *   Each returns a status that tells a judged answer from a frame that cannot be judged,
 *   and fills a result record of yours with the answer and the figures that decided it.
 *   Given the same pixels, the first three answers equal the drop-in export's (ChkBizcardIn,
 *   ChkBizcardChange, ChkBizcardStill) in every case, and so do the bitmaps when you ask
 *   for them. The library keeps no state between calls.
 *
 *   This is a library of its own (libbizcard_analysis.so.1, bizcard_analysis-1.dll, or the
 *   static libbizcard_analysis.a), beside libbizcard; it exports only the bizcard_ names
 *   below. The 1 in its file names is its ABI: it changes whenever a program built against
 *   an older header could misread this library's records, so such a program finds no
 *   library rather than a wrong one. CMake: find_package(bizcard 0.3) and link
 *   bizcard::analysis; pkg-config: bizcard-analysis. Users of the static library define
 *   BIZCARD_ANALYSIS_STATIC before including this header (the CMake package and
 *   bizcard-analysis.pc do it for you). The header needs C99 (inline functions,
 *   declarations anywhere, <stdint.h>) or C++.
 *
 * FRAMES
 *   A frame is described by a bizcard_frame: the address of the top row's first pixel, the
 *   width and height in pixels, the stride (bytes from one row's first pixel to the next
 *   row's) and the step (bytes from one pixel to the next within a row). Pixel (row r,
 *   column c) is the byte at pixels + r * stride + c * step: 0 black, 255 white.
 *     - packed greyscale rows: stride = width, step = 1 (bizcard_packed_frame does this);
 *     - padded rows (V4L2, DirectShow, an OpenCV Mat, a sub-rectangle of a larger image):
 *       stride = the row pitch in bytes, step = 1;
 *     - bottom-up bitmaps such as Windows DIBs: pixels = the last row in memory (the top
 *       row of the picture), stride negative;
 *     - packed YUYV from a webcam: step = 2, pixels = the first Y byte; UYVY: step = 2,
 *       pixels = the first byte + 1. Only the luma is read.
 *   The answer, the figures and the bitmaps depend only on the pixel values, never on the
 *   layout: a padded, bottom-up or YUYV frame gives exactly what the same pixels packed give.
 *   The library only reads a frame, and only during the call. Both frames of a comparison
 *   must have the same width and height (their strides and steps may differ); they may be
 *   the same buffer or overlap.
 *
 *   The first three analyses examine only the scan band: BIZCARD_BAND_ROWS (938) rows
 *   centred vertically (first row (height - 938) >> 1), reduced by 4 in each direction to a
 *   grid of (width + 2) / 4 by 235 cells. The card locator searches the whole frame.
 *
 * STATUS
 *   Every function returns a bizcard_status and, unless it is BIZCARD_BAD_RECORD for the
 *   result record itself, stores the same value in result->status. The answer is
 *   meaningful only when the status is BIZCARD_JUDGED; otherwise it is 0. Test the value
 *   returned: a record that no call has filled reads BIZCARD_UNFILLED (0), never a judged
 *   answer. bizcard_status_text gives each status a sentence.
 *
 *     status                     when                                        files  figures
 *     BIZCARD_UNFILLED           never returned: a record no call has filled -      -
 *     BIZCARD_JUDGED             the answer stands                           yes    yes
 *     BIZCARD_NULL_FRAME         a frame descriptor or its pixels is NULL    no     no
 *     BIZCARD_TOO_SHORT          height < 938                                no     no
 *     BIZCARD_TOO_NARROW         width < 2; bizcard_presence also for        see    see
 *                                width <= 85, which can never reach 5 %      below  below
 *     BIZCARD_TOO_WIDE           (width + 2) / 4 > 65536                     no     no
 *     BIZCARD_BAD_LAYOUT         step < 1, |stride| < width * step (rows     no     no
 *                                overlap), or the frame's extent overflows
 *                                an address
 *     BIZCARD_SIZE_MISMATCH      the two frames of a comparison differ in    no     no
 *                                width or height
 *     BIZCARD_NO_MEMORY          the call's working memory was refused       some   some
 *     BIZCARD_NOTHING_COMPARED   a comparison of frames too narrow for its   yes    yes
 *                                window (width <= 81 for bizcard_change,
 *                                <= 161 for bizcard_still)
 *     BIZCARD_BAD_RECORD         the result is NULL, a struct_size is not    no     no
 *                                one this library accepts (see RECORDS), or
 *                                the options are invalid
 *     BIZCARD_FRAME_TOO_SMALL    bizcard_locate: width or height below 64    no     no
 *     BIZCARD_FRAME_TOO_LARGE    bizcard_locate: width above 262145, height  no     no
 *                                above 65536, or more than 2^28 pixels
 *                                (bizcard_motion and the trigger: the same
 *                                sizes, and FRAME_TOO_SMALL too)
 *     BIZCARD_BAD_AREA           bizcard_motion: the area of interest is     no     no
 *                                empty or reaches outside the frame
 *     BIZCARD_TIME_NOT_FORWARD   bizcard_trigger_feed: the frame's time is   no     no
 *                                not later than the previous frame's
 *     BIZCARD_BUFFER_TOO_SMALL   bizcard_trigger_feed: the trigger's work    no     no
 *                                buffer is smaller than
 *                                bizcard_trigger_work_size for this frame
 *
 *   On BIZCARD_BAD_RECORD for the result record (NULL, or a struct_size not accepted) the
 *   record is not written at all and holds what it held before: a record cleared to zero
 *   still reads BIZCARD_UNFILLED. For invalid options the record is filled as for any
 *   refusal: status BIZCARD_BAD_RECORD, answer 0, no figures.
 *
 *   "no" means the call returns before it reads a pixel, takes memory or writes a file.
 *   BIZCARD_TOO_NARROW for 2 <= width <= 85 and BIZCARD_NOTHING_COMPARED are found by the
 *   analysis itself: it runs to where the drop-in export would stop, writes the same
 *   bitmaps and fills the figures, and only the answer has no meaning. BIZCARD_NO_MEMORY
 *   leaves the figures that were reached before the refusal. Where the analysis stops
 *   early but still answers (labelling gives up because the edge map holds more shapes than
 *   it has room for, or the picture of the components cannot be obtained), the status is
 *   BIZCARD_JUDGED and the outcome field says how far it got.
 *   When several things are wrong, the first of these is reported: record, null frame,
 *   layout, size mismatch, height, width.
 *
 * RECORDS
 *   bizcard_options and the result records carry their own size: set struct_size to
 *   sizeof the record before the call. A later version of the library with this ABI may add
 *   fields at the end of a result record; it accepts the sizes of every earlier version of
 *   the ABI and reads and writes only the fields such a size holds. The sizes this version
 *   accepts: for the presence and comparison records, their sizeof here and the size each
 *   has without its last field, dump_failure (the two may be equal where that field fills
 *   what was padding); for bizcard_options and the locator's records (new in this version),
 *   their sizeof alone. Any other size is answered with
 *   BIZCARD_BAD_RECORD, and nothing past struct_size is read or written. The inline
 *   bizcard_options_init, bizcard_presence_result_init and bizcard_compare_result_init set
 *   the size your program was compiled with.
 *
 *   Component boxes go into an array of yours: set result->boxes and result->box_capacity
 *   before the call (NULL and 0 when you want none; a NULL array takes no box whatever the
 *   capacity, and boxes_written is then 0). The call writes up to box_capacity boxes, in
 *   labelling order, and sets boxes_written; component_count is the total, so a caller
 *   with too small an array can ask again with one of component_count entries. The counts
 *   of array entries (box_capacity, boxes_written, component_count, accepted_count) are all
 *   size_t and compare without a cast. No memory is ever allocated for you or handed to you.
 *   bizcard_max_components(width) bounds component_count for every frame of that width: an
 *   array of that many boxes, sized once, never needs a second call.
 *
 * DIAGNOSTIC FILES
 *   None by default. When options->dump_directory names a directory, the call writes there
 *   the same files, under the same fixed names and byte for byte, that the drop-in exports
 *   write into the current directory (trivo_*.bmp for bizcard_presence; cur.bmp, pre.bmp,
 *   cg.*.bmp and cur_change44.bmp / pre_change44.bmp for the comparisons; see bizcard.h),
 *   replacing the files of earlier calls.
 *     - The folder. The path is UTF-8 (on Windows it is opened with the wide-character
 *       calls, so any folder name works) and is the caller's own: it is resolved as written,
 *       symbolic links in it followed as by any open, so a link that someone else planted in
 *       it sends the files where the link points; name a folder that only you control. The
 *       library never creates folders. The folder is opened once, at the call's first file,
 *       and every file is created in it (POSIX: openat and renameat relative to it;
 *       Windows: it is held open without delete sharing, so it cannot be renamed or removed
 *       while the call writes), so that a component of the path renamed during the call
 *       cannot send the files elsewhere. A folder that does not exist, a file in its place
 *       and a path that leaves no room for the names (the path, a separator and a name more
 *       than 4095 bytes) make every file of the call fail, with that reason.
 *     - The names. Each name is looked at before anything is opened: a symbolic link or
 *       reparse point, a FIFO, a device or a folder under it is never opened, and that file
 *       is not written. An older file is replaced only when it is a regular file with a
 *       single link, owned by the calling user (on POSIX systems), and how depends on who
 *       may rename the folder's entries. In a folder of yours that neither group nor others
 *       may write into (by its mode bits, which hold any ACL's mask), or a sticky one, it is
 *       rewritten in place, and after opening it the call checks that the name still leads
 *       to it. In any other folder (shared, or group-writable as a umask of 002 makes them),
 *       where another user could swap a second name of someone's file in under the name
 *       between any check and the write, the file is written under a temporary name of its
 *       own (the name, a dot and 12 random hexadecimal digits, created exclusively) and
 *       renamed over the name if the name then holds nothing or such a file, or else
 *       removed: the library writes there only into files it created itself (a process
 *       killed while writing may leave a temporary file behind). Windows always rewrites in
 *       place: the file is opened without delete sharing, so no one can rename its name
 *       while the call writes.
 *     - Failures. A file that cannot be written is not an error of the analysis: the answer
 *       and status stand, result->dumps_failed counts the files that could not be written,
 *       and result->dump_failure says why the first of them failed (a bizcard_dump_failure;
 *       bizcard_dump_text gives a sentence), the same on every system.
 *
 * THREADS
 *   Calls share no memory and take no lock: any number may run at the same time on
 *   different threads, each with its own result record, and give the same answers as
 *   serial calls. Calls that dump into the same directory share its fixed-name files and
 *   may leave files that mix two calls' bytes: give each camera or thread a directory of
 *   its own.
 *
 * EXAMPLE
 *   bizcard_frame frame = bizcard_packed_frame(pixels, width, height);
 *   bizcard_presence_result r;
 *   bizcard_presence_result_init(&r);
 *   bizcard_status status = bizcard_presence(&frame, NULL, &r);
 *   if (status != BIZCARD_JUDGED) {
 *     fprintf(stderr, "cannot judge: %s\n", bizcard_status_text(status));
 *   } else if (r.answer) {
 *     ... a card is lying there ...
 *   }
 *   examples/capture_loop.c is a complete capture loop.
 */
#ifndef BIZCARD_ANALYSIS_H
#define BIZCARD_ANALYSIS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#define BIZCARD_ANALYSIS_CALL __cdecl
#if defined(BIZCARD_ANALYSIS_STATIC)
#define BIZCARD_ANALYSIS_API
#elif defined(BIZCARD_ANALYSIS_BUILDING)
#define BIZCARD_ANALYSIS_API __declspec(dllexport)
#else
#define BIZCARD_ANALYSIS_API __declspec(dllimport)
#endif
#else
#define BIZCARD_ANALYSIS_CALL
#if defined(BIZCARD_ANALYSIS_BUILDING) && defined(__GNUC__)
#define BIZCARD_ANALYSIS_API __attribute__((visibility("default")))
#else
#define BIZCARD_ANALYSIS_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------
 * LIMITS: the figures the answers are judged against. */

#define BIZCARD_BAND_ROWS 938           /* frame rows examined; shorter frames are refused */
#define BIZCARD_GRID_ROWS 235           /* rows of the reduced grid: (938 + 3) / 4 */
#define BIZCARD_CELL_SIDE 4             /* frame pixels a grid cell stands for, each way */
#define BIZCARD_MIN_WIDTH 2             /* narrower frames hold no grid column */
#define BIZCARD_MAX_GRID_WIDTH 65536    /* (width + 2) / 4 above this is refused */
#define BIZCARD_MIN_PRESENCE_WIDTH 86   /* bizcard_presence can answer 1 from this width on */
#define BIZCARD_WINDOW_MARGIN 10        /* grid cells a comparison leaves out on every side */
#define BIZCARD_GRADIENT_TOLERANCE 10   /* a place changed: its gradients differ by more */
#define BIZCARD_CHANGE_PERCENT 7        /* changed: at least this share of places changed */
#define BIZCARD_STILL_PERCENT 2         /* still: at most this share (right half) changed */
#define BIZCARD_LABEL_MARGIN 10         /* grid cells labelling leaves out on every side */
#define BIZCARD_CONTRAST_TAIL_PERCENT 5 /* the strongest differences, this share of all */
#define BIZCARD_MIN_CONTRAST_SPAN 60    /* the contrast test wants a wider span than this */
#define BIZCARD_PRESENCE_PERCENT 5      /* card: accepted boxes cover at least this share */
#define BIZCARD_MIN_INNER_AREA 400      /* cells: smaller inner areas cannot be judged */
#define BIZCARD_CELLS_PER_COMPONENT 10  /* labelling keeps a record for this many edge cells */
/* Screening: a component is accepted when its box passes all of these, tried in this order
 * (bizcard_screening names the first one failed). Width = right - left, height = bottom -
 * top, area = width * height, all in grid cells; shares of the inner area, less the margin. */
#define BIZCARD_MIN_BOX_SIDE 3             /* width and height at least this */
#define BIZCARD_MIN_BOX_AREA 20            /* area at least this */
#define BIZCARD_SPANNING_WIDTH_PERCENT 50  /* not both wider than this share of the inner */
#define BIZCARD_SPANNING_HEIGHT_PERCENT 80 /* width and taller than this share of its height */
#define BIZCARD_MAX_BOX_AREA_PERCENT 70    /* area at most this share of the inner area */
#define BIZCARD_MAX_TALLNESS 2             /* height at most this times the width */
#define BIZCARD_MIN_FILL_PERCENT 30        /* its cells at least this share of the area */
#define BIZCARD_MAX_FILL_PERCENT 95        /* its cells below this share of the area */
#define BIZCARD_TURNING_POINTS 256         /* room for the threshold's turning points */

/* ---------------------------------------------------------------------------------------
 * STATUS */

typedef enum bizcard_status {
  BIZCARD_UNFILLED = 0,          /* never returned: a record no call has filled */
  BIZCARD_JUDGED = 1,            /* the answer stands */
  BIZCARD_NULL_FRAME = 2,        /* a frame descriptor or its pixel pointer is NULL */
  BIZCARD_TOO_SHORT = 3,         /* fewer than 938 rows */
  BIZCARD_TOO_NARROW = 4,        /* fewer than 2 columns; for presence, 85 or fewer */
  BIZCARD_TOO_WIDE = 5,          /* (width + 2) / 4 above 65536 */
  BIZCARD_BAD_LAYOUT = 6,        /* step < 1, |stride| < width * step, or an extent too large */
  BIZCARD_SIZE_MISMATCH = 7,     /* the two frames of a comparison differ in size */
  BIZCARD_NO_MEMORY = 8,         /* the call's working memory could not be obtained */
  BIZCARD_NOTHING_COMPARED = 9,  /* the comparison window holds no place */
  BIZCARD_BAD_RECORD = 10,       /* NULL result, unaccepted struct_size, or invalid options */
  BIZCARD_FRAME_TOO_SMALL = 11,  /* the card locator: fewer than 64 rows or columns */
  BIZCARD_FRAME_TOO_LARGE = 12,  /* the card locator: beyond its width, height or pixel cap */
  BIZCARD_BAD_AREA = 13,         /* the motion measure: the area examined is empty or outside */
  BIZCARD_TIME_NOT_FORWARD = 14, /* the trigger: a frame's time repeats or goes back */
  BIZCARD_BUFFER_TOO_SMALL = 15  /* the trigger: its work buffer cannot hold this frame */
} bizcard_status;

/* A sentence for `status` (a static string, never NULL); "unknown status" for values
 * not listed above. */
BIZCARD_ANALYSIS_API const char* BIZCARD_ANALYSIS_CALL bizcard_status_text(int status);

/* Why the first diagnostic bitmap of a call that could not be written failed (the
 * dump_failure of the result records); the same values on every system. */
typedef enum bizcard_dump_failure {
  BIZCARD_DUMP_OK = 0,            /* no bitmap failed */
  BIZCARD_DUMP_NO_FOLDER = 1,     /* the dump directory does not exist */
  BIZCARD_DUMP_NOT_A_FOLDER = 2,  /* something other than a directory has its name */
  BIZCARD_DUMP_PATH_TOO_LONG = 3, /* the directory's path with the file name is too long */
  BIZCARD_DUMP_REFUSED = 4,       /* the name holds what is never written into: a link, a
                                     FIFO, a device, a directory, another user's file */
  BIZCARD_DUMP_DENIED = 5,        /* the system denied access to the directory or the file */
  BIZCARD_DUMP_NO_SPACE = 6,      /* the disk, a quota or the file size limit is full */
  BIZCARD_DUMP_WRITE_FAILED = 7   /* a write, setting the length or closing failed */
} bizcard_dump_failure;

/* A sentence for a bizcard_dump_failure (a static string, never NULL); "unknown" for
 * values not listed above. */
BIZCARD_ANALYSIS_API const char* BIZCARD_ANALYSIS_CALL bizcard_dump_text(int failure);

/* The library's version, "MAJOR.MINOR.PATCH" (a static string). */
BIZCARD_ANALYSIS_API const char* BIZCARD_ANALYSIS_CALL bizcard_version(void);

/* ---------------------------------------------------------------------------------------
 * FRAMES AND OPTIONS */

typedef struct bizcard_frame {
  const unsigned char* pixels; /* the top row's first pixel */
  int width;                   /* pixels a row */
  int height;                  /* rows */
  ptrdiff_t stride;            /* bytes from a row's first pixel to the next row's; < 0 bottom-up */
  int step;                    /* bytes from a pixel to the next: 1 grey, 2 YUYV / UYVY luma */
} bizcard_frame;

/* A packed greyscale frame: stride = width, step = 1. */
static inline bizcard_frame bizcard_packed_frame(const unsigned char* pixels, int width,
                                                 int height) {
  bizcard_frame frame;
  frame.pixels = pixels;
  frame.width = width;
  frame.height = height;
  frame.stride = width;
  frame.step = 1;
  return frame;
}

typedef struct bizcard_options {
  size_t struct_size;         /* sizeof(bizcard_options) */
  const char* dump_directory; /* UTF-8 path of an existing directory, or NULL for no bitmaps;
                                 "" is refused (BIZCARD_BAD_RECORD) */
} bizcard_options;

/* Sets struct_size (this header's) and the defaults: no bitmaps. NULL options mean the same. */
static inline void bizcard_options_init(bizcard_options* options) {
  options->struct_size = sizeof(bizcard_options);
  options->dump_directory = NULL;
}

/* Where the band lies and how large the grid is (from the frame's size alone). */
typedef struct bizcard_geometry {
  int frame_width;  /* W */
  int frame_height; /* H */
  int band_top;     /* first frame row of the band: (H - 938) >> 1 */
  int band_rows;    /* 938 */
  int grid_width;   /* w = (W + 2) / 4 */
  int grid_height;  /* h = 235 */
} bizcard_geometry;

/* The checks every analysis makes of a frame before it reads a pixel: returns
 * BIZCARD_NULL_FRAME, BIZCARD_BAD_LAYOUT, BIZCARD_TOO_SHORT, BIZCARD_TOO_NARROW (fewer than
 * 2 columns) or BIZCARD_TOO_WIDE as an analysis would, else BIZCARD_JUDGED, and then fills
 * `geometry` (which may be NULL). Reads no pixel; for telling a caller which of two files is
 * wrong, say, without running an analysis. */
BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_check_frame(const bizcard_frame* frame, bizcard_geometry* geometry);

/* ---------------------------------------------------------------------------------------
 * PRESENCE */

/* How far the presence analysis got; every stage from BIZCARD_PRESENCE_CONTRAST_FAILED on
 * has written the bitmaps up to it. */
typedef enum bizcard_presence_outcome {
  BIZCARD_PRESENCE_NOT_STARTED = 0,          /* refused before reading: see the status */
  BIZCARD_PRESENCE_NO_MEMORY = 1,            /* the planes could not be obtained: no files */
  BIZCARD_PRESENCE_CONTRAST_FAILED = 2,      /* too little contrast: no card; 2 files */
  BIZCARD_PRESENCE_NO_COMPONENT_SET = 3,     /* labelling gave up: no candidate cells, more
                                                shapes than room, or no memory; 4 files */
  BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL = 4, /* (w - 20) * 215 < 400: no card; 4 files */
  BIZCARD_PRESENCE_NO_COMPONENTS = 5,        /* the edge map held no shape: no card; 4 files */
  BIZCARD_PRESENCE_NONE_ACCEPTED = 6,        /* no shape passed screening: no card; 4 files */
  BIZCARD_PRESENCE_MAP_REFUSED = 7,          /* judged, but the component picture could not
                                                be obtained: trivo_cca.bmp not written */
  BIZCARD_PRESENCE_FULL_COURSE = 8           /* judged; all 5 files */
} bizcard_presence_outcome;

/* The first screening condition a component failed; screening tries them in this order. */
typedef enum bizcard_screening {
  BIZCARD_SCREEN_ACCEPTED = 0,     /* passed every condition */
  BIZCARD_SCREEN_NOT_SCREENED = 1, /* screening did not run (inner area too small) */
  BIZCARD_SCREEN_TOO_THIN = 2,     /* box narrower or lower than 3 cells */
  BIZCARD_SCREEN_TOO_SMALL = 3,    /* box area below 20 cells */
  BIZCARD_SCREEN_SPANS_VIEW = 4,   /* wider than 50 % and taller than 80 % of the inner area */
  BIZCARD_SCREEN_TOO_LARGE = 5,    /* box area above 70 % of the inner area */
  BIZCARD_SCREEN_TOO_TALL = 6,     /* box height above twice its width */
  BIZCARD_SCREEN_TOO_SPARSE = 7,   /* its cells fill less than 30 % of the box */
  BIZCARD_SCREEN_TOO_SOLID = 8     /* its cells fill 95 % of the box or more */
} bizcard_screening;

/* One component of the edge map, in grid cells: cell (r, c) stands for the 4 x 4 frame
 * pixels from (band_top + 4r, 1 + 4c). */
typedef struct bizcard_box {
  int left;       /* first column */
  int top;        /* first row */
  int right;      /* last column (inclusive) */
  int bottom;     /* last row (inclusive) */
  int cell_count; /* edge cells in the component */
  int accepted;   /* 1 when screening accepted it */
  int screening;  /* a bizcard_screening: why it was rejected */
} bizcard_box;

typedef struct bizcard_presence_result {
  size_t struct_size;  /* in: sizeof(bizcard_presence_result) */
  bizcard_box* boxes;  /* in: an array for the component boxes, or NULL */
  size_t box_capacity; /* in: entries in `boxes` */

  int status;                /* out: a bizcard_status, as returned */
  int answer;                /* 1 card present, 0 not; meaningful with BIZCARD_JUDGED only */
  int outcome;               /* a bizcard_presence_outcome */
  bizcard_geometry geometry; /* valid from BIZCARD_PRESENCE_NO_MEMORY on */

  /* The contrast test on the histogram of neighbour differences (valid from
   * BIZCARD_PRESENCE_CONTRAST_FAILED on; -1 where the histogram has fewer than two
   * non-empty bins). */
  int histogram_total; /* differences counted */
  int contrast_first;  /* lowest non-empty bin */
  int contrast_last;   /* highest non-empty bin */
  int contrast_tail;   /* the bin where the strongest 5 % begin */
  int contrast_span;   /* last - first: must exceed 60 */
  int contrast_needed; /* contrast_tail must be at least this bin: first + span / 16 */

  /* The edge threshold (valid from BIZCARD_PRESENCE_NO_COMPONENT_SET on; else -1). */
  int selected_bin; /* the valley chosen in the scaled histogram */
  int threshold;    /* the edge map's threshold T */
  int turning_point_count;
  int turning_points[BIZCARD_TURNING_POINTS]; /* the merged list of peaks and valleys */

  /* Components (valid from BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL on; else 0). */
  size_t component_count; /* components labelled (the boxes the full array would hold) */
  size_t boxes_written;   /* boxes stored: min(component_count, box_capacity); 0 when
                             boxes is NULL */
  size_t accepted_count;  /* components screening accepted */
  int64_t accepted_area;  /* sum of the accepted boxes' areas, in cells */
  int64_t inner_area;     /* (w - 20) * 215: the area the coverage is taken of */

  int dumps_written; /* bitmaps written */
  int dumps_failed;  /* bitmaps that could not be written */
  int dump_failure;  /* a bizcard_dump_failure: why the first bitmap that failed failed */
} bizcard_presence_result;

/* Sets struct_size (this header's, which is the point of an inline function here) and
 * an empty box array. The call fills in every figure whatever the record held. */
static inline void bizcard_presence_result_init(bizcard_presence_result* result) {
  memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
}

/* The most components bizcard_presence can report for a frame `width` pixels wide, whatever
 * its height and pixels: labelling keeps one record for every BIZCARD_CELLS_PER_COMPONENT
 * edge cells inside its margin, ((width + 2) / 4 - 20) * 215 cells at most, and gives up past
 * that. 0 for a width the analysis refuses or whose grid leaves no inner area. */
static inline size_t bizcard_max_components(int width) {
  const int64_t grid = width >= BIZCARD_MIN_WIDTH ? ((int64_t)width + 2) / BIZCARD_CELL_SIDE : 0;
  const int64_t inner = grid - 2 * BIZCARD_LABEL_MARGIN;
  if (grid > BIZCARD_MAX_GRID_WIDTH || inner <= 0) {
    return 0;
  }
  return (size_t)inner * (BIZCARD_GRID_ROWS - 2 * BIZCARD_LABEL_MARGIN) /
         BIZCARD_CELLS_PER_COMPONENT;
}

/* Is a business card lying in `frame`? A card is present when edge shapes of moderate
 * size, proportion and fill cover at least 5 % of the examined area. `options` may be
 * NULL. Returns the status (see STATUS) and fills `result`; result->boxes and
 * box_capacity are read, everything else is written. */
BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL bizcard_presence(
    const bizcard_frame* frame, const bizcard_options* options, bizcard_presence_result* result);

/* ---------------------------------------------------------------------------------------
 * CHANGE AND STILLNESS */

typedef enum bizcard_compare_outcome {
  BIZCARD_COMPARE_NOT_STARTED = 0,      /* refused before reading: see the status */
  BIZCARD_COMPARE_NO_MEMORY = 1,        /* the planes could not be obtained: no files */
  BIZCARD_COMPARE_NOTHING_COMPARED = 2, /* the window held no place; all 6 files */
  BIZCARD_COMPARE_JUDGED = 3            /* changed against compared; all 6 files */
} bizcard_compare_outcome;

typedef struct bizcard_compare_result {
  size_t struct_size; /* in: sizeof(bizcard_compare_result) */

  int status;                /* out: a bizcard_status, as returned */
  int answer;                /* 1 changed (still), 0 not; meaningful with BIZCARD_JUDGED only */
  int outcome;               /* a bizcard_compare_outcome */
  bizcard_geometry geometry; /* valid from BIZCARD_COMPARE_NO_MEMORY on */

  /* The window of places compared, in grid cells, inclusive (valid with the geometry). */
  int first_row;    /* 10 */
  int last_row;     /* 224 */
  int first_column; /* 10 for change; w / 2 + 10 for stillness (the right half) */
  int last_column;  /* w - 11 */

  /* Valid from BIZCARD_COMPARE_NOTHING_COMPARED on; else 0. */
  int changed;  /* places whose horizontal gradients differ by more than 10 */
  int compared; /* places in the window */

  int dumps_written; /* bitmaps written */
  int dumps_failed;  /* bitmaps that could not be written */
  int dump_failure;  /* a bizcard_dump_failure: why the first bitmap that failed failed */
} bizcard_compare_result;

/* Sets struct_size (this header's) and clears the record. */
static inline void bizcard_compare_result_init(bizcard_compare_result* result) {
  memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
}

/* Has the picture changed from `previous` to `current`? Changed when at least 7 % of the
 * compared places differ in the strength of their horizontal edges. An answer of 0 does
 * not mean the picture stands still: ask bizcard_still for that. */
BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_change(const bizcard_frame* current, const bizcard_frame* previous,
               const bizcard_options* options, bizcard_compare_result* result);

/* Does the picture stand still from `previous` to `current`? Looks at the right half of
 * the band; still when at most 2 % of the compared places differ. */
BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_still(const bizcard_frame* current, const bizcard_frame* previous,
              const bizcard_options* options, bizcard_compare_result* result);

/* ---------------------------------------------------------------------------------------
 * CARD LOCATOR
 *
 * bizcard_locate searches the whole frame (not only the scan band) for business cards and
 * gives each card's four corners, so that a host can crop and straighten it. It is a second
 * presence analysis beside bizcard_presence, with answers of its own: the drop-in exports
 * never use it. It takes any frame from 64 x 64 pixels up to BIZCARD_LOCATE_MAX_WIDTH by
 * BIZCARD_LOCATE_MAX_HEIGHT and at most BIZCARD_LOCATE_MAX_PIXELS pixels (a 640 x 480 webcam
 * frame as well as a 3840 x 2160 one); smaller frames get BIZCARD_FRAME_TOO_SMALL, larger
 * ones BIZCARD_FRAME_TOO_LARGE, after the record, null-frame and layout checks.
 *
 * Coordinates are frame pixels as floating point: x to the right, y down, the frame covering
 * [0, width] x [0, height], so that pixel (row r, column c) is the square from (c, r) to
 * (c + 1, r + 1) and its centre is (c + 0.5, r + 0.5). A card's corners run clockwise as
 * seen on the screen, starting at the corner nearest the frame's top-left (0, 0). For a card
 * cut by the frame's edge the corners are where its sides meet and may lie outside the
 * frame; a side hidden beyond the edge is placed where a card of the nearest common
 * proportion would end.
 *
 * The answer, corners, scores and figures depend only on the pixel values, never on the
 * layout, and are the same on every build of this version (every processor and system):
 * the arithmetic that decides or writes a result is IEEE double precision with each
 * operation rounded alone, and no transcendental function.
 *
 * Cards go into an array of yours (cards, card_capacity), as the component boxes do; the
 * call writes up to card_capacity cards, best score first, and card_count is the total (at
 * most BIZCARD_MAX_CARDS, so an array of that many never needs a second call). Only cards
 * scoring at least options->min_score are cards; when there is none, best_score and miss
 * tell how close the best candidate came and why it is no card.
 *
 * Diagnostic bitmaps, when options->dump_directory names a directory, are written as
 * bizcard_presence writes its own (see DIAGNOSTIC FILES) under names of their own, never
 * those of the other analyses: locate_reduced.bmp (the frame reduced by `scale`) and
 * locate_edges.bmp (the edges the sides were traced on, candidates' outlines drawn in).
 * Working memory is obtained and released inside the call: about 130 KB of tables and 2 bytes
 * a cell of the reduced picture, which is under one byte per frame pixel from 640 x 480 up
 * (0.15 at 1920 x 1080) but more for smaller frames; when it is refused the status is
 * BIZCARD_NO_MEMORY and no card is reported. */

#define BIZCARD_LOCATE_MIN_SIDE 64          /* narrower or lower frames are refused */
#define BIZCARD_LOCATE_MAX_WIDTH 262145     /* the library's width limit: (W + 2) / 4 <= 65536 */
#define BIZCARD_LOCATE_MAX_HEIGHT 65536     /* taller frames are refused */
#define BIZCARD_LOCATE_MAX_PIXELS 268435456 /* width * height above this (2^28) is refused */
#define BIZCARD_MAX_CARDS 16                /* cards the locator reports for one frame at most */

/* Why the best candidate is no card (the result's miss); 0 when a card was found. */
typedef enum bizcard_locate_miss {
  BIZCARD_MISS_NONE = 0,             /* a card was found, or the frame was not judged */
  BIZCARD_MISS_NOT_FOUR_SIDES = 1,   /* no outline of four straight sides was found */
  BIZCARD_MISS_TOO_SMALL = 2,        /* four sides, but smaller than min_area_share */
  BIZCARD_MISS_TOO_LARGE = 3,        /* four sides, but larger than max_area_share */
  BIZCARD_MISS_WRONG_PROPORTION = 4, /* four sides, but outside the proportion range */
  BIZCARD_MISS_LOW_CONTRAST = 5,     /* an outline too faint against the picture's noise */
  BIZCARD_MISS_LOW_SCORE = 6         /* a card's size and shape, but its sides are too
                                        broken or too unlike a card's to reach min_score */
} bizcard_locate_miss;

typedef struct bizcard_locate_options {
  size_t struct_size;         /* sizeof(bizcard_locate_options) */
  const char* dump_directory; /* UTF-8 path of an existing directory, or NULL for no bitmaps;
                                 "" is refused (BIZCARD_BAD_RECORD) */
  double min_area_share;      /* a card covers at least this share of the frame: 0.02 */
  double max_area_share;      /* and at most this share: 0.60 */
  double min_proportion;      /* long side over short side at least: 1.45 */
  double max_proportion;      /* and at most: 1.90 */
  double min_score;           /* a candidate scoring this or more is a card: 0.5 */
} bizcard_locate_options;

/* The defaults. Area shares are of width * height; a card's area is its outline's, a cut
 * card's the whole card's. The proportion range holds the common formats (85.6 x 54 mm:
 * 1.59; 85 x 55: 1.55; 89 x 51: 1.75; 91 x 55: 1.65) seen with up to about 15 degrees of
 * keystone, and stops short of A-series sheets and books (1.41), which a tilted camera can
 * make look longer, and of phones (2.0 and longer: most since 2017 are 2.05 to 2.2). A phone
 * from before then, near 1.8 to 1.95, is told apart only by its score. */
#define BIZCARD_LOCATE_MIN_AREA_SHARE 0.02
#define BIZCARD_LOCATE_MAX_AREA_SHARE 0.60
#define BIZCARD_LOCATE_MIN_PROPORTION 1.45
#define BIZCARD_LOCATE_MAX_PROPORTION 1.90
#define BIZCARD_LOCATE_MIN_SCORE 0.5

/* Sets struct_size (this header's) and the defaults. NULL options mean the same. Options
 * are refused (BIZCARD_BAD_RECORD) unless 0 < min_area_share <= max_area_share <= 1,
 * 1 <= min_proportion <= max_proportion and 0 <= min_score <= 1 (NaN fails all of them). */
static inline void bizcard_locate_options_init(bizcard_locate_options* options) {
  options->struct_size = sizeof(bizcard_locate_options);
  options->dump_directory = NULL;
  options->min_area_share = BIZCARD_LOCATE_MIN_AREA_SHARE;
  options->max_area_share = BIZCARD_LOCATE_MAX_AREA_SHARE;
  options->min_proportion = BIZCARD_LOCATE_MIN_PROPORTION;
  options->max_proportion = BIZCARD_LOCATE_MAX_PROPORTION;
  options->min_score = BIZCARD_LOCATE_MIN_SCORE;
}

typedef struct bizcard_point {
  double x; /* frame pixels from the left edge */
  double y; /* frame pixels from the top edge */
} bizcard_point;

typedef struct bizcard_card {
  bizcard_point corners[4]; /* clockwise as seen, from the corner nearest (0, 0) */
  double score;             /* 0 to 1: how surely this is a card */
  double long_side;         /* the mean length of the two longer opposite sides, pixels */
  double short_side;        /* the same for the two shorter ones */
  int cut;                  /* 1 when the frame's edge cuts the card */
  int covered;              /* 1 when part of its outline is hidden (a finger, a card) */
} bizcard_card;

typedef struct bizcard_locate_result {
  size_t struct_size;   /* in: sizeof(bizcard_locate_result) */
  bizcard_card* cards;  /* in: an array for the cards, or NULL */
  size_t card_capacity; /* in: entries in `cards` */

  int status;           /* out: a bizcard_status, as returned */
  int answer;           /* 1 a card lies there, 0 not; meaningful with BIZCARD_JUDGED only */
  size_t card_count;    /* cards found, at most BIZCARD_MAX_CARDS */
  size_t cards_written; /* cards stored: min(card_count, card_capacity); 0 when cards is
                           NULL */
  double best_score;    /* the best card's score; with no card, the best candidate's; 0
                           when there was none */
  int miss;             /* a bizcard_locate_miss: why the best candidate is no card */
  int scale;            /* frame pixels a cell of the reduced picture stands for, each way */
  size_t candidates;    /* four-sided outlines scored */

  int dumps_written; /* bitmaps written */
  int dumps_failed;  /* bitmaps that could not be written */
  int dump_failure;  /* a bizcard_dump_failure: why the first bitmap that failed failed */
} bizcard_locate_result;

/* Sets struct_size (this header's) and an empty card array. */
static inline void bizcard_locate_result_init(bizcard_locate_result* result) {
  memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
}

/* Where are the business cards in `frame`? Returns the status (see STATUS; the locator's
 * own sizes above) and fills `result`: the answer, every card up to the capacity, and the
 * figures. `options` may be NULL for the defaults. result->cards and card_capacity are read,
 * everything else is written. */
BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_locate(const bizcard_frame* frame, const bizcard_locate_options* options,
               bizcard_locate_result* result);

/* ---------------------------------------------------------------------------------------
 * MOTION MEASURE
 *
 * bizcard_motion compares two frames of one size and tells what moved, beside the
 * scan band's comparisons (bizcard_change, bizcard_still), which it never changes. It takes
 * the frame sizes the card locator takes (BIZCARD_LOCATE_MIN_SIDE up to
 * BIZCARD_LOCATE_MAX_WIDTH x BIZCARD_LOCATE_MAX_HEIGHT, BIZCARD_LOCATE_MAX_PIXELS), any
 * layout for each of the two, and follows the locator's rules of determinism: the same
 * answer and figures for the same pixels on every build and layout.
 *
 * It estimates the sensor's noise from the pair itself and counts a place as moved only
 * where the difference is more than that noise explains, so that one set of defaults
 * serves a bright clean camera and a dark noisy one. A change of the whole picture's
 * brightness or contrast (auto exposure, a lamp switched on or dimmed) is fitted as a gain
 * and an offset and reported apart, as brightness_shift and gain, not as motion. A shift of
 * the whole picture by up to BIZCARD_MOTION_SHAKE_PIXELS (a table's vibration) is not
 * motion; a card moved by three pixels is.
 *
 * Two answers: `moved`, something moved beyond the noise; and `steady`, nothing moved and
 * the brightness held within options->drift_tolerance grey levels, so that auto-exposure
 * drift of a few levels is steady and a lamp switched on is not. A person calls both motion
 * and a lamp switched on a change: read both.
 *
 * Moved places are gathered into regions (moved places at most one place apart: an edge
 * moved a little beyond what a shake explains marks its places only here and there); a
 * region smaller than options->min_region_share of the examined area is taken for noise and
 * dropped. Regions go into an array of yours (regions, region_capacity), largest first, as
 * pixel rectangles
 * (bizcard_rect; bizcard_box is in grid cells), with region_count the total, at most
 * BIZCARD_MAX_MOTION_REGIONS (when more are found, the largest are kept and the rest are
 * merged into the last).
 *
 * Diagnostic bitmaps, when options->dump_directory names a directory: motion_difference.bmp
 * (the difference beyond the fitted brightness, as grey) and motion_moved.bmp (the moved
 * places in white), written as every analysis writes its own (DIAGNOSTIC FILES).
 * Working memory is obtained and released inside the call. */

#define BIZCARD_MAX_MOTION_REGIONS 32 /* moved regions reported for one pair at most */
#define BIZCARD_MOTION_SHAKE_PIXELS 1 /* a whole-picture shift up to this is not motion */

/* A rectangle of frame pixels: columns left to right - 1, rows top to bottom - 1. */
typedef struct bizcard_rect {
  int left;
  int top;
  int right;  /* one past the last column */
  int bottom; /* one past the last row */
} bizcard_rect;

typedef struct bizcard_motion_options {
  size_t struct_size;         /* sizeof(bizcard_motion_options) */
  const char* dump_directory; /* UTF-8 path of an existing directory, or NULL for no bitmaps;
                                 "" is refused (BIZCARD_BAD_RECORD) */
  bizcard_rect area;          /* the area examined; all four 0 for the whole frame. It must
                                 lie inside the frame and hold at least 64 x 64 pixels, else
                                 BIZCARD_BAD_AREA */
  double noise_factor;        /* a place moved when its difference is more than this many
                                 times what the noise explains: BIZCARD_MOTION_NOISE_FACTOR */
  double min_region_share;    /* a region smaller than this share of the area is noise */
  double drift_tolerance;     /* steady allows a brightness shift of this many grey levels */
} bizcard_motion_options;

#define BIZCARD_MOTION_NOISE_FACTOR 4.0
#define BIZCARD_MOTION_MIN_REGION_SHARE 0.0005
#define BIZCARD_MOTION_DRIFT_TOLERANCE 6.0

/* Sets struct_size (this header's) and the defaults. NULL options mean the same. Options
 * are refused (BIZCARD_BAD_RECORD) unless noise_factor > 0, 0 <= min_region_share <= 1 and
 * drift_tolerance >= 0 (NaN fails all of them). */
static inline void bizcard_motion_options_init(bizcard_motion_options* options) {
  memset(options, 0, sizeof *options);
  options->struct_size = sizeof(bizcard_motion_options);
  options->noise_factor = BIZCARD_MOTION_NOISE_FACTOR;
  options->min_region_share = BIZCARD_MOTION_MIN_REGION_SHARE;
  options->drift_tolerance = BIZCARD_MOTION_DRIFT_TOLERANCE;
}

typedef struct bizcard_motion_result {
  size_t struct_size;     /* in: sizeof(bizcard_motion_result) */
  bizcard_rect* regions;  /* in: an array for the moved regions, or NULL */
  size_t region_capacity; /* in: entries in `regions` */

  int status;              /* out: a bizcard_status, as returned */
  int moved;               /* 1 something moved beyond the noise; with BIZCARD_JUDGED only */
  int steady;              /* 1 nothing moved and |brightness_shift| <= drift_tolerance */
  double moved_share;      /* share of the examined area in the regions kept, 0 to 1 */
  size_t region_count;     /* regions kept, at most BIZCARD_MAX_MOTION_REGIONS */
  size_t regions_written;  /* regions stored: min(region_count, region_capacity); 0 when
                              regions is NULL */
  double brightness_shift; /* grey levels, signed: how much brighter the current frame is
                              than the previous where nothing moved (offset and gain
                              together, at the examined area's mean level) */
  double gain;             /* the current frame's contrast over the previous's, 1 unchanged */
  double noise;            /* the noise estimated from the pair: the standard deviation of
                              one pixel's difference between the frames, grey levels */
  int scale;               /* frame pixels a place stands for, each way */

  int dumps_written; /* bitmaps written */
  int dumps_failed;  /* bitmaps that could not be written */
  int dump_failure;  /* a bizcard_dump_failure: why the first bitmap that failed failed */
} bizcard_motion_result;

/* Sets struct_size (this header's) and an empty region array. */
static inline void bizcard_motion_result_init(bizcard_motion_result* result) {
  memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
}

/* What moved from `previous` to `current`? Returns the status (see STATUS) and fills
 * `result`. Both frames must have the same width and height (BIZCARD_SIZE_MISMATCH); they
 * may be the same buffer or overlap. `options` may be NULL for the defaults.
 * result->regions and region_capacity are read, everything else is written. */
BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_motion(const bizcard_frame* current, const bizcard_frame* previous,
               const bizcard_motion_options* options, bizcard_motion_result* result);

/* ---------------------------------------------------------------------------------------
 * CAPTURE TRIGGER
 *
 * A scanner host waits until a card lies there and nothing moves, then takes the picture.
 * The trigger does that bookkeeping: feed it every frame with its time, and it answers one
 * state a frame, BIZCARD_TRIGGER_READY exactly once per placement of a card. It runs the
 * card locator and the motion measure on each frame (the locator is left out while holding
 * and nothing moves: see the rules) and keeps what it must remember in a work buffer of
 * yours: the library itself still keeps no state, and a trigger is a plain record you may
 * copy, reset or throw away.
 *
 *   empty     no card is located and nothing moves
 *   moving    something moves (a hand, a card being laid down or taken up)
 *   settling  a card is located and the picture is steady, not yet for settle_ms
 *   ready     the card has been steady for settle_ms: take the picture now (its corners
 *             are in the result). Once per placement
 *   holding   ready has fired and that card still lies there; lighting drift, a hand
 *             hovering and leaving, or a steady hand beside it never fire it again
 *   left      the card that fired moved or was taken away, or a second card was added:
 *             the trigger is armed again, and fires again once a card settles
 *
 * The first frame gives empty or settling, as the locator sees it. A frame whose time is
 * not later than the previous frame's gets BIZCARD_TIME_NOT_FORWARD and changes nothing. A
 * frame of another size than the previous, or fed with another motion area, starts the
 * trigger over (result->restarted is 1) and is then taken as a first frame (fired keeps
 * counting). Working memory beyond the work buffer is obtained and released inside each
 * call. A trigger is not safe to feed from two threads at once; different triggers are.
 *
 * The rules. The picture is at rest over a run of frames each steady against the one before
 * (the motion measure's `steady`); a frame that moved, or whose brightness jumped past the
 * drift tolerance, starts a new run, and steady_ms counts from the run's first frame. Ready
 * fires on the first frame with a card located once the run has lasted settle_ms and holds
 * two frames at least (with settle_ms 0: the second), unless that frame, measured against
 * the run's first, shows something moved since (a card slid a little at a time): then the
 * run starts again there. Drift adds up without harm. Nothing is decided while something
 * moves. After ready, the cards located then are held and that frame is kept, and each
 * later frame where nothing moves is measured against the kept frame. While nothing moved
 * since, the placement holds whatever the locator would answer (a card lost, found or
 * outlined anew on an unchanged picture is its doubt, and light that drifts or jumps moves
 * nothing), so the locator is not run on such a frame and card_count is the held cards'.
 * Where something moved, the placement is left when a moved region touches a held card (its
 * outline's bounding box, grown by 2 % of its long side) and the locator no longer finds
 * that card with every corner within 2 pixels of where it lay (nudged, turned or taken
 * away), or when a card that is none of the held ones is located over a moved region with
 * its centre outside every held card (a card laid beside them); else this frame is kept
 * instead, and holding goes on (a hand resting beside, a shadow over a card still in
 * place). Left arms the trigger again, and the run goes on from the frame before, where
 * what moved came to rest. Where the cards located once the run has lasted settle_ms are
 * exactly those of the placement left, each within 2 pixels of where it lay and none
 * besides, ready does not fire: a hand rested over them until their placement ended and has
 * gone, and they are held again. `card` is the best card located that was not in the
 * placement left (every corner within 1 % of its long side, and 2 pixels at least, of a
 * held card's), that is the one added, else the best; while holding, the card that fired. A
 * card exchanged for one of its size, or turned half round, in exactly its place is taken
 * for the same card.
 *
 * The checks, in order: the result record; the trigger record and its buffer
 * (BIZCARD_BAD_RECORD for a NULL or unaccepted record or buffer, a buffer that was never
 * started, whose header is damaged, or whose work_size no longer holds the frames it keeps);
 * the options; the frame as the locator checks it; the motion measure's area
 * (BIZCARD_BAD_AREA); the buffer against this frame (BIZCARD_BUFFER_TOO_SMALL); the time. The
 * buffer holds no address: its bytes copied elsewhere, with a record pointing there, make a
 * second trigger that goes on from the same state. */

#define BIZCARD_TRIGGER_SETTLE_MS 300 /* the default settle time */

typedef enum bizcard_trigger_state {
  BIZCARD_TRIGGER_NONE = 0,     /* no state: the frame was not judged */
  BIZCARD_TRIGGER_EMPTY = 1,    /* no card, nothing moving */
  BIZCARD_TRIGGER_MOVING = 2,   /* something moves */
  BIZCARD_TRIGGER_SETTLING = 3, /* a card lies steady, for less than the settle time */
  BIZCARD_TRIGGER_READY = 4,    /* take the picture: once per placement */
  BIZCARD_TRIGGER_HOLDING = 5,  /* ready has fired and the card still lies there */
  BIZCARD_TRIGGER_LEFT = 6      /* the card that fired moved or left: armed again */
} bizcard_trigger_state;

/* A sentence for a bizcard_trigger_state (a static string, never NULL). */
BIZCARD_ANALYSIS_API const char* BIZCARD_ANALYSIS_CALL bizcard_trigger_state_text(int state);

typedef struct bizcard_trigger_options {
  size_t struct_size;                   /* sizeof(bizcard_trigger_options) */
  const bizcard_locate_options* locate; /* the locator's options, or NULL for its defaults */
  const bizcard_motion_options* motion; /* the motion measure's, or NULL for its defaults */
  int settle_ms;                        /* steady this long before ready: 300 */
} bizcard_trigger_options;

/* Sets struct_size (this header's) and the defaults. NULL options mean the same. Options
 * are refused (BIZCARD_BAD_RECORD) when settle_ms < 0 or either record pointed to is. */
static inline void bizcard_trigger_options_init(bizcard_trigger_options* options) {
  options->struct_size = sizeof(bizcard_trigger_options);
  options->locate = NULL;
  options->motion = NULL;
  options->settle_ms = BIZCARD_TRIGGER_SETTLE_MS;
}

/* The trigger: your record and your work buffer, which holds the trigger's state and the
 * frames it remembers, each as the motion measure reads it (a 4 x 4 pixel place at two bytes
 * a figure, three figures a place: about 0.4 bytes a pixel a frame; no pixel is copied). Set
 * it up with bizcard_trigger_start; then leave both alone. */
typedef struct bizcard_trigger {
  size_t struct_size; /* sizeof(bizcard_trigger) */
  void* work;         /* the work buffer, aligned for a double (2 bytes at least) */
  size_t work_size;   /* its bytes */
} bizcard_trigger;

/* The work buffer's bytes for frames of this size (a buffer large enough for one size
 * serves every smaller one): three frames' places and a header of a few kilobytes; 0 for a
 * size the locator refuses. */
BIZCARD_ANALYSIS_API size_t BIZCARD_ANALYSIS_CALL bizcard_trigger_work_size(int width, int height);

/* Sets up `trigger` on `work` (work_size bytes) with no frame seen: the next frame is a
 * first frame. Returns BIZCARD_JUDGED, or BIZCARD_BAD_RECORD for a NULL or unaccepted
 * trigger record, a NULL buffer, one at an odd address or one too small for any frame.
 * Call it again to start over. */
BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_trigger_start(bizcard_trigger* trigger, void* work, size_t work_size);

typedef struct bizcard_trigger_result {
  size_t struct_size; /* in: sizeof(bizcard_trigger_result) */

  int status;              /* out: a bizcard_status, as returned */
  int state;               /* a bizcard_trigger_state; BIZCARD_TRIGGER_NONE unless judged */
  int restarted;           /* 1 when this frame's size (or the motion measure's area)
                              differed and the trigger started over */
  int has_card;            /* 1 when `card` holds a card: settling, ready and holding */
  bizcard_card card;       /* the card that settles, fires or is held */
  size_t card_count;       /* cards the locator found in this frame; while holding with
                              nothing moved, the held cards (the locator is not run) */
  int64_t steady_ms;       /* how long the picture has stood steady, as of this frame */
  double moved_share;      /* the motion measure's, against the previous frame */
  double brightness_shift; /* the same */
  int fired;               /* times ready has fired since bizcard_trigger_start */
} bizcard_trigger_result;

/* Sets struct_size (this header's). */
static inline void bizcard_trigger_result_init(bizcard_trigger_result* result) {
  memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
}

/* Feeds one frame taken at time_ms (milliseconds on any clock that never goes back).
 * Returns the status and fills `result`; on any status but BIZCARD_JUDGED the trigger is
 * unchanged. `options` may be NULL for the defaults; pass the same options with every frame
 * of a sequence. No diagnostic bitmaps are written, whatever the locator's and motion
 * measure's options say. */
BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_trigger_feed(bizcard_trigger* trigger, const bizcard_frame* frame, int64_t time_ms,
                     const bizcard_trigger_options* options, bizcard_trigger_result* result);

#ifdef __cplusplus
}
#endif

#endif /* BIZCARD_ANALYSIS_H */
