// option_table.cpp -- everything the user can type: the commands, the options, their help
//
// The parser (main.cpp) reads these tables, and --help, the man page and the bash completion
// are printed from them (help_pages.cpp).
#include "show/option_table.h"

#include "bizcard_analysis.h"
#include "show/evaluation.h"

// The help spells the limits as the library's header names them.
#define BIZCARD_TOOL_SPELL(figure) #figure
// The second step is what makes the number appear. An operand of # is not expanded, so
// BIZCARD_TOOL_SPELL(BIZCARD_LOCATE_MIN_SIDE) alone would give that name as text; passing through
// this macro expands the argument first. What comes out is the definition's spelling, not its
// value: a limit defined as 1 << 28 would print as "1 << 28", and an enumerator or constexpr
// variable would print as its own name. The result is a string literal, so it joins the literals
// beside it at compile time, and the help needs no formatting when it runs.
#define BIZCARD_TOOL_FIGURE(figure) BIZCARD_TOOL_SPELL(figure)

namespace bizcard_tool {
namespace {

// The help spells out the limits evaluate matches cards by.
static_assert(kCardMatchPercent == 10 && kCloseCornerPercent == 2,
              "the evaluate help spells the card limits out");
// The locate text says "2^28 pixels" by hand, because the macro above would copy the header's
// spelling of the limit instead of a readable power. The shift binds tighter than the comparison,
// so the limit is compared with 268435456. The maximum width and height in the same sentence come
// from the header through the macro and follow it by themselves; this cap does not. If the library
// changes it, the build stops here until the wording and this check are changed together.
static_assert(BIZCARD_LOCATE_MAX_PIXELS == 1 << 28, "the locate help spells the pixel cap out");
// The evaluate text counts a pair as changed when "the brightness shifted by 10 levels or more",
// with the 10 typed into the sentence. This is a different figure from --drift, whose default is
// spelled from BIZCARD_MOTION_DRIFT_TOLERANCE: one is the step used when scoring labelled pairs,
// the other the shift that steady allows. Changing the scoring step in evaluation.h breaks the
// build here, which points to the sentence that has to change with it.
static_assert(kChangedBrightnessLevels == 10, "the evaluate help spells the brightness step out");
// The motion text writes both figures out: a shake "by up to one pixel" and images "from 64 x 64
// pixels". The footer, the locate text and the --area help take the same smallest side through the
// macro, so after a change to BIZCARD_LOCATE_MIN_SIDE those three would follow and the motion text
// alone would still say 64. For the shake there is also the grammar to mind: with a value of 2,
// "one pixel" would need a plural, not just another number.
static_assert(BIZCARD_MOTION_SHAKE_PIXELS == 1 && BIZCARD_LOCATE_MIN_SIDE == 64,
              "the motion help spells the shake and the smallest frame out");

// The five questions answer to the commands in, locate, change, motion and still; watch and
// evaluate put these same questions to sequences and labelled sets, so they have none of their own
// here. A new kind of question belongs in this sentence as well as in the command table. Line ends
// are the "\n" inside the literals, not the breaks in the source, which is why "the" and "cards"
// stand in separate pieces. The text ends without a newline, as the footer and the command texts
// do, so ending the last line is left to whoever prints it.
const char kToolAbout[] =
    "Asks the bizcard library about greyscale camera frames: is a card lying there, where do "
    "the\n"
    "cards lie, has the picture changed, what moved, does it stand still.";

// Holds what applies across commands: the image formats, the smallest frames and the meaning of
// the exit status. Two floors are given because the band-based answers need a number of rows,
// while locate and motion need a smallest width and height. "Yes" in the exit status is the yes of
// each command's own question, so for one steady pair 'still' exits with 0 and 'motion' with 1. A
// change to the exit codes has to be made here and in the closing text of each command below,
// since each states its own.
const char kToolFooter[] =
    "Images: PNG, JPEG, PGM/PPM (P5, P6), BMP (8-, 24-, 32-bit); colour becomes grey\n"
    "(Rec. 601 luma). A broken or truncated file is an error, never an answer.\n"
    "Frames need at least " BIZCARD_TOOL_FIGURE(BIZCARD_BAND_ROWS) " rows; 'locate' and 'motion' take them from " BIZCARD_TOOL_FIGURE(
        BIZCARD_LOCATE_MIN_SIDE) " x " BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MIN_SIDE) ".\n"
    "Exit status: 0 yes (for every file), 1 no, 2 trouble (the other files are still answered).\n"
    "Run 'bizcard COMMAND --help' for a command's details.";

// One row a command: its name, its kFor bit, its operands, a one-line summary, the full
// description and a closing text with the exit status. The bit ties a row to the options: a row of
// kOptions applies to a command when its targets contain that bit, as kForChange | kForStill
// serves two commands at once. A new command therefore needs its bit in the rows of the options it
// takes, --help among them. The texts are wrapped by hand with "\n" and contain bare % signs, so
// they have to be printed as data and not as a printf format.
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
        {"motion", kForMotion, "CURRENT PREVIOUS",
         "what moved from PREVIOUS to CURRENT, beyond noise and light?",
         "What moved from PREVIOUS to CURRENT? The motion measure estimates the camera's noise\n"
         "from the pair itself and counts a place as moved only where the difference is more\n"
         "than that noise explains. A change of the whole picture's brightness or contrast (auto\n"
         "exposure, a lamp) is fitted as a gain and an offset and reported apart, and a shake of\n"
         "the whole picture by up to one pixel is no motion. Prints 'CURRENT vs PREVIOUS: 1\n"
         "(moved: 2 regions, 3.10 % of the area)', '1 (brightness shifted by +12.40 levels,\n"
         "nothing moved)' or '0 (steady)', then a line a moved region, largest first: its\n"
         "columns and rows in frame pixels.\n"
         "\n"
         "Both are image files of the same size, from 64 x 64 pixels up to the locator's sizes;\n"
         "one of them may be '-' for standard input.",
         "Steady means nothing moved and the brightness shifted by no more than --drift levels.\n"
         "Exit status: 0 when something moved or the brightness shifted by more (not steady), 1\n"
         "when steady, 2 on any error or a pair that cannot be judged."},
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
         "With --trigger, frame N of the run is at N x 1000 / RATE milliseconds (rounded down),\n"
         "RATE being --fps or the stream's F tag; a run without either is refused.\n"
         "Exit status: 0 when some frame holds a card (by the presence test, or with --locate\n"
         "by the locator), or with --trigger when the trigger fired (whatever the band-based\n"
         "answers could judge); 1 when none does; 2 on any error."},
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
                                "the rest of the output, which is the same as without it.\n"
                                "\n"
                                "With --motion, or by itself with a sequence column, the motion "
                                "measure is scored on\n"
                                "every pair labelled change or still (changed: moved, or the "
                                "brightness shifted by\n"
                                "10 levels or more; still: steady) beside 'change' and 'still', "
                                "and the capture\n"
                                "trigger on every sequence. A labels file of sequences adds the "
                                "columns\n"
                                "  sequence   the sequence's name; its lines follow one another in "
                                "time order\n"
                                "  time       milliseconds from its start, strictly increasing\n"
                                "  placement  1, 2, ... while a placement lies settled, - "
                                "otherwise\n"
                                "  take       yes on the frame to take the picture from, - "
                                "elsewhere\n"
                                "where previous is the image of the line before ('-' on a "
                                "sequence's first frame).\n"
                                "A placement with a take should fire exactly once within it; the "
                                "misses, the extra\n"
                                "fires and the fires while moving (on a frame labelled change yes "
                                "or outside every\n"
                                "placement) are counted and listed, with the frames from a "
                                "placement's first to its\n"
                                "fire.",
         "A 'cannot judge' where an answer was expected counts as a disagreement. A card found\n"
         "is a labelled card when their corners lie within 10 % of the card's diagonal of each\n"
         "other on average; a cards label agrees when every card is found with its flags and its\n"
         "corners within 2 % of its diagonal, and nothing else is found.\n"
         "Exit status: 0 when every answer agrees (and with the locator every cards label, with\n"
         "--motion every motion answer and placement), 1 when some disagree, 2 on trouble (a\n"
         "labels file or a frame that cannot be read; the other lines are still judged)."},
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
    {"--explain", nullptr, nullptr, ValueKind::kNone, nullptr, kForMotion, &ToolOptions::explain,
     nullptr,
     "the measure's figures: the area examined, the noise, the brightness\n"
     "shift and gain against --drift, the share moved and the scale of a\n"
     "place; the status in words"},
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
    {"--json", nullptr, nullptr, ValueKind::kNone, nullptr, kForMotion, &ToolOptions::json, nullptr,
     "one object: answer, moved, steady, status, the figures (6 decimals)\n"
     "and every region as left, top, right, bottom (right and bottom one\n"
     "past the last column and row)"},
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
     "with 'in', 'locate' or 'motion' and one image: draw what the analysis\n"
     "found"},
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
    {"--overlay", nullptr, "OUT", ValueKind::kFile, nullptr, kForMotion, &ToolOptions::overlay,
     &ToolOptions::overlayPath,
     "CURRENT with each moved region outlined and numbered, the area\n"
     "examined when --area narrows it, and a legend with the answer; PNG,\n"
     "JPEG or BMP as OUT's extension says, or PNG on standard output for\n"
     "'-'"},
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
    {"--dumps", nullptr, "DIR", ValueKind::kDirectory, nullptr, kForMotion, &ToolOptions::dumps,
     &ToolOptions::dumpsDir,
     "the measure's bitmaps (motion_difference.bmp, motion_moved.bmp) into DIR"},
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
    {"--trigger", nullptr, nullptr, ValueKind::kNone, nullptr, kForTool, &ToolOptions::trigger,
     nullptr, "with 'watch': feed the capture trigger every frame"},
    {"--trigger", nullptr, nullptr, ValueKind::kNone, nullptr, kForWatch, &ToolOptions::trigger,
     nullptr,
     "the capture trigger's state for every frame too, in a column\n"
     "'trigger ready at 1200 ms' (empty, moving, settling, ready, holding,\n"
     "left), with --json as \"trigger\", and with --report as a band and\n"
     "the frame with its card at every ready; the motion measure's and the\n"
     "locator's options go with it"},
    {"--fps", nullptr, "RATE", ValueKind::kText, nullptr, kForTool | kForWatch, nullptr,
     &ToolOptions::fps,
     "with --trigger: frames a second (25, 29.97, 30000:1001), for image\n"
     "files and streams without an F tag, and over a stream's own"},
    {"--motion", nullptr, nullptr, ValueKind::kNone, nullptr, kForTool, &ToolOptions::motion,
     nullptr, "with 'evaluate': score the motion measure and the capture trigger too"},
    {"--motion", nullptr, nullptr, ValueKind::kNone, nullptr, kForEvaluate, &ToolOptions::motion,
     nullptr,
     "score the motion measure on the pairs and the capture trigger on the\n"
     "sequences (on by itself with a sequence column); the motion\n"
     "measure's and the locator's options go with it"},
    {"--area", nullptr, "L,T,R,B", ValueKind::kText, nullptr,
     kForTool | kForMotion | kForWatch | kForEvaluate, nullptr, &ToolOptions::area,
     "the motion measure: examine columns L to R - 1 and rows T to B - 1\n"
     "only (at least " BIZCARD_TOOL_FIGURE(BIZCARD_LOCATE_MIN_SIDE) " x " BIZCARD_TOOL_FIGURE(
         BIZCARD_LOCATE_MIN_SIDE) " pixels, inside the frame; the whole frame\n"
                                  "unless given)"},
    {"--noise-factor", nullptr, "FACTOR", ValueKind::kFigure, nullptr,
     kForTool | kForMotion | kForWatch | kForEvaluate, nullptr, &ToolOptions::noiseFactor,
     "the motion measure: a place moved when its difference is more than\n"
     "this many times what the noise explains (above 0; " BIZCARD_TOOL_FIGURE(
         BIZCARD_MOTION_NOISE_FACTOR) ")"},
    {"--min-region", nullptr, "SHARE", ValueKind::kFigure, nullptr,
     kForTool | kForMotion | kForWatch | kForEvaluate, nullptr, &ToolOptions::minRegion,
     "the motion measure: a moved region smaller than this share of the\n"
     "area is noise (0 to 1; " BIZCARD_TOOL_FIGURE(BIZCARD_MOTION_MIN_REGION_SHARE) ")"},
    {"--drift", nullptr, "LEVELS", ValueKind::kFigure, nullptr,
     kForTool | kForMotion | kForWatch | kForEvaluate, nullptr, &ToolOptions::drift,
     "the motion measure: steady allows a brightness shift of this many\n"
     "grey levels (0 to 255; " BIZCARD_TOOL_FIGURE(BIZCARD_MOTION_DRIFT_TOLERANCE) ")"},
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

// The one name through which the tables above can be reached from outside, as they sit in an
// unnamed namespace. Being const at namespace scope, it would be private to this source too unless
// a declaration marked extern comes first, so the include of option_table.h has to stay above it.
// The order of the initialisers matters: commands, options, the text about the tool, the footer.
// The last two are both plain text, so a swap is easy to overlook. The arrays and strings have
// static storage and last as long as the program, so nobody has to free them.
const HelpTables kToolTables{kCommands, kOptions, kToolAbout, kToolFooter};

}  // namespace bizcard_tool
