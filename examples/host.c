/*
 * host.c -- how a capture program calls bizcard
 *
 * Makes a few 640 x 960 frames (an empty grey desk, a desk with a card on it, the card moved)
 * and asks the three questions. The library writes its diagnostic bitmaps into the current
 * directory, so run this from a folder where that is welcome.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bizcard.h"

enum { kWidth = 640, kHeight = 960 };

/* A small generator of its own, so that every build makes the same frames. */
static unsigned next_random(unsigned* state) {
  *state = *state * 1103515245u + 12345u;
  return (*state >> 16) & 0x7fffu;
}

/*
 * A light desk with a little sensor noise and, when card_x >= 0, a 320 x 400 card whose
 * printing is a pattern of dark and light 16-pixel squares. The noise and the printing come
 * from fixed seeds, so the card looks the same wherever it lies.
 */
static void make_frame(unsigned char* frame, int card_x, int card_y) {
  unsigned desk_state = 1;
  unsigned card_state = 2;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      frame[(size_t)y * kWidth + x] = (unsigned char)(197 + next_random(&desk_state) % 7);
    }
  }
  if (card_x < 0) {
    return;
  }
  for (int y0 = card_y; y0 < card_y + 400; y0 += 16) {
    for (int x0 = card_x; x0 < card_x + 320; x0 += 16) {
      const unsigned char ink = (next_random(&card_state) & 1) ? 20 : 230;
      for (int y = y0; y < y0 + 16 && y < kHeight; ++y) {
        for (int x = x0; x < x0 + 16 && x < kWidth; ++x) {
          frame[(size_t)y * kWidth + x] = ink;
        }
      }
    }
  }
}

int main(void) {
  unsigned char* desk = malloc((size_t)kWidth * kHeight);
  unsigned char* card = malloc((size_t)kWidth * kHeight);
  unsigned char* moved = malloc((size_t)kWidth * kHeight);
  if (desk == NULL || card == NULL || moved == NULL) {
    fprintf(stderr, "host: out of memory\n");
    return 2;
  }
  make_frame(desk, -1, 0);
  make_frame(card, 100, 200);
  make_frame(moved, 160, 280);

  printf("card on the desk:          ChkBizcardIn     = %d\n", ChkBizcardIn(card, kWidth, kHeight));
  printf("empty desk:                ChkBizcardIn     = %d\n", ChkBizcardIn(desk, kWidth, kHeight));
  printf("card put down:             ChkBizcardChange = %d\n",
         ChkBizcardChange(card, desk, kWidth, kHeight));
  printf("card moved:                ChkBizcardChange = %d\n",
         ChkBizcardChange(moved, card, kWidth, kHeight));
  printf("card left where it lies:   ChkBizcardChange = %d\n",
         ChkBizcardChange(card, card, kWidth, kHeight));
  printf("card left where it lies:   ChkBizcardStill  = %d\n",
         ChkBizcardStill(card, card, kWidth, kHeight));
  printf("card moved:                ChkBizcardStill  = %d\n",
         ChkBizcardStill(moved, card, kWidth, kHeight));
  printf("null frame:                ChkBizcardIn     = %d\n", ChkBizcardIn(NULL, kWidth, kHeight));
  printf("frame too short (900 rows): ChkBizcardStill = %d\n",
         ChkBizcardStill(card, card, kWidth, 900));
  free(desk);
  free(card);
  free(moved);
  return 0;
}
