/* A program built from an unpacked release bundle alone (its headers and libraries): calls
 * both libraries and checks that the analysis library reports the version given as the
 * argument. Exits 0 when all is as expected. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bizcard.h"
#include "bizcard_analysis.h"

enum { kWidth = 320, kHeight = 240 };

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bundle_consumer VERSION\n");
    return 2;
  }
  unsigned char* frame = calloc((size_t)kWidth * kHeight, 1);
  if (!frame)
    return 1;
  /* A uniform frame: no card, and no change from itself; stillness is 0 or 1. */
  int in = ChkBizcardIn(frame, kWidth, kHeight);
  int change = ChkBizcardChange(frame, frame, kWidth, kHeight);
  int still = ChkBizcardStill(frame, frame, kWidth, kHeight);
  const char* version = bizcard_version();
  printf("in %d change %d still %d version %s\n", in, change, still, version);
  free(frame);
  return in == 0 && change == 0 && (still == 0 || still == 1) && strcmp(version, argv[1]) == 0 ? 0
                                                                                               : 1;
}
