// option_table.cpp -- everything the user can type: the commands, the options, their help
//
// The parser (main.cpp) reads these tables, and --help, the man page and the bash completion
// are printed from them (help_pages.cpp).
#include "show/option_table.h"

#include "bizcard_analysis.h"

// The help spells the limits as the library's header names them.
#define BIZCARD_TOOL_SPELL(figure) #figure
#define BIZCARD_TOOL_FIGURE(figure) BIZCARD_TOOL_SPELL(figure)

namespace bizcard_tool {
namespace {

const char kToolAbout[] =
    "Asks the bizcard library its three questions about greyscale camera frames.";

const char kToolFooter[] =
    "Images: PNG, JPEG, PGM/PPM (P5, P6), BMP (8-, 24-, 32-bit); colour becomes grey\n"
    "(Rec. 601 luma). A broken or truncated file is an error, never an answer.\n"
    "Frames need at least " BIZCARD_TOOL_FIGURE(BIZCARD_BAND_ROWS) " rows.\n"
    "Exit status: 0 yes (for every file), 1 no, 2 trouble (the other files are still answered).\n"
    "Run 'bizcard COMMAND --help' for a command's details.";

const CommandSpec kCommands[] = {
    {"in", kForIn, "FILE...", "is a business card lying in each image?",
     "For each image: is a business card lying in it? Prints 'FILE: 1 (card present)' or\n"
     "'FILE: 0 (no card)'. A card is present when edge shapes of moderate size, proportion and\n"
     "fill cover at least " BIZCARD_TOOL_FIGURE(
         BIZCARD_PRESENCE_PERCENT) " % of the examined part of the scan band.\n"
                                   "\n"
                                   "FILE is an image file, a directory (its image files in name "
                                   "order; other entries are\n"
                                   "named on standard error and skipped) or '-' for one image from "
                                   "standard input.",
     "Exit status: 0 when every file holds a card, 1 when one does not, 2 on any error."},
    {"change", kForChange, "CURRENT PREVIOUS", "has the picture changed from PREVIOUS to CURRENT?",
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
     "chroma layout. A SOURCE that cannot be opened is an error before any frame. For example:\n"
     "  ffmpeg -i clip.mp4 -f yuv4mpegpipe -pix_fmt gray - | bizcard watch -\n"
     "  bizcard watch --follow --idle 5 recording.y4m",
     "A progress bar goes to standard error when it is a terminal and the length is known.\n"
     "Exit status: 0 when some frame holds a card, 1 when none does, 2 on any error."},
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
     "Every further line is one frame or one pair; '-' or an empty cell asks nothing:\n"
     "  image           previous   card   change   still\n"
     "  desk.png        -          no     -        -\n"
     "  card_moved.png  card.png   -      yes      no",
     "A 'cannot judge' where an answer was expected counts as a disagreement.\n"
     "Exit status: 0 when every answer agrees, 1 when some disagree, 2 on trouble (a labels\n"
     "file or a frame that cannot be read; the other lines are still judged)."},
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
     &ToolOptions::overlayPath, "with 'in' and one image: draw the band and the component boxes"},
    {"--overlay", nullptr, "OUT", ValueKind::kFile, nullptr, kForIn, &ToolOptions::overlay,
     &ToolOptions::overlayPath,
     "(one image only) the frame with the scan band (blue), the labelling\n"
     "margin (yellow) and the component boxes, accepted (green) or in the\n"
     "colour of the condition that rejected them, a legend and the\n"
     "deciding figure; PNG, JPEG or BMP as OUT's extension says (.png,\n"
     ".jpg, .jpeg, .bmp), or PNG on standard output for '-' (the answer\n"
     "then goes to standard error)"},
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
    {"--help", "-h", nullptr, ValueKind::kNone, nullptr, kForTool | kForAnalyses | kForEvaluate,
     nullptr, nullptr, "help for the tool or a command"},
    {"--version", nullptr, nullptr, ValueKind::kNone, nullptr, kForTool, nullptr, nullptr,
     "print the version"},
};

}  // namespace

const HelpTables kToolTables{kCommands, kOptions, kToolAbout, kToolFooter};

}  // namespace bizcard_tool
