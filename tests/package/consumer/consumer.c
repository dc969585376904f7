/*
 * consumer.c -- a program built against an installed bizcard, as an integrator builds one
 *
 * Calls the three exports on frames whose answers do not depend on the analyses' finer
 * points, and checks that the library wrote its first dump into the current directory.
 * Exits 0 when every answer is the expected one.
 */
#include <stdio.h>
#include <stdlib.h>

#include "bizcard.h"

#if defined(BIZCARD_EXPECT_STATIC) && !defined(BIZCARD_STATIC)
#error "the package of a static bizcard must define BIZCARD_STATIC"
#endif
#if !defined(BIZCARD_EXPECT_STATIC) && defined(BIZCARD_STATIC)
#error "the package of a shared bizcard must not define BIZCARD_STATIC"
#endif

enum { kWidth = 640, kHeight = 960 };

static int failures = 0;

static void expect(const char* what, int got, int want) {
  if (got != want) {
    fprintf(stderr, "consumer: %s answered %d, expected %d\n", what, got, want);
    ++failures;
  }
}

int main(void) {
  size_t size = (size_t)kWidth * kHeight;
  unsigned char* grey = malloc(size);
  unsigned char* squares = malloc(size);
  if (grey == NULL || squares == NULL) {
    fprintf(stderr, "consumer: out of memory\n");
    return 2;
  }
  for (size_t i = 0; i < size; ++i) {
    grey[i] = 128;
    size_t row = i / kWidth;
    size_t column = i % kWidth;
    squares[i] = (unsigned char)((row / 16 + column / 16) % 2 ? 30 : 220);
  }

  remove("trivo_shrink.bmp");
  expect("ChkBizcardIn on a uniform frame", ChkBizcardIn(grey, kWidth, kHeight), 0);
  FILE* dump = fopen("trivo_shrink.bmp", "rb");
  if (dump == NULL) {
    fprintf(stderr, "consumer: no trivo_shrink.bmp in the current directory\n");
    ++failures;
  } else {
    fclose(dump);
  }
  expect("ChkBizcardStill on one frame twice", ChkBizcardStill(grey, grey, kWidth, kHeight), 1);
  expect("ChkBizcardChange on one frame twice", ChkBizcardChange(grey, grey, kWidth, kHeight), 0);
  expect("ChkBizcardChange from grey to squares", ChkBizcardChange(squares, grey, kWidth, kHeight),
         1);
  expect("ChkBizcardStill from grey to squares", ChkBizcardStill(squares, grey, kWidth, kHeight),
         0);
  expect("ChkBizcardIn on a null frame", ChkBizcardIn(NULL, kWidth, kHeight), 0);
  expect("ChkBizcardStill on 900 rows", ChkBizcardStill(grey, grey, kWidth, 900), 0);

  free(grey);
  free(squares);
  if (failures == 0) {
    printf("consumer: all answers as expected\n");
  }
  return failures == 0 ? 0 : 1;
}
