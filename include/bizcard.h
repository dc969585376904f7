/*
 * bizcard.h -- business-card presence, change and stillness tests on 8-bit greyscale frames
 *
 * ABOUT
 *   A capture program hands the library greyscale frames and asks three questions, each
 *   answered 1 or 0:
 *
 *     ChkBizcardIn      is a business card lying in the frame?
 *     ChkBizcardChange  has the picture changed since the previous frame?
 *     ChkBizcardStill   does the picture stand still?
 *
 *   The library keeps no state between calls: an answer depends only on the frames passed
 *   and their size.
 *
 * FRAMES
 *   A frame is width x height unsigned bytes, 0 black and 255 white, rows stored top row
 *   first with exactly `width` bytes a row and nothing between rows, so pixel (row r,
 *   column c) is byte r * width + c. The library only reads it, and only during the call.
 *   The two frames given to a comparison have the same width and height; they may be the
 *   same buffer or overlap.
 *
 *   Every call examines only the scan band: 938 rows centred vertically in the frame
 *   (first row (height - 938) >> 1), reduced by 4 in each direction to a grid of
 *   (width + 2) / 4 by 235 cells.
 *
 * RESULTS
 *   1 means yes. 0 means no, or no answer possible. A call answers 0 at once, without
 *   taking memory or writing any file, when
 *     - a frame pointer is null;
 *     - height < 938, width < 2, or (width + 2) / 4 > 65536 (frames it cannot read safely);
 *     - its working memory cannot be obtained.
 *   ChkBizcardChange answers 0 for frames of 81 columns or fewer and ChkBizcardStill for
 *   frames of 161 columns or fewer: nothing lies inside their comparison windows.
 *   ChkBizcardIn always answers 0 for frames of 85 columns or fewer: the area it examines
 *   is then too small ever to be 5 % covered.
 *   The two comparisons answer different questions: ChkBizcardChange = 0 does not mean that
 *   the picture stands still; only ChkBizcardStill = 1 says so.
 *
 * DIAGNOSTIC FILES
 *   Every call that gets past those checks writes greyscale BMP files of its intermediate
 *   images into the process's CURRENT DIRECTORY, replacing the files of earlier calls:
 *     ChkBizcardIn:     trivo_shrink.bmp, trivo_smooth.bmp, trivo_binary.bmp,
 *                       trivo_erosion.bmp, trivo_cca.bmp (the later ones only when the
 *                       analysis gets that far)
 *     ChkBizcardChange: cur.bmp, pre.bmp, cg.cur.smth.bmp, cg.prev.smth.bmp,
 *                       cur_change44.bmp, pre_change44.bmp
 *     ChkBizcardStill:  cur.bmp, pre.bmp, cg.cur.smth.bmp, cg.prev.smth.bmp,
 *                       cg.cur.smth.sth.bmp, cg.prev.smth.sth.bmp
 *   To budget the disk: with w = (width + 2) / 4, a grid file holds 1078 + 235 * G bytes
 *   and a frame file 1078 + height * F bytes, G and F being w and width made up to a
 *   multiple of 4. ChkBizcardIn writes up to 5 grid files, ChkBizcardChange 4 frame files
 *   and 2 grid files, ChkBizcardStill 2 frame files and 4 grid files: at 1920 x 1080 about
 *   0.57 MB, 8.5 MB and 4.6 MB (640 x 960: 0.19 MB, 2.5 MB and 1.4 MB).
 *   A file that cannot be written never changes an answer. Nothing reads them back.
 *   The current directory is opened once, at the call's first file, and every file is
 *   created in it: a folder renamed while the call runs cannot send its files elsewhere.
 *   Each name is looked at before anything is opened: a symbolic link or reparse point, a
 *   FIFO, a device or a folder under it is never opened, and that file is not written. An
 *   older file is replaced only when it is a regular file with a single link, owned by the
 *   calling user (on POSIX systems), and how depends on who may rename the folder's entries:
 *     - a folder of the calling user's that neither group nor others may write into (by its
 *       mode bits, which hold any ACL's mask), or a sticky one such as /tmp: the file is
 *       rewritten in place, and after opening it the call checks that the name still leads
 *       to it;
 *     - any other folder (shared, or group-writable as a umask of 002 makes them), where
 *       another user could swap a second name of someone's file in under the name between
 *       any check and the write: the file is written under a temporary name of its own (the
 *       name, a dot and 12 random hexadecimal digits; created exclusively, never an existing
 *       file) and renamed over the name if the name then holds nothing or such a file, or
 *       else removed. The library writes there only into files it created itself; a process
 *       killed while writing may leave a temporary file behind;
 *     - Windows: always rewritten in place. The file is opened without delete sharing, so
 *       no one can rename its name while the call writes.
 *
 * THREADS
 *   Calls share no memory and take no lock, so they may run at the same time on different
 *   threads and give the same answers as serial calls. They do share the diagnostic files,
 *   which have fixed names: concurrent calls in one directory overwrite each other's files,
 *   and a file may then be left mixing the bytes of two calls.
 *
 * LINKING
 *   Shared builds (libbizcard.so, bizcard.dll) export exactly the three functions below, by
 *   their undecorated names, with the cdecl calling convention. Users of a static build
 *   define BIZCARD_STATIC before including this header (the CMake package and bizcard.pc do
 *   it for you).
 *
 * EXAMPLE
 *   if (ChkBizcardIn(frame, width, height)) { ... a card is lying there ... }
 *   if (ChkBizcardStill(frame, previous, width, height)) { ... take the picture ... }
 */
#ifndef BIZCARD_H
#define BIZCARD_H

#if defined(_WIN32) || defined(__CYGWIN__)
#define BIZCARD_CALL __cdecl
#if defined(BIZCARD_STATIC)
#define BIZCARD_API
#elif defined(BIZCARD_BUILDING)
#define BIZCARD_API __declspec(dllexport)
#else
#define BIZCARD_API __declspec(dllimport)
#endif
#else
#define BIZCARD_CALL
#if defined(BIZCARD_BUILDING) && defined(__GNUC__)
#define BIZCARD_API __attribute__((visibility("default")))
#else
#define BIZCARD_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Is a business card present in `frame` (width x height bytes)?
 * Returns 1 when edge shapes of moderate size, proportion and fill cover at least 5 % of the
 * examined area, 0 otherwise or when no answer is possible (see RESULTS).
 */
BIZCARD_API int BIZCARD_CALL ChkBizcardIn(const unsigned char* frame, int width, int height);

/*
 * Has the picture changed from `previous` to `current`?
 * Returns 1 when at least 7 % of the compared places differ in the strength of their
 * horizontal edges, 0 otherwise or when no answer is possible (see RESULTS).
 */
BIZCARD_API int BIZCARD_CALL ChkBizcardChange(const unsigned char* current,
                                              const unsigned char* previous, int width, int height);

/*
 * Does the picture stand still from `previous` to `current`?
 * Looks at the right half of the band only. Returns 1 when at most 2 % of the compared
 * places differ, 0 otherwise or when no answer is possible (see RESULTS).
 */
BIZCARD_API int BIZCARD_CALL ChkBizcardStill(const unsigned char* current,
                                             const unsigned char* previous, int width, int height);

#ifdef __cplusplus
}
#endif

#endif /* BIZCARD_H */
