// option_table.cpp -- everything the user can type: the commands, the options, their help
//
// The parser (main.cpp) reads these tables, and --help, the man page and the bash completion
// are printed from them (help_pages.cpp).
#include "show/option_table.h"

#include "bizcard_analysis.h"
#include "show/evaluation.h"

// The help spells the limits as the library's header names them.
#define BIZCARD_TOOL_SPELL(figure) #figure
#define BIZCARD_TOOL_FIGURE(figure) BIZCARD_TOOL_SPELL(figure)

namespace bizcard_tool {
namespace {

// The help spells out the limits evaluate matches cards by.
static_assert(kCardMatchPercent == 10 && kCloseCornerPercent == 2,
              "the evaluate help spells the card limits out");
static_assert(BIZCARD_LOCATE_MAX_PIXELS == 1 << 28, "the locate help spells the pixel cap out");

const char kToolAbout[] =
    "Asks the bizcard library about greyscale camera frames: is a card lying there, where do "
    "the\n"
    "cards lie, has the picture changed, does it stand still.";

const char kToolFooter[] =
    "Images: PNG, JPEG, PGM/PPM (P5, P6), BMP (8-, 24-, 32-bit); colour becomes grey\n"
    "(Rec. 601 luma). A broken or truncated file is an error, never an answer.\n"
    "Frames need at least " BIZCARD_TOOL_FIGURE(BIZCARD_BAND_ROWS) " rows; 'locate' takes them from " BIZCARD_TOOL_FIGURE(
        BIZCARD_LOCATE_MIN_SIDE) " x " BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MIN_SIDE) ".\n"
    "Exit status: 0 yes (for every file), 1 no, 2 trouble (the other files are still answered).\n"
    "Run 'bizcard COMMAND --help' for a command's details.";

const CommandSpec kCommands[] =
    {
        {"in", kForIn, "FILE...", "is a business card lying in each image?",
         "For each image: is a business card lying in it? Prints 'FILE: 1 (card present)' or\n"
         "'FILE: 0 (no card)'. A card is present when edge shapes of moderate size, proportion "
         "and\n"
         "fill cover at least " BIZCARD_TOOL_FIGURE(
             BIZCARD_PRESENCE_PERCENT) " % of the examined part of the scan band.\n"
                                       "\n"
                                       "FILE is an image file, a directory (its image files in "
                                       "name "
                                       "order; other entries are\n"
                                       "named on standard error and skipped) or '-' for one image "
                                       "from "
                                       "standard input.",
         "Exit status: 0 when every file holds a card, 1 when one does not, 2 on any error."},
        {"locate", kForLocate, "FILE...", "where do the business cards lie in each image?",
         "For each image: where do business cards lie in it? The card locator searches the whole\n"
         "frame for four-sided outlines of a card's size and proportion. Prints 'FILE: 1 (2\n"
         "cards)' or 'FILE: 0 (no card)', then a line a card, best first: its score (0 to 1),\n"
         "its long and short side in pixels, whether the frame's edge cuts it or something covers\n"
         "part of its outline, and its four corners. Corners are frame pixels, x to the right and\n"
         "y down (pixel (r, c) is centred on (c + 0.5, r + 0.5)), clockwise as seen from the\n"
         "corner nearest the top-left; a cut card's corners may lie outside the frame.\n"
         "\n"
         "Frames from " BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MIN_SIDE) " x " BIZCARD_TOOL_FIGURE(
             BIZCARD_LOCATE_MIN_SIDE) " pixels are taken (a 640 x 480 webcam frame as well), up "
                                      "to\n"
                                      "a width of " BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MAX_WIDTH) ", a height of " BIZCARD_TOOL_FIGURE(
                                          BIZCARD_LOCATE_MAX_HEIGHT) " and 2^28 pixels.\n"
                                                                     "FILE is an image file, a "
                                                                     "YUV4MPEG2 stream (its first "
                                                                     "frame), a directory (its "
                                                                     "image\n"
                                                                     "files in name order; other "
                                                                     "entries are named on "
                                                                     "standard error and skipped) "
                                                                     "or '-'\n"
                                                                     "for one image or stream from "
                                                                     "standard input.",
         "Exit status: 0 when a card is found in every file, 1 when one holds none, 2 on any\n"
         "error or a frame that cannot be judged."},
        {"change", kForChange, "CURRENT PREVIOUS",
         "has the picture changed from PREVIOUS to CURRENT?",
         "Has the picture changed from PREVIOUS to CURRENT? Answers 1 when at "
         "least " BIZCARD_TOOL_FIGURE(
             BIZCARD_CHANGE_PERCENT) " % of the\n"
                                     "compared places differ in the strength of their horizontal "
                                     "edges. Both are image files\n"
                                     "of the same size; one of them may be '-' for standard input.",
         "Exit status: 0 changed, 1 not changed, 2 on any error."},
        {"still", kForStill, "CURRENT PREVIOUS", "does the picture stand still?",
         "Does the picture stand still from PREVIOUS to CURRENT? Looks at the right half of the\n"
         "scan band only and answers 1 when at most " BIZCARD_TOOL_FIGURE(
             BIZCARD_STILL_PERCENT) " % of the compared places differ. Both\n"
                                    "are image files of the same size; one of them may be '-' for "
                                    "standard input.",
         "Exit status: 0 still, 1 not still, 2 on any error."},
        {"watch", kForWatch, "SOURCE...", "all three answers for every frame of a sequence",
         "Runs the host's loop over a sequence of frames: for every frame whether a card is\n"
         "present, and whether the picture changed and stands still against the frame before.\n"
         "One line a frame ('-' where there is no frame before), then a summary of the runs.\n"
         "\n"
         "SOURCE is any mix of image files, directories (their image files in name order) and\n"
         "YUV4MPEG2 streams, a file or '-' for standard input; the Y plane is used, whatever the\n"
         "chroma layout. A SOURCE that cannot be opened is an error before any frame. For "
         "example:\n"
         "  ffmpeg -i clip.mp4 -f yuv4mpegpipe -pix_fmt gray - | bizcard watch -\n"
         "  bizcard watch --follow --idle 5 recording.y4m",
         "A progress bar goes to standard error when it is a terminal and the length is known.\n"
         "Exit status: 0 when some frame holds a card (by the presence test, or with --locate\n"
         "by the locator), 1 when none does, 2 on any error."},
        {"evaluate", kForEvaluate, "LABELS", "the answers for a labelled set against its labels",
         "Puts every frame and pair of a labelled set to the library and compares the answers\n"
         "with the labels: for each question a confusion table (expected yes or no against\n"
         "answered yes, no or cannot judge), then every disagreement with the figure that\n"
         "decided it.\n"
         "\n"
         "LABELS is a tab-separated text file. Empty lines and lines starting with '#' are\n"
         "skipped; the first other line names the columns, in any order:\n"
         "  image     the frame (required); paths are relative to the labels file's folder\n"
         "            (to the current folder when LABELS is '-', standard input)\n"
         "  previous  the frame before it, for change and still ('-' or empty for none)\n"
         "  card      is a card lying in image?                     yes, no or -\n"
         "  change    has the picture changed from previous?        yes, no or -\n"
         "  still     does the picture stand still from previous?   yes, no or -\n"
         "  cards     where do the cards lie in image?              CARDS, none or -\n"
         "Every further line is one frame or one pair; '-' or an empty cell asks nothing:\n"
         "  image           previous   card   change   still\n"
         "  desk.png        -          no     -        -\n"
         "  card_moved.png  card.png   -      yes      no\n"
         "\n"
         "CARDS, for the card locator, gives each card as its four corners x,y in frame pixels\n"
         "(the frame covers 0 to its width and 0 to its height; pixel (r, c) is centred on\n"
         "(c + 0.5, r + 0.5)), separated by spaces, clockwise as seen from the corner nearest\n"
         "the top-left, then the word 'cut' when the frame's edge cuts the card (its corners may\n"
         "then lie outside the frame) and 'covered' when part of its outline is hidden; ';'\n"
         "separates the cards, at most " BIZCARD_TOOL_FIGURE(
             BIZCARD_MAX_CARDS) " of them. For example:\n"
                                "  120.5,80.25 400,90 390.75,260 110,250 covered; 500,20 700,30 "
                                "690,200 495,190\n"
                                "With a cards column, or with --locate, the card locator is scored "
                                "too: whole, cut and\n"
                                "covered cards found or missed and flagged, card-free frames where "
                                "it found a card, the\n"
                                "corner error over each card's diagonal, and its answers beside "
                                "the presence test's on\n"
                                "the same frames (the card column, or yes where CARDS lists a "
                                "card). Its part follows\n"
                                "the rest of the output, which is the same as without it.",
         "A 'cannot judge' where an answer was expected counts as a disagreement. A card found\n"
         "is a labelled card when their corners lie within 10 % of the card's diagonal of each\n"
         "other on average; a cards label agrees when every card is found with its flags and its\n"
         "corners within 2 % of its diagonal, and nothing else is found.\n"
         "Exit status: 0 when every answer agrees (and with the locator every cards label), 1\n"
         "when some disagree, 2 on trouble (a labels file or a frame that cannot be read; the\n"
         "other lines are still judged)."},
};

// Rows of an option share its value, kind and targets; each row is one help's wording.
const OptionSpec kOptions[] = {
    {"--explain", nullptr, nullptr, ValueKind::kNone, nullptr, kForTool, &ToolOptions::explain,
     nullptr, "show the figures behind each answer"},
    {"--explain", nullptr, nullptr, ValueKind::kNone, nullptr, kForIn, &ToolOptions::explain,
     nullptr,
     "how the analysis ended, the contrast figures, the edge threshold,\n"
     "components found and accepted, each box and the condition that\n"
     "rejected it, and the coverage against " BIZCARD_TOOL_FIGURE(BIZCARD_PRESENCE_PERCENT) " %"},
    {"--explain", nullptr, nullptr, ValueKind::kNone, nullptr, kForChange | kForStill,
     &ToolOptions::explain, nullptr,
     "the comparison window and the changed places against those compared"},
    {"--explain", nullptr, nullptr, ValueKind::kNone, nullptr, kForWatch, &ToolOptions::explain,
     nullptr, "the figures behind all three answers of every frame"},
    {"--explain", nullptr, nullptr, ValueKind::kNone, nullptr, kForLocate, &ToolOptions::explain,
     nullptr,
     "the locator's figures: the scale of the reduced picture, the outlines\n"
     "scored, the best score and, without a card, why the best candidate is\n"
     "none; the status in words"},
    {"--json", nullptr, nullptr, ValueKind::kNone, nullptr, kForTool, &ToolOptions::json, nullptr,
     "print one JSON object per answer line instead"},
    {"--json", nullptr, nullptr, ValueKind::kNone, nullptr, kForIn, &ToolOptions::json, nullptr,
     "one object per file: answer, outcome and all figures, boxes\n"
     "included (in grid cells relative to the band: cell (r, c) stands\n"
     "for the 4 x 4 frame pixels from row bandTop + 4r, column 1 + 4c)"},
    {"--json", nullptr, nullptr, ValueKind::kNone, nullptr, kForChange | kForStill,
     &ToolOptions::json, nullptr, "one object: answer, outcome and figures"},
    {"--json", nullptr, nullptr, ValueKind::kNone, nullptr, kForWatch, &ToolOptions::json, nullptr,
     "one object a frame, then one {\"summary\": ...} object"},
    {"--json", nullptr, nullptr, ValueKind::kNone, nullptr, kForEvaluate, &ToolOptions::json,
     nullptr,
     "one JSON document: the confusion tables, every answer with its\n"
     "figures and deciding figure, and the disagreements"},
    {"--json", nullptr, nullptr, ValueKind::kNone, nullptr, kForLocate, &ToolOptions::json, nullptr,
     "one object per file: answer, status, figures and every card with its\n"
     "corners (frame pixels, 6 decimals), score, sides and flags"},
    {"--report", nullptr, "OUT", ValueKind::kFile, nullptr, kForTool, &ToolOptions::report,
     &ToolOptions::reportPath, "with 'watch' or 'evaluate': write a self-contained HTML report"},
    {"--report", nullptr, "OUT", ValueKind::kFile, nullptr, kForWatch, &ToolOptions::report,
     &ToolOptions::reportPath,
     "one self-contained HTML page: the shares against their limits over\n"
     "the frames with the answers as bands under them, each frame's\n"
     "figures on hover or click, and a thumbnail with the overlay where an\n"
     "answer flips (at most 200)"},
    {"--report", nullptr, "OUT", ValueKind::kFile, nullptr, kForEvaluate, &ToolOptions::report,
     &ToolOptions::reportPath,
     "one self-contained HTML page: the confusion tables, and every\n"
     "disagreement with its thumbnails and the deciding figure"},
    {"--overlay", nullptr, "OUT", ValueKind::kFile, nullptr, kForTool, &ToolOptions::overlay,
     &ToolOptions::overlayPath,
     "with 'in' or 'locate' and one image: draw what the analysis found"},
    {"--overlay", nullptr, "OUT", ValueKind::kFile, nullptr, kForIn, &ToolOptions::overlay,
     &ToolOptions::overlayPath,
     "(one image only) the frame with the scan band (blue), the labelling\n"
     "margin (yellow) and the component boxes, accepted (green) or in the\n"
     "colour of the condition that rejected them, a legend and the\n"
     "deciding figure; PNG, JPEG or BMP as OUT's extension says (.png,\n"
     ".jpg, .jpeg, .bmp), or PNG on standard output for '-' (the answer\n"
     "then goes to standard error)"},
    {"--overlay", nullptr, "OUT", ValueKind::kFile, nullptr, kForLocate, &ToolOptions::overlay,
     &ToolOptions::overlayPath,
     "(one image only) the frame with each card's outline and corners,\n"
     "whole cards green, cut ones orange, covered ones magenta, the first\n"
     "corner ringed and numbered, and a legend with the answer; PNG, JPEG\n"
     "or BMP as OUT's extension says, or PNG on standard output for '-'"},
    {"--dumps", nullptr, "DIR", ValueKind::kDirectory, nullptr, kForTool, &ToolOptions::dumps,
     &ToolOptions::dumpsDir,
     "write the diagnostic bitmaps into DIR (created when missing);\n"
     "without it no bitmap is written"},
    {"--dumps", nullptr, "DIR", ValueKind::kDirectory, nullptr, kForIn, &ToolOptions::dumps,
     &ToolOptions::dumpsDir,
     "the five trivo_*.bmp bitmaps into DIR; with several files, into\n"
     "DIR/000000/, DIR/000001/, ... one folder per file, in order"},
    {"--dumps", nullptr, "DIR", ValueKind::kDirectory, nullptr, kForChange | kForStill,
     &ToolOptions::dumps, &ToolOptions::dumpsDir, "the six bitmaps of the comparison into DIR"},
    {"--dumps", nullptr, "DIR", ValueKind::kDirectory, nullptr, kForWatch, &ToolOptions::dumps,
     &ToolOptions::dumpsDir, "the bitmaps of every frame into DIR/000000/, DIR/000001/, ..."},
    {"--dumps", nullptr, "DIR", ValueKind::kDirectory, nullptr, kForLocate, &ToolOptions::dumps,
     &ToolOptions::dumpsDir,
     "the locator's bitmaps (locate_reduced.bmp, locate_edges.bmp) into\n"
     "DIR; with several files, into DIR/000000/, DIR/000001/, ..."},
    {"--luma", nullptr, "RANGE", ValueKind::kChoice, "full limited auto", kForTool | kForAnalyses,
     nullptr, &ToolOptions::luma,
     "the frames' luma range: 'full' (0-255, taken as it is), 'limited'\n"
     "(16-235, video's range: expanded to 0-255 before the analysis)\n"
     "or 'auto', the default: a YUV4MPEG2 stream's XCOLORRANGE tag,\n"
     "else full"},
    {"--follow", nullptr, nullptr, ValueKind::kNone, nullptr, kForTool, &ToolOptions::follow,
     nullptr, "with 'watch': keep reading a stream file that is still being written"},
    {"--follow", nullptr, nullptr, ValueKind::kNone, nullptr, kForWatch, &ToolOptions::follow,
     nullptr,
     "keep reading the last SOURCE, a stream file still being written,\n"
     "as data arrives (as tail -f does); interrupted, it prints the summary"},
    {"--idle", nullptr, "SECONDS", ValueKind::kNumber, nullptr, kForTool | kForWatch, nullptr,
     &ToolOptions::idle, "with --follow: stop once no data has come for SECONDS"},
    {"--locate", nullptr, nullptr, ValueKind::kNone, nullptr, kForTool, &ToolOptions::locate,
     nullptr, "with 'watch' or 'evaluate': ask the card locator too"},
    {"--locate", nullptr, nullptr, ValueKind::kNone, nullptr, kForWatch, &ToolOptions::locate,
     nullptr,
     "the card locator's answer for every frame too, in a column\n"
     "'locate 1 (2)' (answer and cards), with --json as \"locate\", and\n"
     "with --report as a band and the cards' outlines in the thumbnails;\n"
     "the locator's options (--min-area ... --min-score) go with it"},
    {"--locate", nullptr, nullptr, ValueKind::kNone, nullptr, kForEvaluate, &ToolOptions::locate,
     nullptr,
     "score the card locator too, against the cards column or, where a\n"
     "line has none, the card column (on by itself with a cards column);\n"
     "the locator's options (--min-area ... --min-score) go with it"},
    {"--min-area", nullptr, "SHARE", ValueKind::kFigure, nullptr,
     kForTool | kForLocate | kForWatch | kForEvaluate, nullptr, &ToolOptions::minArea,
     "the locator: a card covers at least this share of the frame\n"
     "(above 0, at most 1; " BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MIN_AREA_SHARE) " unless given)"},
    {"--max-area", nullptr, "SHARE", ValueKind::kFigure, nullptr,
     kForTool | kForLocate | kForWatch | kForEvaluate, nullptr, &ToolOptions::maxArea,
     "the locator: and at most this share (" BIZCARD_TOOL_FIGURE(
         BIZCARD_LOCATE_MAX_AREA_SHARE) ")"},
    {"--min-proportion", nullptr, "RATIO", ValueKind::kFigure, nullptr,
     kForTool | kForLocate | kForWatch | kForEvaluate, nullptr, &ToolOptions::minProportion,
     "the locator: a card's long side over its short side at least\n"
     "this (1 or more; " BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MIN_PROPORTION) ")"},
    {"--max-proportion", nullptr, "RATIO", ValueKind::kFigure, nullptr,
     kForTool | kForLocate | kForWatch | kForEvaluate, nullptr, &ToolOptions::maxProportion,
     "the locator: and at most this (" BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MAX_PROPORTION) ")"},
    {"--min-score", nullptr, "SCORE", ValueKind::kFigure, nullptr,
     kForTool | kForLocate | kForWatch | kForEvaluate, nullptr, &ToolOptions::minScore,
     "the locator: a candidate scoring this or more is a card\n"
     "(0 to 1; " BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MIN_SCORE) ")"},
    {"--help", "-h", nullptr, ValueKind::kNone, nullptr, kForTool | kForAnalyses | kForEvaluate,
     nullptr, nullptr, "help for the tool or a command"},
    {"--version", nullptr, nullptr, ValueKind::kNone, nullptr, kForTool, nullptr, nullptr,
     "print the version"},
};

}  // namespace

const HelpTables kToolTables{kCommands, kOptions, kToolAbout, kToolFooter};

}  // namespace bizcard_tool
