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

/* A desk with a faint texture and, when card_x >= 0, a white card with dark printing. */
static void make_frame(unsigned char* frame, int card_x, int card_y) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      frame[(size_t)y * kWidth + x] = (unsigned char)(70 + ((x * 7 + y * 13) % 9));
    }
  }
  if (card_x < 0) {
    return;
  }
  for (int y = card_y; y < card_y + 220 && y < kHeight; ++y) {
    for (int x = card_x; x < card_x + 360 && x < kWidth; ++x) {
      int printed = (y - card_y) % 40 > 24 && (x - card_x) % 60 > 10 && (x - card_x) > 30;
      frame[(size_t)y * kWidth + x] = (unsigned char)(printed ? 40 : 235);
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
  make_frame(card, 140, 360);
  make_frame(moved, 60, 300);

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
