/*
 * trigger_loop.c -- a capture program's loop on the capture trigger
 *
 * Feeds every frame with its time to a trigger kept in a work buffer of the program's, and
 * takes the picture when the trigger says BIZCARD_TRIGGER_READY: the card's corners come with
 * it, for cropping. Every call's status is looked at: a frame that cannot be judged is
 * reported and skipped, and the trigger is then as it was.
 *
 * The camera here is a stand-in that plays a fixed scene at 25 frames a second: an empty
 * desk, a hand bringing a card in, the card lying still, the card nudged, then taken away.
 * Replace camera_next() by your grabber and its clock; frames with padded rows only need
 * their stride set.
 *
 *   trigger_loop      prints one line a frame; exits 0 when it took the two pictures the scene
 *                     is made for (the card laid down, and again once nudged)
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "bizcard_analysis.h"

enum { kWidth = 640, kHeight = 480, kFrames = 40, kFrameMs = 40 };

/* --- the stand-in camera ------------------------------------------------------------- */

struct shot {
  int card;      /* a card lies there */
  double cx, cy; /* its centre */
  int hand;      /* a hand is over the desk */
  double hx, hy; /* its centre */
};

/* Where the card and the hand are in frame `i` of the scene. */
static struct shot scene(int i) {
  struct shot s = {0, 320.0, 240.0, 0, 0.0, 0.0};
  if (i >= 4 && i < 8) { /* brought in from the left */
    s.card = s.hand = 1;
    s.cx = 80.0 + 60.0 * (i - 4);
    s.cy = 300.0 - 15.0 * (i - 4);
    s.hx = s.cx - 120.0;
    s.hy = s.cy + 60.0;
  } else if (i >= 8 && i < 31) { /* lying there; nudged 12 pixels at frame 19 */
    s.card = 1;
    s.cx = i < 19 ? 300.0 : 312.0;
    s.cy = i < 19 ? 240.0 : 236.0;
  } else if (i >= 31 && i < 34) { /* taken away to the right */
    s.card = s.hand = 1;
    s.cx = 312.0 + 110.0 * (i - 31);
    s.cy = 236.0;
    s.hx = s.cx + 90.0;
    s.hy = s.cy + 70.0;
  }
  return s;
}

static unsigned next_random(unsigned* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 24;
}

/* A dark desk with sensor noise, a light card of 85.6 x 54 turned by 20 degrees (its edges
 * sampled 2 x 2 a pixel), and a dark hand. */
static void camera_next(int index, unsigned char* frame) {
  const double cosine = 0.93969262, sine = 0.34202014; /* 20 degrees */
  const double half_long = 130.0, half_short = 82.0;
  const struct shot s = scene(index);
  unsigned noise = 17u + (unsigned)index;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int level = 60 + x * 12 / kWidth - y * 8 / kHeight;
      if (s.card) {
        int inside = 0;
        for (int k = 0; k < 4; ++k) {
          const double dx = x + 0.25 + 0.5 * (k & 1) - s.cx;
          const double dy = y + 0.25 + 0.5 * (k >> 1) - s.cy;
          const double u = dx * cosine + dy * sine;
          const double v = dy * cosine - dx * sine;
          inside += u > -half_long && u < half_long && v > -half_short && v < half_short;
        }
        level += (205 - level) * inside / 4;
      }
      if (s.hand) {
        const double dx = (x - s.hx) / 70.0, dy = (y - s.hy) / 90.0;
        if (dx * dx + dy * dy <= 1.0) {
          level = 20;
        }
      }
      level += (int)(next_random(&noise) % 7) - 3;
      frame[(size_t)y * kWidth + x] = (unsigned char)level;
    }
  }
}

/* --- the loop ------------------------------------------------------------------------ */

static const char* const kStateNames[] = {"-",     "empty",   "moving", "settling",
                                          "ready", "holding", "left"};

int main(void) {
  unsigned char* pixels = malloc((size_t)kWidth * kHeight);
  /* The trigger's work buffer: sized once for the camera's frames (it serves smaller ones). */
  const size_t work_size = bizcard_trigger_work_size(kWidth, kHeight);
  void* work = malloc(work_size);
  if (pixels == NULL || work == NULL) {
    fprintf(stderr, "trigger_loop: out of memory\n");
    return 2;
  }
  bizcard_trigger trigger;
  trigger.struct_size = sizeof trigger;
  if (bizcard_trigger_start(&trigger, work, work_size) != BIZCARD_JUDGED) {
    fprintf(stderr, "trigger_loop: the trigger cannot start\n");
    return 2;
  }
  bizcard_trigger_options options;
  bizcard_trigger_options_init(&options); /* 300 ms of rest before ready */

  printf("bizcard %s\n", bizcard_version());
  int pictures = 0;
  for (int i = 0; i < kFrames; ++i) {
    camera_next(i, pixels);
    const int64_t time_ms = (int64_t)i * kFrameMs;
    const bizcard_frame frame = bizcard_packed_frame(pixels, kWidth, kHeight);
    bizcard_trigger_result r;
    bizcard_trigger_result_init(&r);
    const bizcard_status status = bizcard_trigger_feed(&trigger, &frame, time_ms, &options, &r);
    if (status != BIZCARD_JUDGED) {
      printf("frame %2d: cannot judge: %s\n", i, bizcard_status_text(status));
      continue;
    }
    printf("frame %2d %5lld ms: %-8s (%lu card(s), steady %lld ms)\n", i, (long long)time_ms,
           kStateNames[r.state], (unsigned long)r.card_count, (long long)r.steady_ms);
    if (r.state == BIZCARD_TRIGGER_READY) {
      ++pictures;
      printf("          picture %d taken, card at", pictures);
      for (int k = 0; k < 4; ++k) {
        printf(" (%.1f, %.1f)", r.card.corners[k].x, r.card.corners[k].y);
      }
      printf("\n");
    }
  }
  printf("%d picture(s) taken\n", pictures);
  free(work);
  free(pixels);
  return pictures == 2 ? 0 : 1;
}
