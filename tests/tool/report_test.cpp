// report_test.cpp -- the HTML reports of `watch --report` and `evaluate --report`, read as
// text: one self-contained file, the elements the page is made of, pictures that decode,
// and the cap on thumbnails. tests/tool/report_browser_test.py opens them in a browser.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mini_json.h"
#include "read/grey_image.h"
#include "test_support.h"
#include "tool_runner.h"

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;
using bizcard_tool::GreyFrame;
using mini_json::Kind;
using mini_json::Value;

// The search resumes one character past each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa". An empty `what` would match at each position and at the end, giving size + 1.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The value of every `name="..."` attribute, in order.
std::vector<std::string> Attributes(const std::string& html, const std::string& name) {
  std::vector<std::string> values;
  // The leading space belongs to the key, so asking for `frame` does not pick up `data-frame`. An
  // attribute is therefore found only when a space stands right before its name.
  const std::string key = " " + name + "=\"";
  for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
    const size_t from = at + key.size();
    // The value runs to the next quote and comes back as the page spells it, with character
    // entities left undecoded.
    values.push_back(html.substr(from, html.find('"', from) - from));
  }
  return values;
}

// Text between the first `open` and the `close` after it.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t from = text.find(open);
  // An absent `open` yields an empty string, so a caller that goes on to parse, decode or compare
  // the result fails there with a message.
  if (from == std::string::npos) {
    return "";
  }
  const size_t start = from + open.size();
  // When `close` is absent, find returns npos, the count becomes huge and substr clips it, so the
  // result is the whole rest of the text.
  return text.substr(start, text.find(close, start) - start);
}

// Each character adds six bits at the low end, and a byte leaves from the top as soon as eight are
// held. For "QQ==": Q is 16, so after two characters `bits` is 16 * 64 + 16 = 1040 with 12 bits
// held; 1040 >> 4 is 65, the byte 'A', and the four bits left over are dropped at the '='.
Bytes Base64Decoded(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes out;
  uint32_t bits = 0;
  int held = 0;
  for (const char ch : text) {
    if (ch == '=') {
      break;
    }
    const size_t value = alphabet.find(ch);
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_NE(value, std::string::npos) << "not base64: " << ch;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<uint8_t>(bits >> held));
    }
  }
  return out;
}

// Nothing in the page reaches outside it: no address, no linked file, and a policy that
// would stop anything that tried.
void ExpectSelfContained(const std::string& html) {
  // rfind with position 0 can match only at the very start, so this is a "starts with" test; the
  // same form is used throughout these tests.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
            std::string::npos);
  // These are looked for in the raw page, scripts and visible text included, so a file name
  // holding one of them would fail the check as well.
  for (const char* outside :
       {"http:", "https:", "<link", "url(", "@import", "href=", "<iframe", "<script src"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  for (const std::string& src : Attributes(html, "src")) {
    EXPECT_EQ(src.rfind("data:image/png;base64,", 0), 0u) << src.substr(0, 40);
  }
}

// Every picture is a PNG of the size its <img> says, and shows something.
void ExpectPicturesDecode(const std::string& html) {
  const std::vector<std::string> sources = Attributes(html, "src");
  size_t checked = 0;
  for (size_t at = html.find("<img "); at != std::string::npos; at = html.find("<img ", at + 1)) {
    // The tag ends at the first '>'. Base64 has no such character, so the embedded picture cannot
    // cut the tag short.
    const std::string tag = html.substr(at, html.find('>', at) - at);
    const Bytes png = Base64Decoded(Between(tag, "base64,", "\""));
    GreyFrame picture;
    std::string reason;
    // A fatal failure here leaves only this helper; the test that called it carries on with its
    // own checks.
    ASSERT_TRUE(bizcard_tool::DecodeGreyImage(png.data(), png.size(), &picture, &reason)) << reason;
    EXPECT_EQ(std::to_string(picture.width), Between(tag, " width=\"", "\""));
    EXPECT_EQ(std::to_string(picture.height), Between(tag, " height=\"", "\""));
    // Smallest and largest pixel must differ: a thumbnail of one flat grey would decode well and
    // have the right size, yet show nothing.
    EXPECT_NE(*std::min_element(picture.pixels.begin(), picture.pixels.end()),
              *std::max_element(picture.pixels.begin(), picture.pixels.end()));
    ++checked;
  }
  // Each <img> checked above had embedded data, so equal counts mean that no other element carries
  // a src that went unchecked.
  EXPECT_EQ(checked, sources.size());
}

class ReportTest : public InTempDir {};

TEST_F(ReportTest, EvaluateReportHoldsTheTablesAndEachDisagreementWithItsFrame) {
  const ToolRun run = RunTool({"evaluate", "--report", "evaluate.html", kSamples + "/labels.tsv"});
  // Status 1 reports answers that disagree with the labels, which the sample labels contain on
  // purpose of this test; trouble would be 2 and would write to standard error.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string html = ReadString("evaluate.html");
  ExpectSelfContained(html);
  ExpectPicturesDecode(html);
  for (const char* question : {"card", "change", "still"}) {
    EXPECT_EQ(Occurrences(html, "<table class=\"confusion\" data-question=\"" +
                                    std::string(question) + "\">"),
              1u)
        << question;
  }
  // The row holds 3 agreeing answers and 2 + 1 disagreeing ones. Those 3 are all the disagreements
  // there are, which is why the counts of articles, reasons and figures below are 3 as well.
  EXPECT_NE(html.find("<th>expected yes</th><td class=\"agree\">3</td><td class=\"disagree "
                      "some\">2</td><td class=\"disagree some\">1</td>"),
            std::string::npos);
  // Three lines disagree, one question each, and each shows its frame.
  EXPECT_EQ(Occurrences(html, "<article class=\"disagreement\""), 3u);
  EXPECT_EQ(Occurrences(html, "<p class=\"why\" data-question=\"card\">"), 3u);
  EXPECT_EQ(Occurrences(html, "<figure class=\"thumb\""), 3u);
  EXPECT_NE(html.find("stopped at the contrast test (the strongest 5 % of differences start at "
                      "bin 7, must be 11 or above)"),
            std::string::npos);
  // The blank card's four rejected shapes are drawn, each with its reason.
  const std::string back = Between(html, "data-line=\"9\"", "</article>");
  // Counting inside one article keeps shapes drawn for other lines out. The two kinds of title add
  // up to the rectangles, 3 + 1 = 4, so no rejected shape goes without its reason.
  EXPECT_EQ(Occurrences(back, "<rect class=\"rejected\""), 4u);
  EXPECT_EQ(Occurrences(back, "<title>rejected: too thin"), 3u);
  EXPECT_EQ(Occurrences(back, "<title>rejected: too sparse"), 1u);
}

TEST_F(ReportTest, WatchReportPlotsEveryFrameAgainstTheLimitsAndShowsEachFlip) {
  const ToolRun run = RunTool({"watch", "--report", "watch.html", kSamples + "/put_down.y4m"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 9u);  // the answers are printed as without --report
  const std::string html = ReadString("watch.html");
  ExpectSelfContained(html);
  ExpectPicturesDecode(html);
  // Six frames, numbered 0 to 5. The counts of points below follow from this: coverage has 5 + 1
  // points, while the two comparison series have 5, one for each frame with a predecessor.
  EXPECT_EQ(Occurrences(html, "<g class=\"frame\" data-frame="), 6u);
  // Frame 0 stopped at the contrast test: a hollow point; it has no frame before it.
  EXPECT_EQ(Occurrences(html, "<circle class=\"point s-coverage\""), 5u);
  EXPECT_EQ(Occurrences(html, "<circle class=\"point stopped s-coverage\""), 1u);
  EXPECT_EQ(Occurrences(html, "<circle class=\"point s-changed\""), 5u);
  EXPECT_EQ(Occurrences(html, "<circle class=\"point s-differing\""), 5u);
  for (const char* limit :
       {"data-series=\"coverage\" data-limit=\"5.0\"", "data-series=\"changed\" data-limit=\"7.0\"",
        "data-series=\"differing\" data-limit=\"2.0\""}) {
    // Rebuilds the whole start of the element from its attributes: the first entry gives a line of
    // class "limit s-coverage" followed by that entry's own text. A limit drawn under another
    // series' class would not match.
    EXPECT_EQ(Occurrences(html, std::string("<line class=\"limit ") + "s-" +
                                    Between(limit, "data-series=\"", "\"") + "\" " + limit),
              1u)
        << limit;
  }
  // The bands: card no then yes; change and still none, then their runs.
  EXPECT_EQ(Occurrences(html, "class=\"band no\" data-band=\"card\""), 1u);
  EXPECT_EQ(Occurrences(html, "class=\"band yes\" data-band=\"card\""), 1u);
  EXPECT_EQ(Occurrences(html, "class=\"band none\" data-band=\"still\""), 1u);
  // The card arrives at frame 1; at frame 4 it stops changing and stands still.
  EXPECT_EQ(Attributes(Between(html, "id=\"flips\"", "</div>\n"), "data-frame"),
            (std::vector<std::string>{"1", "4"}));
  // The caption repeats the figures that decided the flip. Its 5 % and the 2 % of the next caption
  // are the same limits that the plot draws as lines for `coverage` and `differing`.
  EXPECT_NE(html.find("card 0 &rarr; 1: accepted boxes cover 20.5 % of 5 % needed"),
            std::string::npos);
  EXPECT_NE(html.find("still 0 &rarr; 1: 0.0 % of places changed, at most 2 % allowed"),
            std::string::npos);

  Value frames;
  std::string error;
  // The data ends at the first closing script tag, so a label that carried such a tag unescaped
  // would cut the JSON short and fail to parse here.
  ASSERT_TRUE(mini_json::Parse(
      Between(html, "<script type=\"application/json\" id=\"frame-data\">", "</script>"), &frames,
      &error))
      << error;
  ASSERT_EQ(frames.items.size(), 6u);
  const Value& four = frames.items[4];
  EXPECT_EQ(four["label"].text, kSamples + "/put_down.y4m#4");
  // The answers stand in a fixed order: card, change, still. `why` begins with the card's reason
  // too, as the last check on frame 0 shows.
  ASSERT_EQ(four["answers"].items.size(), 3u);
  EXPECT_EQ(four["answers"].items[0].text, "card present");
  EXPECT_EQ(four["answers"].items[1].text, "not changed");
  EXPECT_EQ(four["answers"].items[2].text, "still");
  EXPECT_EQ(frames.items[0]["answers"].items[1].text, "no frame before");
  EXPECT_EQ(frames.items[0]["why"].items[0].text,
            "stopped at the contrast test (span 13, must exceed 60)");
}

// Frames alternating two by two between two scenes flip the comparisons at nearly every
// frame: more flips than the report keeps thumbnails of.
TEST_F(ReportTest, AReportKeepsAtMost200ThumbnailsAndSaysHowManyItLeftOut) {
  constexpr int32_t kWidth = 200;
  constexpr int32_t kHeight = 940;
  // With 250 frames in pairs (0 and 1 busy, 2 and 3 calm, 4 and 5 busy), frame 1 matches its
  // predecessor, frame 2 does not, frame 3 does again. The comparisons can thus flip from frame 2
  // to frame 249, up to 248 times, well past the cap of 200.
  constexpr int kFrames = 250;
  const Bytes noise = RandomFrame(kWidth, kHeight, 7);
  WriteString("busy.pgm", "P5\n200 940\n255\n" + std::string(noise.begin(), noise.end()));
  WriteString("calm.pgm", "P5\n200 940\n255\n" + std::string(size_t{kWidth} * kHeight, '\x50'));
  fs::create_directory("clip");
  for (int i = 0; i < kFrames; ++i) {
    char name[32];
    // Zero-padded numbers sort as text in the order of the frames; unpadded, 10 would come before
    // 2 and break the pattern of pairs.
    std::snprintf(name, sizeof name, "clip/%04d.pgm", i);
    // The target must be absolute: a relative one would be resolved from inside `clip`, where the
    // two pictures are not. Links let 250 frames share two files.
    fs::create_symlink(fs::absolute(i % 4 < 2 ? "busy.pgm" : "calm.pgm"), name);
  }
  const ToolRun run = RunTool({"watch", "--json", "--report", "busy.html", "clip"});
  // Whichever answer the run ends on is fine; only trouble, status 2 and up, would make the report
  // worthless.
  ASSERT_LE(run.status, 1) << run.err;
  // The flips, counted from the answers the tool printed.
  std::vector<int> last(3, -1);
  size_t flips = 0;
  for (const std::string& line : Lines(run.out)) {
    Value frame;
    std::string error;
    ASSERT_TRUE(mini_json::Parse(line, &frame, &error)) << error;
    // The output also has lines that describe no frame; they carry no answers to compare.
    if (!frame.Has("frame")) {
      continue;
    }
    bool flipped = false;
    const char* const questions[] = {"in", "change", "still"};
    for (int q = 0; q < 3; ++q) {
      const Value& v = frame[questions[q]];
      // A question with no answer at this frame keeps its last known answer, so a gap is not
      // counted as a flip.
      if (v.kind == Kind::kNull) {
        continue;
      }
      const int answer = static_cast<int>(v["answer"].number);
      // The -1 in `last` marks a question not answered so far, whose first answer cannot be a
      // flip. However many questions change at one frame, the frame counts once, as it gets one
      // thumbnail.
      flipped = flipped || (last[q] >= 0 && last[q] != answer);
      last[q] = answer;
    }
    flips += flipped ? 1 : 0;
  }
  // Guards the test itself: with 200 flips or fewer the cap would never be reached, and the
  // subtraction below would wrap or give 0.
  ASSERT_GT(flips, 200u);
  const std::string html = ReadString("busy.html");
  EXPECT_EQ(Occurrences(html, "<div class=\"flip\" data-frame="), 200u);
  EXPECT_EQ(Occurrences(html, "<img "), 200u);
  EXPECT_NE(html.find("<p class=\"note\" id=\"flips-left-out\">" + std::to_string(flips - 200) +
                      " more flips have no thumbnail, since the report keeps at most 200: frames "),
            std::string::npos);
  EXPECT_EQ(Occurrences(html, "<g class=\"frame\" data-frame="), size_t{kFrames});
  // A few kilobytes a thumbnail and a few hundred bytes a frame.
  EXPECT_LT(html.size(), size_t{2} << 20);
}

// Up to 10,000 frames each is a column of the plot; one frame more and neighbours are
// merged in pairs, the last column left with one.
TEST_F(ReportTest, PastTenThousandFramesThePlotIsThinnedAndSaysSo) {
  // Cmono has a luma plane and nothing else, so a frame is its 6-byte marker and 2 * 938 = 1876
  // pixels. Such narrow frames keep 10,000 of them under 19 MB.
  const std::string frame = "FRAME\n" + std::string(2 * 938, '\x80');
  std::string stream = "YUV4MPEG2 W2 H938 Cmono\n";
  for (int i = 0; i < 10000; ++i) {
    stream += frame;
  }
  WriteString("ten.y4m", stream);
  WriteString("long.y4m", stream + frame);
  // The answer does not matter here, only that the tool ended by itself: 128 and above is the
  // usual way to report death by a signal.
  ASSERT_LT(RunTool({"watch", "--report", "ten.html", "ten.y4m"}).status, 128);
  const std::string ten = ReadString("ten.html");
  EXPECT_EQ(Occurrences(ten, "<g class=\"frame\" data-frame="), 10000u);
  EXPECT_EQ(ten.find("plot-thinned"), std::string::npos);

  ASSERT_LT(RunTool({"watch", "--report", "long.html", "long.y4m"}).status, 128);
  const std::string html = ReadString("long.html");
  EXPECT_NE(html.find("<svg class=\"frame-plot\" viewBox=\"0 0 960.0 370.0\" "
                      "data-frames=\"10001\""),
            std::string::npos);
  // 10001 frames in runs of two make 5000 full pairs and one frame left over, so 5001 columns. The
  // next two checks pin the first run, 0 to 1, and the last, 10000 alone.
  EXPECT_EQ(Occurrences(html, "<g class=\"frame\" data-frame="), 5001u);
  EXPECT_EQ(Occurrences(html, "<g class=\"frame\" data-frame=\"0\" data-last=\"1\">"), 1u);
  EXPECT_EQ(Occurrences(html, "<g class=\"frame\" data-frame=\"10000\" data-last=\"10000\">"), 1u);
  EXPECT_EQ(Between(html, "<p class=\"note\" id=\"plot-thinned\">", "</p>"),
            "The plot shows these 10001 frames in 5001 points, each standing for a run of 2 "
            "frames (the last one may be shorter), since a report plots at most 10000: a point "
            "is the run's highest share, its line reaches down to the lowest, a band shows the "
            "run's answer where all its frames agree, and pointing at a run counts its answers.");
  Value columns;
  std::string error;
  ASSERT_TRUE(mini_json::Parse(
      Between(html, "<script type=\"application/json\" id=\"frame-data\">", "</script>"), &columns,
      &error))
      << error;
  ASSERT_EQ(columns.items.size(), 5001u);
  // Column 1 stands for frames 2 and 3, so its label names both ends of the run, while the last
  // column, a single frame, has a plain label. An answer shared by a run carries its count, here
  // 2.
  EXPECT_EQ(columns.items[1]["label"].text, "long.y4m#2 \u2026 long.y4m#3");
  EXPECT_EQ(columns.items[1]["answers"].items.at(2).text, "cannot judge in 2");
  EXPECT_EQ(columns.items[5000]["label"].text, "long.y4m#10000");
  // Far less than a page a frame: thinning bounds the page as well as the memory.
  EXPECT_LT(html.size(), ten.size() * 3 / 4);
}

TEST_F(ReportTest, AnEvaluateReportKeepsAtMost200ThumbnailsAndSaysHowManyLinesGoWithout) {
  WriteString("flat.pgm", "P5\n200 940\n255\n" + std::string(size_t{200} * 940, '\x60'));
  // The rows below stop short of the last columns, and "-" leaves a question or the previous image
  // out. All of them disagree: a flat picture shows no card, and a picture compared with itself
  // has not changed.
  std::string labels = "image\tprevious\tcard\tchange\tstill\n";
  for (int i = 0; i < 190; ++i) {
    labels += "flat.pgm\t-\tyes\n";  // one thumbnail each
  }
  for (int i = 0; i < 10; ++i) {
    labels += "flat.pgm\tflat.pgm\t-\tyes\n";  // two each: room for five of them
  }
  WriteString("labels.tsv", labels);
  const ToolRun run = RunTool({"evaluate", "--report", "many.html", "labels.tsv"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string html = ReadString("many.html");
  EXPECT_EQ(Occurrences(html, "<article class=\"disagreement\""), 200u);
  // 190 single thumbnails leave room for 10 more, which five of the two-picture lines use up. The
  // other five keep their article but lose their frames, and the note counts them.
  EXPECT_EQ(Occurrences(html, "<img "), 190u + 2 * 5);
  EXPECT_NE(html.find("<p class=\"note\" id=\"thumbnails-left-out\">5 lines that disagree are "
                      "shown without their frames: the report keeps at most 200 thumbnails.</p>"),
            std::string::npos);
}

TEST_F(ReportTest, NamesFromTheCommandLineAndTheLabelsCannotBreakThePage) {
  BIZCARD_SKIP_ON_WINDOWS("file names holding < > and bytes that are not UTF-8");
  // A folder "a<" makes the path hold "</script>", which no file name can.
  const std::string name = "a</script><b onclick='x'>&amp;\xff.png";
  fs::create_directory("a<");
  fs::copy_file(kSamples + "/desk.png", name);
  WriteString("labels.tsv", "image\tcard\n" + name + "\tyes\n");
  ASSERT_EQ(RunTool({"evaluate", "--report", "evaluate.html", "labels.tsv"}).status, 1);
  ASSERT_EQ(RunTool({"watch", "--report", "watch.html", name, name}).status, 1);
  for (const char* report : {"evaluate.html", "watch.html"}) {
    SCOPED_TRACE(report);
    const std::string html = ReadString(report);
    ExpectSelfContained(html);
    EXPECT_EQ(html.find("<b onclick"), std::string::npos);
    // The watch page has two script elements of its own and the evaluate page none, so one more
    // closing tag would mean that the name had ended a script early.
    EXPECT_EQ(Occurrences(html, "</script>"), std::string(report) == "watch.html" ? 2u : 0u);
    // The name's own "&amp;" is escaped once more, so it shows as typed, and the byte FF, which is
    // not valid UTF-8, becomes the replacement character U+FFFD (EF BF BD).
    EXPECT_NE(html.find("a&lt;/script&gt;&lt;b onclick=&#39;x&#39;&gt;&amp;amp;\xEF\xBF\xBD.png"),
              std::string::npos);
  }
}

TEST_F(ReportTest, AReportThatCannotBeWrittenIsTroubleAndTheAnswersStand) {
  const ToolRun run =
      RunTool({"watch", "--report", "no/such/dir/r.html", kSamples + "/put_down.y4m"});
  // The failed report turns the exit status of this clip from 0 into 2, yet the nine lines of
  // answers are printed in full.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Lines(run.out).size(), 9u);
  EXPECT_EQ(run.err,
            "bizcard: no/such/dir/r.html: cannot write report: No such file or directory\n");
  // A failed write leaves nothing behind, neither part of a report nor the folders of its path.
  EXPECT_TRUE(ListFiles(".").empty());

  const ToolRun evaluate =
      RunTool({"evaluate", "--report", "no/such/dir/r.html", kSamples + "/labels.tsv"});
  EXPECT_EQ(evaluate.status, 2);
  EXPECT_NE(evaluate.out.find("3 of 13 answers disagree with the labels"), std::string::npos);

  const ToolRun dash = RunTool({"watch", "--report", "-", kSamples + "/put_down.y4m"});
  EXPECT_EQ(dash.status, 2);
  // The bad option is refused before any frame is answered, unlike the unwritable path above,
  // where the answers come out first.
  EXPECT_EQ(dash.out, "");
  EXPECT_NE(dash.err.find("--report needs a file"), std::string::npos) << dash.err;
  const ToolRun in = RunTool({"in", "--report", "r.html", kSamples + "/card.png"});
  EXPECT_EQ(in.status, 2);
  EXPECT_NE(in.err.find("--report goes with 'watch' and 'evaluate'"), std::string::npos) << in.err;
  EXPECT_TRUE(ListFiles(".").empty());
}

}  // namespace
}  // namespace bizcard_test
