// api_exports_test.cpp -- the bizcard_ functions against the exports, frame by frame: the
// export's answer, the export's files byte for byte in the caller's directory, the figures
// of the reference models, and with no dump directory no file anywhere.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/api_support.h"
#include "bizcard.h"
#include "reference/public_outcome.h"
#include "reference/reference_compare.h"
#include "reference/reference_presence.h"
#include "test_support.h"

namespace {

using bizcard_api_test::CompareRun;
using bizcard_api_test::Comparison;
using bizcard_api_test::Files;
using bizcard_api_test::Grey;
using bizcard_api_test::InDirectory;
using bizcard_api_test::PresenceRun;
using bizcard_api_test::ReadFiles;
namespace fs = std::filesystem;

// Puts each drawn scene and pair through the old export, through the bizcard_ function with a dump
// directory, and through that function twice more without one, then holds the results against each
// other. The export settles the answer and the files, while the reference model settles the inner
// figures through the helpers. Each run has a numbered directory of its own, and the dumping run
// comes first because the later ones are compared with its record and files. Tallies kept across
// the loops show at the end that the scenes reached both answers and the listed outcomes.
void ExpectGeometry(const bizcard_geometry& g, int32_t W, int32_t H) {
  EXPECT_EQ(g.frame_width, W);
  EXPECT_EQ(g.frame_height, H);
  EXPECT_EQ(g.band_top, (H - 938) >> 1);
  EXPECT_EQ(g.band_rows, 938);
  EXPECT_EQ(g.grid_width, (W + 2) / 4);
  EXPECT_EQ(g.grid_height, 235);
}

// The figures of a presence run are those of the plain model, in the header's terms.
void ExpectPresenceModel(const Grey& frame, const PresenceRun& run) {
  const bizcard_test::ReferencePresenceResult model =
      bizcard_test::ReferencePresence(frame.pixels.data(), frame.width, frame.height);
  const bizcard_presence_result& r = run.result;
  EXPECT_EQ(r.outcome, bizcard_test::ReferencePublicOutcome(model.outcome));
  EXPECT_EQ(r.answer, model.verdict);
  ExpectGeometry(r.geometry, frame.width, frame.height);
  EXPECT_EQ(r.contrast_first, model.first);
  EXPECT_EQ(r.contrast_last, model.last);
  EXPECT_EQ(r.contrast_tail, model.t);
  EXPECT_EQ(r.contrast_span, model.span);
  // A negative first means the model found no contrast range, so the two derived figures are left
  // unchecked. Otherwise, for a frame 640 wide, the grid is 160 by 235 cells and the histogram
  // must hold 2 * 158 * 233 = 73628 differences.
  if (model.first >= 0) {
    EXPECT_EQ(r.contrast_needed, model.first + model.span / 16);
    // Two differences for every cell inside the grid's border.
    EXPECT_EQ(r.histogram_total, 2 * (model.w - 2) * (model.h - 2));
  }
  EXPECT_EQ(r.selected_bin, model.v);
  EXPECT_EQ(r.threshold, model.T);
  if (model.v >= 0) {
    // The count has to be proved first, because the next statement reads that many entries from
    // the record's array. ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(r.turning_point_count, static_cast<int>(model.list.size()));
    EXPECT_EQ(std::vector<int32_t>(r.turning_points, r.turning_points + r.turning_point_count),
              model.list);
  }
  // This relies on the numeric order of the outcomes: those from INNER_AREA_TOO_SMALL upwards come
  // after labelling. An earlier way out must report no components, whatever the model's list
  // holds, so a new outcome has to be placed in the enum with this in mind.
  const bool labelled = r.outcome >= BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL;
  EXPECT_EQ(r.component_count, labelled ? static_cast<int>(model.components.size()) : 0);
  // Equal sizes keep the index into model.components in range below. The boxes must also come in
  // the model's order, as they are compared index by index.
  ASSERT_EQ(run.boxes.size(), labelled ? model.components.size() : 0u);
  for (size_t i = 0; i < run.boxes.size(); ++i) {
    const bizcard_box& b = run.boxes[i];
    const bizcard_test::ReferenceComponent& e = model.components[i];
    EXPECT_EQ(
        std::vector<int>({b.left, b.top, b.right, b.bottom, b.cell_count}),
        std::vector<int>({e.left, e.top, e.right, e.bottom, static_cast<int>(e.cells.size())}))
        << "box " << i;
    // With too small an inner area the boxes are listed but not screened, so none may be marked
    // accepted, whatever the model says of the component.
    if (r.outcome == BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL) {
      EXPECT_EQ(b.accepted, 0) << "box " << i;
      EXPECT_EQ(b.screening, BIZCARD_SCREEN_NOT_SCREENED) << "box " << i;
    } else {
      EXPECT_EQ(b.accepted, e.rejected ? 0 : 1) << "box " << i;
      // Only acceptance is compared here; which screening rule turned a box down is not checked
      // against the model.
      EXPECT_EQ(b.screening == BIZCARD_SCREEN_ACCEPTED, !e.rejected) << "box " << i;
    }
  }
  EXPECT_EQ(r.accepted_count, model.accepted);
  EXPECT_EQ(r.accepted_area, model.acceptedArea);
  EXPECT_EQ(r.inner_area, model.innerArea);
}

class ApiAgainstExports : public bizcard_test::InTempDir {};

TEST_F(ApiAgainstExports, PresenceAnswersAndFilesAreTheExports) {
  std::set<int> outcomes;
  int answers[2] = {};
  int k = 0;
  for (const bizcard_api_test::PresenceCase& c : bizcard_api_test::PresenceCases()) {
    SCOPED_TRACE(c.name);
    const Grey& g = c.frame;
    const fs::path exported = dir() / ("export-" + std::to_string(k));
    const fs::path mine = dir() / ("api-" + std::to_string(k));
    const fs::path quiet = dir() / ("quiet-" + std::to_string(k));
    ++k;
    // The export takes no path and writes into the current directory, so it runs inside its own
    // one. The API is given its directory by name instead.
    const int expected =
        InDirectory(exported, [&g] { return ChkBizcardIn(g.pixels.data(), g.width, g.height); });
    fs::create_directory(mine);
    const PresenceRun run = bizcard_api_test::RunPresence(Packed(g), mine.string().c_str());

    // Frames of 85 columns or fewer are analysed to the end, but cannot be judged.
    const bool narrow = g.width < BIZCARD_MIN_PRESENCE_WIDTH;
    // Narrowness changes the status alone: the answer must still equal the export's, and the
    // figures and files are checked as for any other frame.
    EXPECT_EQ(run.status, narrow ? BIZCARD_TOO_NARROW : BIZCARD_JUDGED);
    EXPECT_EQ(run.result.status, run.status);
    EXPECT_EQ(run.result.answer, expected);
    // A negative outcome in the case means that the scene promises no particular way out.
    if (c.outcome >= 0) {
      EXPECT_EQ(run.result.outcome, c.outcome) << "the scene no longer reaches its way out";
    }
    // This copy is taken before the calls without a dump directory, so the last check of the loop
    // can show that they left these files alone.
    const Files files = ReadFiles(mine);
    bizcard_api_test::ExpectSameFiles(files, ReadFiles(exported), c.name);
    EXPECT_EQ(run.result.dumps_written, static_cast<int>(files.size()));
    EXPECT_EQ(run.result.dumps_failed, 0);
    ExpectPresenceModel(g, run);
    outcomes.insert(run.result.outcome);
    ++answers[expected];

    // No dump directory, by NULL options or a NULL path: the same figures and no file.
    const PresenceRun unnamed =
        InDirectory(quiet, [&g] { return bizcard_api_test::RunPresence(Packed(g), nullptr); });
    bizcard_presence_result noOptions;
    bizcard_presence_result_init(&noOptions);
    const bizcard_frame frame = Packed(g);
    // Running inside the quiet directory means that a file written under a bare name would land
    // where is_empty finds it.
    const bizcard_status status =
        InDirectory(quiet, [&] { return bizcard_presence(&frame, nullptr, &noOptions); });
    // The false leaves the dump counts out of the comparison, since only one of the two calls
    // wrote files; they are checked on their own next.
    bizcard_api_test::ExpectSamePresence(unnamed, run, false, c.name + ", no dump directory");
    EXPECT_EQ(unnamed.result.dumps_written, 0);
    EXPECT_EQ(unnamed.result.dumps_failed, 0);
    EXPECT_EQ(status, run.status);
    EXPECT_EQ(noOptions.answer, run.result.answer);
    EXPECT_EQ(noOptions.outcome, run.result.outcome);
    EXPECT_EQ(noOptions.dumps_written, 0);
    EXPECT_TRUE(fs::is_empty(quiet));
    bizcard_api_test::ExpectSameFiles(ReadFiles(mine), files, c.name + ", afterwards");
  }
  // Nothing but the directories made here.
  EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty());
  // Without these tallies, scenes that all gave one answer would pass while testing half of the
  // behaviour.
  EXPECT_GT(answers[0], 0);
  EXPECT_GT(answers[1], 0);
  for (int outcome : {BIZCARD_PRESENCE_CONTRAST_FAILED, BIZCARD_PRESENCE_NO_COMPONENT_SET,
                      BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL, BIZCARD_PRESENCE_NONE_ACCEPTED,
                      BIZCARD_PRESENCE_FULL_COURSE}) {
    EXPECT_EQ(outcomes.count(outcome), 1u) << "no scene ends with outcome " << outcome;
  }
}

TEST_F(ApiAgainstExports, ComparisonAnswersAndFilesAreTheExports) {
  int answers[2][2] = {};  // [change, still][answer]
  int k = 0;
  for (const bizcard_api_test::PairCase& c : bizcard_api_test::PairCases()) {
    const Grey& cur = c.current;
    const Grey& pre = c.previous;
    const int32_t W = cur.width;
    const int32_t H = cur.height;
    const int32_t w = (W + 2) / 4;
    for (const Comparison comparison : {Comparison::kChange, Comparison::kStill}) {
      const bool still = comparison == Comparison::kStill;
      const std::string what = c.name + (still ? ", still" : ", change");
      SCOPED_TRACE(what);
      const std::string id = std::to_string(k++);
      const fs::path exported = dir() / ("export-" + id);
      const fs::path mine = dir() / ("api-" + id);
      const fs::path quiet = dir() / ("quiet-" + id);
      const int expected = InDirectory(exported, [&] {
        // Current comes before previous in the exports, the API and the model alike.
        return still ? ChkBizcardStill(cur.pixels.data(), pre.pixels.data(), W, H)
                     : ChkBizcardChange(cur.pixels.data(), pre.pixels.data(), W, H);
      });
      fs::create_directory(mine);
      const CompareRun run =
          bizcard_api_test::RunCompare(comparison, Packed(cur), Packed(pre), mine.string().c_str());

      // The window is empty when its last column, w - 11, lies before its first. For change, W =
      // 81 gives w = 20 and columns 10 to 9, while W = 82 gives w = 21 and the single column 10.
      // For still, W = 161 gives w = 40 and columns 30 to 29, while W = 162 gives w = 41 and
      // column 30 alone.
      const bool empty = W <= (still ? 161 : 81);
      EXPECT_EQ(run.status, empty ? BIZCARD_NOTHING_COMPARED : BIZCARD_JUDGED);
      EXPECT_EQ(run.result.status, run.status);
      EXPECT_EQ(run.result.outcome,
                empty ? BIZCARD_COMPARE_NOTHING_COMPARED : BIZCARD_COMPARE_JUDGED);
      EXPECT_EQ(run.result.answer, expected);
      const Files files = ReadFiles(mine);
      // All six bitmaps are expected even when nothing was compared.
      EXPECT_EQ(files.size(), 6u);
      bizcard_api_test::ExpectSameFiles(files, ReadFiles(exported), what);
      EXPECT_EQ(run.result.dumps_written, 6);
      EXPECT_EQ(run.result.dumps_failed, 0);

      const bizcard_test::ReferenceComparison model =
          bizcard_test::ReferenceCompare(cur.pixels.data(), pre.pixels.data(), W, H, still);
      EXPECT_EQ(run.result.answer, model.verdict);
      EXPECT_EQ(run.result.changed, model.changed);
      EXPECT_EQ(run.result.compared, model.compared);
      ExpectGeometry(run.result.geometry, W, H);
      EXPECT_EQ(run.result.first_row, 10);
      EXPECT_EQ(run.result.last_row, 224);
      // Still looks only at the right half of the grid, inside the same margin of 10 cells: at W =
      // 640 it covers columns 90 to 149, where change covers 10 to 149.
      EXPECT_EQ(run.result.first_column, still ? w / 2 + 10 : 10);
      EXPECT_EQ(run.result.last_column, w - 11);
      // Empty windows are kept out of the tally, so the closing checks rest on pairs that were
      // really compared.
      if (!empty) {
        ++answers[still ? 1 : 0][expected];
      }

      const CompareRun unnamed = InDirectory(quiet, [&] {
        return bizcard_api_test::RunCompare(comparison, Packed(cur), Packed(pre), nullptr);
      });
      bizcard_compare_result noOptions;
      bizcard_compare_result_init(&noOptions);
      const bizcard_frame current = Packed(cur);
      const bizcard_frame previous = Packed(pre);
      const bizcard_status status = InDirectory(quiet, [&] {
        return still ? bizcard_still(&current, &previous, nullptr, &noOptions)
                     : bizcard_change(&current, &previous, nullptr, &noOptions);
      });
      bizcard_api_test::ExpectSameCompare(unnamed, run, false, what + ", no dump directory");
      EXPECT_EQ(unnamed.result.dumps_written, 0);
      EXPECT_EQ(unnamed.result.dumps_failed, 0);
      EXPECT_EQ(status, run.status);
      EXPECT_EQ(noOptions.answer, run.result.answer);
      EXPECT_EQ(noOptions.changed, run.result.changed);
      EXPECT_EQ(noOptions.dumps_written, 0);
      EXPECT_TRUE(fs::is_empty(quiet));
      bizcard_api_test::ExpectSameFiles(ReadFiles(mine), files, what + ", afterwards");
    }
  }
  // The listing does not descend into the run directories, which do hold bitmaps, so it catches
  // only files dropped beside them.
  EXPECT_TRUE(bizcard_test::ListFiles(dir()).empty());
  for (int kind = 0; kind < 2; ++kind) {
    // Each kind of comparison must have given both answers by itself; one cannot make up for the
    // other.
    EXPECT_GT(answers[kind][0], 0) << kind;
    EXPECT_GT(answers[kind][1], 0) << kind;
  }
}

}  // namespace
