// export_dump_files_test.cpp -- each export's dumps, whatever already stands under their
// names: the files left are those a fresh directory gets, or the names are left alone, and
// the answer never changes
//
// The rows are those of the file layer's test (tests/diag/dump_name_cases.h), with every
// name the export writes taken at once; the cut-short rows cut the export's writes through
// the file layer's seam.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "bizcard.h"
#include "diag/dump_name_cases.h"
#include "presence/presence_scenes.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

using bizcard_dump_cases::NameCase;
using bizcard_test::Bytes;

constexpr int32_t kPairWidth = 250;  // fill 2 on the frames, 3 on the grids
constexpr int32_t kPairHeight = 940;

struct Export {
  const char* id;
  const std::vector<std::string>* names;
  int (*call)();
};

void PrintTo(const Export& exported, std::ostream* out) {
  *out << exported.id;
}

// A card for presence (all five files written), and a changed pair for the comparisons.
const Bytes& Card() {
  static const Bytes kCard = bizcard_test::CardScene();
  return kCard;
}
const Bytes& Current() {
  static const Bytes kCurrent = bizcard_test::RandomFrame(kPairWidth, kPairHeight, 21);
  return kCurrent;
}
const Bytes& Previous() {
  static const Bytes kPrevious = bizcard_test::RandomFrame(kPairWidth, kPairHeight, 22);
  return kPrevious;
}

int CallIn() {
  return ChkBizcardIn(Card().data(), 640, 960);
}
int CallChange() {
  return ChkBizcardChange(Current().data(), Previous().data(), kPairWidth, kPairHeight);
}
int CallStill() {
  return ChkBizcardStill(Current().data(), Previous().data(), kPairWidth, kPairHeight);
}

const std::vector<Export>& Exports() {
  static const std::vector<Export> kExports = {
      {"In", &bizcard_test::kPresenceDumps, &CallIn},
      {"Change", &bizcard_test::kChangeDumps, &CallChange},
      {"Still", &bizcard_test::kStillDumps, &CallStill},
  };
  return kExports;
}

using Param = std::tuple<Export, NameCase>;

std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
  return std::string(std::get<0>(info.param).id) + "_" + std::get<1>(info.param).id;
}

class ExportDumps : public bizcard_test::InTempDir, public ::testing::WithParamInterface<Param> {
 protected:
  void TearDown() override {
    bizcard::FileCutNthWrite(0, 0);
    InTempDir::TearDown();
  }
};

TEST_P(ExportDumps, TakenNames) {
  const auto& [exported, row] = GetParam();
  const bizcard_dump_cases::Call call = exported.call;
  int answer = -1;
  const auto fresh = bizcard_dump_cases::RunFresh(dir() / "fresh", call, &answer);
  for (const std::string& name : *exported.names) {
    ASSERT_EQ(fresh.count(name), 1u) << name;
  }
  // In every kind of folder: rewritten in place, or under a temporary name and renamed.
  std::string skipped;
  for (const bizcard_dump_cases::Folder folder : bizcard_dump_cases::Folders()) {
    SCOPED_TRACE(bizcard_dump_cases::FolderName(folder));
    const std::string skip = bizcard_dump_cases::CheckRow(row, dir() / "row", *exported.names,
                                                          fresh, call, answer, folder);
    if (!skip.empty() && folder == bizcard_dump_cases::Folder::kPrivate) {
      skipped = skip;
    }
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExportDumps,
                         ::testing::Combine(::testing::ValuesIn(Exports()),
                                            ::testing::ValuesIn(bizcard_dump_cases::NameCases())),
                         ParamName);

class ExportCutShort : public ExportDumps {};

TEST_P(ExportCutShort, TheFilesEndWhereTheWritingStopped) {
  // Named members rather than a structured binding: clang 14 cannot capture a binding.
  const auto& exported = std::get<0>(GetParam());
  const auto& row = std::get<1>(GetParam());
  bizcard::FileResetWriteCount();
  const int answer = exported.call();
  const long writes = bizcard::FileWriteCount();
  // The first file's header writes and first row, the middle, the last file's last writes.
  for (long nth : {1L, 3L, 4L, writes / 2, writes - 1, writes}) {
    for (size_t keep : {size_t{0}, size_t{1}}) {
      SCOPED_TRACE("write " + std::to_string(nth) + " keeping " + std::to_string(keep));
      const bizcard_dump_cases::Call call = [&exported, nth, keep] {
        bizcard::FileCutNthWrite(nth, keep);
        const int result = exported.call();
        bizcard::FileCutNthWrite(0, 0);
        return result;
      };
      int cutAnswer = -1;
      const auto fresh = bizcard_dump_cases::RunFresh(dir() / "fresh", call, &cutAnswer);
      ASSERT_EQ(cutAnswer, answer);
      EXPECT_EQ(
          bizcard_dump_cases::CheckRow(row, dir() / "row", *exported.names, fresh, call, answer),
          "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportCutShort,
    ::testing::Combine(::testing::ValuesIn(Exports()),
                       ::testing::ValuesIn(bizcard_dump_cases::RewrittenCases())),
    ParamName);

}  // namespace
