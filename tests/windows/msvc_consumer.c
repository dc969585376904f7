/* A program as MSVC would build it: compiled for the *-windows-msvc target, linked by
 * lld-link against bizcard.lib and bizcard_analysis.lib alone, with no C runtime. It takes
 * the address of every export, so its import table must list each undecorated name, and
 * it calls a few to show that the imports resolve and the calling convention holds. */
#include "bizcard.h"
#include "bizcard_analysis.h"

typedef void (*any_function)(void);

static unsigned char const frame[4];

/* The entry point: Wine reports its return value as the exit status. */
int start(void) {
  /* Every export, by address, in the order of the module-definition files; volatile, so that
   * the optimiser keeps each import. */
  any_function volatile imports[] = {
      (any_function)ChkBizcardIn,
      (any_function)ChkBizcardChange,
      (any_function)ChkBizcardStill,
      (any_function)bizcard_status_text,
      (any_function)bizcard_dump_text,
      (any_function)bizcard_version,
      (any_function)bizcard_check_frame,
      (any_function)bizcard_presence,
      (any_function)bizcard_change,
      (any_function)bizcard_still,
      (any_function)bizcard_locate,
      (any_function)bizcard_motion,
      (any_function)bizcard_trigger_work_size,
      (any_function)bizcard_trigger_start,
      (any_function)bizcard_trigger_feed,
      (any_function)bizcard_trigger_state_text,
  };
  int failures = 0;
  unsigned i;
  for (i = 0; i < sizeof imports / sizeof imports[0]; ++i)
    failures += imports[i] == 0;
  /* A 2x2 frame is too small for any answer: every export says 0. */
  failures += ChkBizcardIn(frame, 2, 2) != 0;
  failures += ChkBizcardChange(frame, frame, 2, 2) != 0;
  failures += ChkBizcardStill(frame, frame, 2, 2) != 0;
  failures += bizcard_version() == 0 || bizcard_version()[0] == '\0';
  failures += bizcard_locate(0, 0, 0) != BIZCARD_BAD_RECORD;
  failures += bizcard_motion(0, 0, 0, 0) != BIZCARD_BAD_RECORD;
  failures += bizcard_trigger_start(0, 0, 0) != BIZCARD_BAD_RECORD;
  return failures;
}
