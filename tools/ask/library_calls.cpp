// library_calls.cpp -- frames handed to the analysis API as packed views
#include "ask/library_calls.h"

#include <algorithm>

#include "show/deciding_figure.h"

namespace bizcard_tool {
namespace {

bizcard_frame PackedFrame(const GreyFrame& frame) {
  return bizcard_packed_frame(frame.pixels.data(), frame.width, frame.height);
}

bizcard_options OptionsFor(const char* dumpDirectory) {
  bizcard_options options;
  bizcard_options_init(&options);
  options.dump_directory = dumpDirectory;
  return options;
}

}  // namespace

std::string FrameRefusal(const GreyFrame& frame) {
  const bizcard_frame view = PackedFrame(frame);
  const bizcard_status status = bizcard_check_frame(&view, nullptr);
  return status == BIZCARD_JUDGED ? "" : CannotJudgeAnswer(status, frame.width, frame.height);
}

bizcard_status AskPresence(const GreyFrame& frame, const char* dumpDirectory,
                           std::vector<bizcard_box>* boxes, bizcard_presence_result* result) {
  const bizcard_frame view = PackedFrame(frame);
  const bizcard_options options = OptionsFor(dumpDirectory);
  // Room for every component a frame of this width can yield, so that one call lists all.
  boxes->resize(std::max(boxes->size(), bizcard_max_components(frame.width)));
  bizcard_presence_result_init(result);
  result->boxes = boxes->data();
  result->box_capacity = boxes->size();
  return bizcard_presence(&view, &options, result);
}

bizcard_status AskComparison(Comparison kind, const GreyFrame& current, const GreyFrame& previous,
                             const char* dumpDirectory, bizcard_compare_result* result) {
  const bizcard_frame now = PackedFrame(current);
  const bizcard_frame before = PackedFrame(previous);
  const bizcard_options options = OptionsFor(dumpDirectory);
  bizcard_compare_result_init(result);
  return kind == Comparison::kChange ? bizcard_change(&now, &before, &options, result)
                                     : bizcard_still(&now, &before, &options, result);
}

bizcard_status AskLocate(const GreyFrame& frame, const char* dumpDirectory,
                         const LocateLimits& limits, std::vector<bizcard_card>* cards,
                         bizcard_locate_result* result) {
  const bizcard_frame view = PackedFrame(frame);
  bizcard_locate_options options;
  bizcard_locate_options_init(&options);
  options.dump_directory = dumpDirectory;
  options.min_area_share = limits.minAreaShare;
  options.max_area_share = limits.maxAreaShare;
  options.min_proportion = limits.minProportion;
  options.max_proportion = limits.maxProportion;
  options.min_score = limits.minScore;
  cards->resize(BIZCARD_MAX_CARDS);
  bizcard_locate_result_init(result);
  result->cards = cards->data();
  result->card_capacity = cards->size();
  return bizcard_locate(&view, &options, result);
}

}  // namespace bizcard_tool
