// presence_analysis.cpp -- placeholder until the presence detector lands.
#include "../analysis.h"

namespace bizcard {

int32_t AnalyzePresence(const uint8_t* frame, int32_t width, int32_t height,
                        const DumpTarget& dumps, PresenceFigures* figures) {
  (void)frame;
  (void)width;
  (void)height;
  (void)dumps;
  if (figures != nullptr) {
    *figures = PresenceFigures{};
  }
  return 0;
}

}  // namespace bizcard
