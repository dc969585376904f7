// exports.cpp -- the three C exports, thin wrappers over the analyses
//
// The exports always dump into the current directory and want no figures.
#include "bizcard.h"

#include "analysis.h"

extern "C" {

BIZCARD_API int BIZCARD_CALL ChkBizcardIn(const unsigned char* frame, int width, int height) {
  return bizcard::AnalyzePresence(frame, width, height, bizcard::kDumpsInCurrentDirectory, nullptr);
}

BIZCARD_API int BIZCARD_CALL ChkBizcardChange(const unsigned char* current,
                                              const unsigned char* previous, int width,
                                              int height) {
  return bizcard::AnalyzeChange(current, previous, width, height, bizcard::kDumpsInCurrentDirectory,
                                nullptr);
}

BIZCARD_API int BIZCARD_CALL ChkBizcardStill(const unsigned char* current,
                                             const unsigned char* previous, int width, int height) {
  return bizcard::AnalyzeStill(current, previous, width, height, bizcard::kDumpsInCurrentDirectory,
                               nullptr);
}

}  // extern "C"
