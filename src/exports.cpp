// exports.cpp -- the three C exports, thin wrappers over the analyses
//
// The exports take packed frames, always dump into the current directory and want no
// figures.
#include "bizcard.h"

#include "analysis.h"

extern "C" {

BIZCARD_API int BIZCARD_CALL ChkBizcardIn(const unsigned char* frame, int width, int height) {
  return bizcard::AnalyzePresence(bizcard::PackedFrame(frame, width, height),
                                  bizcard::kDumpsInCurrentDirectory, nullptr);
}

BIZCARD_API int BIZCARD_CALL ChkBizcardChange(const unsigned char* current,
                                              const unsigned char* previous, int width,
                                              int height) {
  return bizcard::AnalyzeChange(bizcard::PackedFrame(current, width, height),
                                bizcard::PackedFrame(previous, width, height),
                                bizcard::kDumpsInCurrentDirectory, nullptr);
}

BIZCARD_API int BIZCARD_CALL ChkBizcardStill(const unsigned char* current,
                                             const unsigned char* previous, int width, int height) {
  return bizcard::AnalyzeStill(bizcard::PackedFrame(current, width, height),
                               bizcard::PackedFrame(previous, width, height),
                               bizcard::kDumpsInCurrentDirectory, nullptr);
}

}  // extern "C"
