/*
 * ask_again.c -- a program on the installed analysis API that takes every component box: it
 * asks with a small array and, when component_count says more were labelled, again with
 * one of that many entries. Built with -Wall -Wextra -Werror, so the counts it compares must
 * be of one type. Also checks that a record no call could fill never reads as an answer.
 * Exits 0 when all holds.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bizcard_analysis.h"

enum { kWidth = 640, kHeight = 960 };

static int failures = 0;

static void expect(const char* what, int holds) {
  if (!holds) {
    fprintf(stderr, "ask_again: %s\n", what);
    ++failures;
  }
}

static unsigned next_random(unsigned* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 24;
}

/* A light, slightly noisy desk with two cards printed with dark and light 12-pixel
 * squares (as in examples/capture_loop.c): more than one component to take. */
static void paint(unsigned char* pixels) {
  static const int kCards[2][2] = {{60, 220}, {380, 300}}; /* left, top; 180 x 300 each */
  unsigned noise = 7u;
  unsigned print = 11u;
  for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) {
    pixels[i] = (unsigned char)(190 + next_random(&noise) % 6);
  }
  for (int card = 0; card < 2; ++card) {
    for (int y0 = kCards[card][1]; y0 < kCards[card][1] + 300; y0 += 12) {
      for (int x0 = kCards[card][0]; x0 < kCards[card][0] + 180; x0 += 12) {
        const unsigned char ink = next_random(&print) & 1 ? 25 : 235;
        for (int y = y0; y < y0 + 12; ++y) {
          memset(pixels + (size_t)y * kWidth + x0, ink, 12);
        }
      }
    }
  }
}

int main(void) {
  unsigned char* pixels = malloc((size_t)kWidth * kHeight);
  if (pixels == NULL) {
    fprintf(stderr, "ask_again: out of memory\n");
    return 2;
  }
  paint(pixels);
  const bizcard_frame frame = bizcard_packed_frame(pixels, kWidth, kHeight);

  bizcard_box first[1];
  bizcard_presence_result r;
  bizcard_presence_result_init(&r);
  r.boxes = first;
  r.box_capacity = sizeof first / sizeof first[0];
  expect("the first call did not judge", bizcard_presence(&frame, NULL, &r) == BIZCARD_JUDGED);
  expect("fewer than two components: nothing to ask again for", r.component_count >= 2);
  expect("more boxes written than the array holds", r.boxes_written <= r.box_capacity);

  bizcard_box* all = first;
  if (r.component_count > r.box_capacity) {
    all = malloc(r.component_count * sizeof *all);
    if (all == NULL) {
      fprintf(stderr, "ask_again: out of memory\n");
      return 2;
    }
    const size_t wanted = r.component_count;
    bizcard_presence_result_init(&r);
    r.boxes = all;
    r.box_capacity = wanted;
    expect("the second call did not judge", bizcard_presence(&frame, NULL, &r) == BIZCARD_JUDGED);
    expect("the second call labelled another count", r.component_count == wanted);
  }
  expect("not every box was written", r.boxes_written == r.component_count);
  size_t accepted = 0;
  for (size_t i = 0; i < r.boxes_written; ++i) {
    accepted += all[i].accepted ? 1u : 0u;
  }
  expect("the boxes' accepted flags disagree with accepted_count", accepted == r.accepted_count);

  /* Cleared, struct_size left 0: refused without a write, and it reads as no answer. */
  bizcard_presence_result zeroed;
  memset(&zeroed, 0, sizeof zeroed);
  expect("a record of size 0 was not refused",
         bizcard_presence(&frame, NULL, &zeroed) == BIZCARD_BAD_RECORD);
  expect("a record no call filled reads as judged", zeroed.status == BIZCARD_UNFILLED);

  printf("ask_again: %zu component(s), %zu accepted\n", r.component_count, r.accepted_count);
  if (all != first) {
    free(all);
  }
  free(pixels);
  return failures == 0 ? 0 : 1;
}
