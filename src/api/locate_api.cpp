// locate_api.cpp -- bizcard_locate: the card locator's entry point (bizcard_analysis.h)
//
// Checks the records and the frame as the other entry points do, then the locator's own
// sizes, runs the locator on a view of the caller's frame and copies its cards into the
// caller's array. Nothing here decides an answer.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "../locate/locate.h"
#include "bizcard_analysis.h"
#include "frame_checks.h"

namespace bizcard {
namespace {

static_assert(static_cast<int>(LocateMiss::kLowScore) == BIZCARD_MISS_LOW_SCORE);

// A NaN fails every comparison, so it is refused by each of these.
bool IsValidLocateOptions(const bizcard_locate_options* o) {
  if (o == nullptr) {
    return true;
  }
  if (o->struct_size != sizeof(bizcard_locate_options)) {
    return false;
  }
  if (o->dump_directory != nullptr && o->dump_directory[0] == '\0') {
    return false;
  }
  return o->min_area_share > 0 && o->min_area_share <= o->max_area_share &&
         o->max_area_share <= 1 && o->min_proportion >= 1 &&
         o->min_proportion <= o->max_proportion && o->min_score >= 0 && o->min_score <= 1;
}

LocateSettings SettingsOf(const bizcard_locate_options* o) {
  if (o == nullptr) {
    return LocateSettings{BIZCARD_LOCATE_MIN_AREA_SHARE, BIZCARD_LOCATE_MAX_AREA_SHARE,
                          BIZCARD_LOCATE_MIN_PROPORTION, BIZCARD_LOCATE_MAX_PROPORTION,
                          BIZCARD_LOCATE_MIN_SCORE};
  }
  return LocateSettings{o->min_area_share, o->max_area_share, o->min_proportion, o->max_proportion,
                        o->min_score};
}

// Clears the record under `status`, the caller's card array left alone.
bizcard_status ResetLocate(bizcard_locate_result* result, bizcard_status status) {
  bizcard_card* const cards = result->cards;
  const size_t capacity = result->card_capacity;
  std::memset(result, 0, sizeof *result);
  result->struct_size = sizeof *result;
  result->cards = cards;
  result->card_capacity = capacity;
  result->status = status;
  return status;
}

bizcard_card PublicCard(const LocatedCard& card) {
  bizcard_card out{};
  for (int i = 0; i < 4; ++i) {
    out.corners[i] = bizcard_point{card.corners[i].x, card.corners[i].y};
  }
  out.score = card.score;
  out.long_side = card.longSide;
  out.short_side = card.shortSide;
  out.cut = card.cut ? 1 : 0;
  out.covered = card.covered ? 1 : 0;
  return out;
}

bizcard_status Locate(const bizcard_frame* frame, const bizcard_locate_options* options,
                      bizcard_locate_result* result) {
  if (!IsValidLocateOptions(options)) {
    return ResetLocate(result, BIZCARD_BAD_RECORD);
  }
  bizcard_status status = CheckFrame(frame);
  if (status == BIZCARD_JUDGED) {
    status = CheckLocatableSize(frame);
  }
  if (status != BIZCARD_JUDGED) {
    return ResetLocate(result, status);
  }

  DumpTally tally{};
  const DumpTarget target = options == nullptr || options->dump_directory == nullptr
                                ? DumpTarget{DumpMode::kNone, nullptr, &tally}
                                : DumpTarget{DumpMode::kDirectory, options->dump_directory, &tally};
  LocateFigures f{};
  LocateCards(ViewOf(frame), SettingsOf(options), target, &f);

  ResetLocate(result, f.memoryRefused ? BIZCARD_NO_MEMORY : BIZCARD_JUDGED);
  const auto count = static_cast<size_t>(f.memoryRefused ? 0 : f.cardCount);
  result->card_count = count;
  result->answer = count > 0 ? 1 : 0;
  if (result->cards != nullptr) {
    result->cards_written = std::min(count, result->card_capacity);
    for (size_t i = 0; i < result->cards_written; ++i) {
      result->cards[i] = PublicCard(f.cards[i]);
    }
  }
  result->best_score = f.bestScore;
  result->miss = static_cast<int>(f.miss);  // kNone once a card is found
  result->scale = f.scale;
  result->candidates = f.candidates;
  result->dumps_written = tally.written;
  result->dumps_failed = tally.failed;
  result->dump_failure = static_cast<int>(tally.firstFailure);
  return static_cast<bizcard_status>(result->status);
}

}  // namespace
}  // namespace bizcard

extern "C" {

BIZCARD_ANALYSIS_API bizcard_status BIZCARD_ANALYSIS_CALL
bizcard_locate(const bizcard_frame* frame, const bizcard_locate_options* options,
               bizcard_locate_result* result) {
  using namespace bizcard;
  if (result == nullptr || result->struct_size != sizeof(bizcard_locate_result)) {
    return BIZCARD_BAD_RECORD;
  }
  // Filled whole here, then copied: the caller's array is written only with the cards.
  bizcard_locate_result full{};
  full.cards = result->cards;
  full.card_capacity = result->card_capacity;
  const bizcard_status status = Locate(frame, options, &full);
  Deliver(&full, result, sizeof full);
  return status;
}

}  // extern "C"
