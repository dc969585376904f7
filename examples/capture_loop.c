/*
 * capture_loop.c -- a capture program's loop on the analysis API
 *
 * Keeps the previous frame, waits until the picture changes (something was put down), then
 * until it stands still, then asks whether a card is lying there and "takes the picture".
 * Every call's status is looked at: a frame that cannot be judged is reported and skipped,
 * never taken for a "no".
 *
 * The camera here is a stand-in that plays a fixed scene: an empty desk, a hand putting a
 * card down over a few frames, the card lying still, then the card taken away. Replace
 * camera_next() by your grabber; frames with padded rows only need their stride set.
 *
 *   capture_loop [DUMP_DIRECTORY]    with a directory, every call's bitmaps go there
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bizcard_analysis.h"

enum { kWidth = 640, kHeight = 960, kPitch = 704, kFrames = 14 };

/* --- the stand-in camera ------------------------------------------------------------- */

/* Where the card lies in each frame of the scene (x < 0: no card). */
static const int kCardX[kFrames] = {-1, -1, 40, 70, 100, 120, 120, 120, 120, 120, -1, -1, -1, -1};
static const int kCardY[kFrames] = {0, 0, 60, 110, 160, 200, 200, 200, 200, 200, 0, 0, 0, 0};

static unsigned next_random(unsigned* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 24;
}

/* A light desk with a little sensor noise and, where the scene says, a 300 x 420 card
 * printed with dark and light 12-pixel squares. Rows are kPitch bytes apart, as many
 * grabbers deliver them; the padding is left as it is. */
static void camera_next(int index, unsigned char* frame) {
  unsigned noise = 7u + (unsigned)index;
  unsigned print = 11u;
  for (int y = 0; y < kHeight; ++y) {
    unsigned char* row = frame + (size_t)y * kPitch;
    for (int x = 0; x < kWidth; ++x) {
      row[x] = (unsigned char)(190 + next_random(&noise) % 6);
    }
  }
  const int left = kCardX[index];
  const int top = kCardY[index];
  if (left < 0) {
    return;
  }
  for (int y0 = top; y0 < top + 420; y0 += 12) {
    for (int x0 = left; x0 < left + 300; x0 += 12) {
      const unsigned char ink = (next_random(&print) & 1) ? 25 : 235;
      for (int y = y0; y < y0 + 12 && y < kHeight; ++y) {
        for (int x = x0; x < x0 + 12 && x < kWidth; ++x) {
          frame[(size_t)y * kPitch + x] = ink;
        }
      }
    }
  }
}

/* --- the loop ------------------------------------------------------------------------ */

enum phase { kWaitForChange, kWaitForStill };

/* True when the call judged; otherwise says why and the frame is skipped. */
static int judged(int frame, const char* question, bizcard_status status) {
  if (status == BIZCARD_JUDGED) {
    return 1;
  }
  printf("frame %2d: cannot judge %s: %s\n", frame, question, bizcard_status_text(status));
  return 0;
}

int main(int argc, char** argv) {
  bizcard_options options;
  bizcard_options_init(&options);
  options.dump_directory = argc > 1 ? argv[1] : NULL;

  unsigned char* buffers[2];
  buffers[0] = malloc((size_t)kPitch * kHeight);
  buffers[1] = malloc((size_t)kPitch * kHeight);
  if (buffers[0] == NULL || buffers[1] == NULL) {
    fprintf(stderr, "capture_loop: out of memory\n");
    return 2;
  }

  printf("bizcard %s\n", bizcard_version());
  enum phase phase = kWaitForChange;
  int pictures = 0;
  for (int i = 0; i < kFrames; ++i) {
    unsigned char* pixels = buffers[i % 2];
    camera_next(i, pixels);
    bizcard_frame current = bizcard_packed_frame(pixels, kWidth, kHeight);
    current.stride = kPitch;
    if (i == 0) {
      continue; /* nothing to compare with yet */
    }
    bizcard_frame previous = bizcard_packed_frame(buffers[(i + 1) % 2], kWidth, kHeight);
    previous.stride = kPitch;

    bizcard_compare_result compare;
    bizcard_compare_result_init(&compare);
    if (phase == kWaitForChange) {
      if (judged(i, "change", bizcard_change(&current, &previous, &options, &compare)) &&
          compare.answer) {
        printf("frame %2d: the picture changed (%d of %d places)\n", i, compare.changed,
               compare.compared);
        phase = kWaitForStill;
      }
      continue;
    }
    if (!judged(i, "stillness", bizcard_still(&current, &previous, &options, &compare)) ||
        !compare.answer) {
      continue;
    }
    printf("frame %2d: the picture stands still\n", i);
    phase = kWaitForChange;

    bizcard_box boxes[64];
    bizcard_presence_result presence;
    bizcard_presence_result_init(&presence);
    presence.boxes = boxes;
    presence.box_capacity = sizeof boxes / sizeof boxes[0];
    if (!judged(i, "presence", bizcard_presence(&current, &options, &presence))) {
      continue;
    }
    if (presence.answer) {
      ++pictures;
      printf("frame %2d: card present (%lu shape(s) accepted, %lld of %lld cells): picture taken\n",
             i, (unsigned long)presence.accepted_count, (long long)presence.accepted_area,
             (long long)presence.inner_area);
    } else {
      printf("frame %2d: no card\n", i);
    }
  }

  /* A status is not an answer: a frame too short for the band is refused, not judged "no". */
  bizcard_frame short_frame = bizcard_packed_frame(buffers[0], kWidth, 900);
  bizcard_presence_result refused;
  bizcard_presence_result_init(&refused);
  judged(kFrames, "presence", bizcard_presence(&short_frame, &options, &refused));

  printf("%d picture(s) taken\n", pictures);
  free(buffers[0]);
  free(buffers[1]);
  return pictures == 1 ? 0 : 1;
}
