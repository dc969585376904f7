// tool_options.h -- what the command line asked for, and the exit statuses
//
// A plain record the parser fills from the option table (option_table.h) and every command
// reads.
#ifndef BIZCARD_TOOL_TOOL_OPTIONS_H
#define BIZCARD_TOOL_TOOL_OPTIONS_H

#include <string>
#include <vector>

#include "bizcard_analysis.h"
#include "read/grey_frame.h"

namespace bizcard_tool {

// Exit status, as grep has it.
inline constexpr int kExitYes = 0;
inline constexpr int kExitNo = 1;
inline constexpr int kExitTrouble = 2;

// The card locator's limits as the command line set them (the library's defaults unless
// given); main.cpp checks them before any command runs.
struct LocateLimits {
  double minAreaShare = BIZCARD_LOCATE_MIN_AREA_SHARE;
  double maxAreaShare = BIZCARD_LOCATE_MAX_AREA_SHARE;
  double minProportion = BIZCARD_LOCATE_MIN_PROPORTION;
  double maxProportion = BIZCARD_LOCATE_MAX_PROPORTION;
  double minScore = BIZCARD_LOCATE_MIN_SCORE;
};

// The motion measure's options as the command line set them (the library's defaults unless
// given); main.cpp checks them before any command runs.
struct MotionLimits {
  bizcard_rect area = {0, 0, 0, 0};  // all 0: the whole frame
  double noiseFactor = BIZCARD_MOTION_NOISE_FACTOR;
  double minRegionShare = BIZCARD_MOTION_MIN_REGION_SHARE;
  double driftTolerance = BIZCARD_MOTION_DRIFT_TOLERANCE;
};

struct ToolOptions {
  std::string command;
  bool explain = false;
  bool json = false;
  bool overlay = false;
  std::string overlayPath;
  bool dumps = false;
  std::string dumpsDir;
  std::string luma = "auto";  // --luma: full, limited or auto
  bool follow = false;        // --follow: wait for more of the last source
  std::string idle;           // --idle as given
  double idleSeconds = 0;     // its value; 0 waits for ever
  bool report = false;        // --report: write an HTML report to reportPath
  bool locate = false;        // --locate: `watch` and `evaluate` ask the card locator too
  std::string reportPath;
  std::string minArea;  // the locator's options as given ("" when not)
  std::string maxArea;
  std::string minProportion;
  std::string maxProportion;
  std::string minScore;
  LocateLimits limits;   // their values
  bool trigger = false;  // --trigger: `watch` feeds the capture trigger every frame
  bool motion = false;   // --motion: `evaluate` scores the motion measure and the trigger
  std::string area;      // the motion measure's options as given ("" when not)
  std::string noiseFactor;
  std::string minRegion;
  std::string drift;
  MotionLimits motionLimits;  // their values
  std::string fps;            // --fps as given
  FrameRate fpsRate;          // its value; 0:0 when not given
  std::vector<std::string> operands;
};

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_TOOL_OPTIONS_H
