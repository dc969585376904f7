// save_debug_bmp_test.cpp -- the bitmap writer, byte for byte, and every way it can fail
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "diag/save_debug_bmp.h"
#include "test_hooks.h"
#include "test_support.h"

namespace {

using bizcard::SaveDebugBmp;
using bizcard_test::Bytes;
using bizcard_test::ExpectedBmp;
using bizcard_test::ReadFile;

// Keeps the short-write hook from leaking between tests: the cut is armed in the file layer, not
// in the fixture, so it would outlast a test that ends early on a failed ASSERT.
class SaveDebugBmpTest : public bizcard_test::InTempDir {
 protected:
  void TearDown() override {
    bizcard::FileCutNthWrite(0, 0);
    InTempDir::TearDown();
  }
};

// The 10 x 2 raster holding 1 to 20 row by row: stride 12, two fill bytes a row.
Bytes TenByTwo() {
  Bytes raster(20);
  // No pixel is zero, so in the file a zero byte after a row can only be fill.
  std::iota(raster.begin(), raster.end(), 1);
  return raster;
}

TEST_F(SaveDebugBmpTest, GoldenSmallFile) {
  Bytes raster = TenByTwo();
  ASSERT_EQ(SaveDebugBmp("small.bmp", raster.data(), 10, 2), 1);
  Bytes file = ReadFile("small.bmp");
  // 54 header bytes and 256 palette entries of 4 bytes make 1078; two rows of stride 12 add 24.
  ASSERT_EQ(file.size(), 1078u + 24u);
  const Bytes head = {0x42, 0x4D, 0x4E, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x36, 0x04, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x0A, 0x00,
                      0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 30), head);
  EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 54), Bytes(24, 0));
  // Palette entries 0, 128 and 255.
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 58), (Bytes{0, 0, 0, 0}));
  // Entry n starts at 54 + 4n: entry 128 lies 512 bytes in, and entry 255, 1020 bytes in, ends at
  // 1078 where the pixels begin.
  EXPECT_EQ(Bytes(file.begin() + 54 + 512, file.begin() + 58 + 512), (Bytes{128, 128, 128, 0}));
  EXPECT_EQ(Bytes(file.begin() + 54 + 1020, file.begin() + 1078), (Bytes{255, 255, 255, 0}));
  // Bottom row first, each padded with two zero bytes.
  const Bytes rows = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0,
                      1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 0, 0};
  EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), rows);
}

TEST_F(SaveDebugBmpTest, AsymmetricRasterOfEveryFill) {
  // An "F" cannot survive a flip or a mirror unnoticed.
  for (int32_t width = 5; width <= 9; ++width) {
    // Widths 5 to 9 need 3, 2, 1, 0 and 3 fill bytes, so each possible fill occurs.
    const int32_t height = 7;
    Bytes raster(static_cast<size_t>(width * height), 255);
    for (int32_t y = 0; y < height; ++y) {
      raster[static_cast<size_t>(y * width + 1)] = 0;
    }
    for (int32_t x = 1; x < width; ++x) {
      raster[static_cast<size_t>(x)] = 0;
      // The middle bar is grey and stops two pixels short of the top one: at width 5, x = 1 and 2
      // become 40 while 3 and 4 stay 255.
      raster[static_cast<size_t>(3 * width + x)] = x < width - 2 ? 40 : 255;
    }
    ASSERT_EQ(SaveDebugBmp("f.bmp", raster.data(), width, height), 1);
    EXPECT_EQ(ReadFile("f.bmp"), ExpectedBmp(raster.data(), width, height)) << width;
  }
}

TEST_F(SaveDebugBmpTest, EmptyRasters) {
  Bytes raster = TenByTwo();
  EXPECT_EQ(SaveDebugBmp("h0.bmp", raster.data(), 10, 0), 1);
  EXPECT_EQ(ReadFile("h0.bmp"), ExpectedBmp(raster.data(), 10, 0));
  EXPECT_EQ(ReadFile("h0.bmp").size(), 1078u);
  // With no columns the stride is 0, so two rows add nothing after the palette.
  EXPECT_EQ(SaveDebugBmp("w0.bmp", raster.data(), 0, 2), 1);
  EXPECT_EQ(ReadFile("w0.bmp").size(), 1078u);
}

TEST_F(SaveDebugBmpTest, RefusalsLeaveAnOlderFileAlone) {
  Bytes raster = TenByTwo();
  // The raster holds just 20 bytes, so the oversized rows also need the refusal to come before any
  // pixel is read.
  struct {
    const uint8_t* raster;
    int32_t width, height;
  } refused[] = {
      {nullptr, 10, 2},
      {raster.data(), -1, 2},
      {raster.data(), 10, -2},
      // stride x height + 1078 passes 2^32 - 1: the size field cannot hold it.
      {raster.data(), 65536, 65536},
      {raster.data(), INT32_MAX, 3},
  };
  for (const auto& r : refused) {
    // The marker is written anew for each row, so damage done by one refusal cannot show up under
    // the next.
    bizcard_test::WriteMarker("old.bmp");
    EXPECT_EQ(SaveDebugBmp("old.bmp", r.raster, r.width, r.height), 0);
    EXPECT_EQ(ReadFile("old.bmp"), (Bytes{'m', 'a', 'r', 'k', 'e', 'r'}));
  }
}

TEST_F(SaveDebugBmpTest, CannotOpen) {
  Bytes raster = TenByTwo();
  std::filesystem::create_directory("taken.bmp");
  EXPECT_EQ(SaveDebugBmp("taken.bmp", raster.data(), 10, 2), 0);
  // A missing parent folder is a failure; the writer does not create it.
  EXPECT_EQ(SaveDebugBmp("no/such/dir.bmp", raster.data(), 10, 2), 0);
}

TEST_F(SaveDebugBmpTest, WriteCalls) {
  Bytes raster(8 * 3, 7);
  // The count runs on from call to call, so it is reset before each one measured.
  bizcard::FileResetWriteCount();
  ASSERT_EQ(SaveDebugBmp("fit.bmp", raster.data(), 8, 3), 1);
  EXPECT_EQ(bizcard::FileWriteCount(), 3 + 3);  // no fill: one write a row
  bizcard::FileResetWriteCount();
  ASSERT_EQ(SaveDebugBmp("fill.bmp", raster.data(), 6, 3), 1);
  EXPECT_EQ(bizcard::FileWriteCount(), 3 + 2 * 3);
  EXPECT_EQ(ReadFile("fit.bmp").size(), 8u * 3u + 1078u);
  // Rows long enough to be lent to the system count alike.
  Bytes wide(1001 * 3, 7);
  bizcard::FileResetWriteCount();
  ASSERT_EQ(SaveDebugBmp("wide.bmp", wide.data(), 1001, 3), 1);
  EXPECT_EQ(bizcard::FileWriteCount(), 3 + 2 * 3);
  EXPECT_EQ(ReadFile("wide.bmp"), ExpectedBmp(wide.data(), 1001, 3));
}

TEST_F(SaveDebugBmpTest, EveryShortWriteFails) {
  Bytes raster = TenByTwo();
  // Three writes before the pixels, then a row and its fill, twice: 7. The shortest is a two-byte
  // fill, so keeping 0 or 1 bytes really cuts each of them.
  const long writes = 3 + 2 * 2;
  for (size_t keep : {size_t{0}, size_t{1}}) {
    for (long nth = 1; nth <= writes; ++nth) {
      bizcard::FileCutNthWrite(nth, keep);
      EXPECT_EQ(SaveDebugBmp("cut.bmp", raster.data(), 10, 2), 0) << "write " << nth;
      bizcard::FileCutNthWrite(0, 0);
      Bytes file = ReadFile("cut.bmp");
      // The closest case is write 7 keeping 1 byte: 1078 + 12 + 10 + 1 = 1101, one byte short of
      // the whole file.
      EXPECT_LT(file.size(), 1078u + 24u) << "write " << nth;
    }
  }
  // A cut set one past the last write is never reached, which shows that the loop covered every
  // write. It stays armed until TearDown.
  bizcard::FileCutNthWrite(writes + 1, 0);
  EXPECT_EQ(SaveDebugBmp("cut.bmp", raster.data(), 10, 2), 1);
}

}  // namespace
