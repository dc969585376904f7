// main.cpp -- `bizcard`: argument parsing, help, and handing over to a subcommand
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "bizcard_analysis.h"
#include "commands.h"

// The help spells the limits as the library's header names them.
#define BIZCARD_TOOL_SPELL(figure) #figure
#define BIZCARD_TOOL_FIGURE(figure) BIZCARD_TOOL_SPELL(figure)

namespace {

using bizcard_tool::Comparison;
using bizcard_tool::kExitTrouble;
using bizcard_tool::kExitYes;
using bizcard_tool::ToolOptions;

const char kToolHelp[] =
    "usage: bizcard COMMAND [OPTIONS] ARGS...\n"
    "\n"
    "Asks the bizcard library its three questions about greyscale camera frames.\n"
    "\n"
    "commands:\n"
    "  in FILE...               is a business card lying in each image?\n"
    "  change CURRENT PREVIOUS  has the picture changed from PREVIOUS to CURRENT?\n"
    "  still CURRENT PREVIOUS   does the picture stand still?\n"
    "  watch SOURCE...          all three answers for every frame of a sequence\n"
    "\n"
    "options (after the command):\n"
    "  --explain         show the figures behind each answer\n"
    "  --json            print one JSON object per answer line instead\n"
    "  --overlay OUT.png with 'in' and one FILE: draw the band and component boxes\n"
    "  --dumps DIR       write the diagnostic bitmaps into DIR (created when missing);\n"
    "                    without it no bitmap is written\n"
    "  -h, --help        help for the tool or a command\n"
    "  --version         print the version\n"
    "\n"
    "Images: PNG, JPEG, PGM/PPM (P5, P6), BMP (8-, 24-, 32-bit); colour becomes grey\n"
    "(Rec. 601 luma). A broken or truncated file is an error, never an answer.\n"
    "Frames need at least " BIZCARD_TOOL_FIGURE(BIZCARD_BAND_ROWS) " rows.\n"
    "Exit status: 0 yes (for every file), 1 no, 2 trouble (the other files are still answered).\n"
    "Run 'bizcard COMMAND --help' for a command's details.\n";

const char kInHelp[] =
    "usage: bizcard in [--explain|--json] [--overlay OUT.png] [--dumps DIR] FILE...\n"
    "\n"
    "For each image: is a business card lying in it? Prints 'FILE: 1 (card present)' or\n"
    "'FILE: 0 (no card)'. A card is present when edge shapes of moderate size, proportion and\n"
    "fill cover at least " BIZCARD_TOOL_FIGURE(BIZCARD_PRESENCE_PERCENT)
    " % of the examined part of the scan band.\n"
    "\n"
    "  --explain         how the analysis ended, the contrast figures, the edge threshold,\n"
    "                    components found and accepted, and their coverage against "
    BIZCARD_TOOL_FIGURE(BIZCARD_PRESENCE_PERCENT) " %\n"
    "  --json            one object per file: answer, outcome and all figures, boxes included\n"
    "  --overlay OUT.png (one FILE only) the frame with the scan band (blue), the labelling\n"
    "                    margin (yellow), rejected (red) and accepted (green) component boxes\n"
    "  --dumps DIR       the five trivo_*.bmp bitmaps into DIR; with several files, into\n"
    "                    DIR/000000/, DIR/000001/, ... one folder per file, in order\n"
    "\n"
    "Exit status: 0 when every file holds a card, 1 when one does not, 2 on any error.\n";

const char kChangeHelp[] =
    "usage: bizcard change [--explain|--json] [--dumps DIR] CURRENT PREVIOUS\n"
    "\n"
    "Has the picture changed from PREVIOUS to CURRENT? Answers 1 when at least "
    BIZCARD_TOOL_FIGURE(BIZCARD_CHANGE_PERCENT) " % of the\n"
    "compared places differ in the strength of their horizontal edges. Both images must\n"
    "have the same size.\n"
    "\n"
    "  --explain    the comparison window and the changed places against those compared\n"
    "  --json       one object: answer, outcome and figures\n"
    "  --dumps DIR  the six bitmaps of the comparison into DIR\n"
    "\n"
    "Exit status: 0 changed, 1 not changed, 2 on any error.\n";

const char kStillHelp[] =
    "usage: bizcard still [--explain|--json] [--dumps DIR] CURRENT PREVIOUS\n"
    "\n"
    "Does the picture stand still from PREVIOUS to CURRENT? Looks at the right half of the\n"
    "scan band only and answers 1 when at most " BIZCARD_TOOL_FIGURE(BIZCARD_STILL_PERCENT)
    " % of the compared places differ. Both\n"
    "images must have the same size.\n"
    "\n"
    "  --explain    the comparison window and the changed places against those compared\n"
    "  --json       one object: answer, outcome and figures\n"
    "  --dumps DIR  the six bitmaps of the comparison into DIR\n"
    "\n"
    "Exit status: 0 still, 1 not still, 2 on any error.\n";

const char kWatchHelp[] =
    "usage: bizcard watch [--explain|--json] [--dumps DIR] SOURCE...\n"
    "\n"
    "Runs the host's loop over a sequence of frames: for every frame whether a card is\n"
    "present, and whether the picture changed and stands still against the frame before.\n"
    "One line a frame ('-' where there is no frame before), then a summary of the runs.\n"
    "\n"
    "SOURCE is any mix of image files, directories (their image files in name order) and\n"
    "YUV4MPEG2 streams, a file or '-' for standard input; the Y plane is used, whatever the\n"
    "chroma layout. For example:\n"
    "  ffmpeg -i clip.mp4 -f yuv4mpegpipe -pix_fmt gray - | bizcard watch -\n"
    "\n"
    "  --explain    the figures behind all three answers of every frame\n"
    "  --json       one object a frame, then one {\"summary\": ...} object\n"
    "  --dumps DIR  the bitmaps of every frame into DIR/000000/, DIR/000001/, ...\n"
    "\n"
    "A progress bar goes to standard error when it is a terminal and the length is known.\n"
    "Exit status: 0 when some frame holds a card, 1 when none does, 2 on any error.\n";

const char* HelpFor(const std::string& command) {
  if (command == "in") {
    return kInHelp;
  }
  if (command == "change") {
    return kChangeHelp;
  }
  if (command == "still") {
    return kStillHelp;
  }
  if (command == "watch") {
    return kWatchHelp;
  }
  return kToolHelp;
}

int UsageError(const std::string& command, const std::string& message) {
  const std::string subject = command.empty() ? "bizcard" : "bizcard " + command;
  std::fprintf(stderr, "%s: %s (see '%s --help')\n", subject.c_str(), message.c_str(),
               subject.c_str());
  return kExitTrouble;
}

bool KnownCommand(const std::string& name) {
  return name == "in" || name == "change" || name == "still" || name == "watch";
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
bool TakeValue(int argc, char** argv, int* i, const char* name, std::string* value, bool* matched) {
  const std::string arg = argv[*i];
  const std::string prefix = std::string(name) + "=";
  *matched = false;
  if (arg == name) {
    *matched = true;
    if (*i + 1 >= argc) {
      return false;
    }
    *value = argv[++*i];
    return true;
  }
  if (arg.compare(0, prefix.size(), prefix) == 0) {
    *matched = true;
    *value = arg.substr(prefix.size());
    return true;
  }
  return false;
}

// A closed standard stream would hand its number to the next file opened, and the answers
// would go into a bitmap. Each one closed gets /dev/null instead, open the wrong way round
// for standard output so that every write to it fails and is reported.
void ReserveStandardStreams() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);  // the lowest free number: fd itself
    }
  }
#endif
}

int RunCommand(const ToolOptions& options) {
  if (options.command == "in") {
    if (options.operands.empty()) {
      return UsageError("in", "no FILE given");
    }
    if (options.overlay && options.operands.size() != 1) {
      return UsageError("in", "--overlay takes exactly one FILE");
    }
    return bizcard_tool::RunIn(options);
  }
  if (options.command == "change" || options.command == "still") {
    if (options.operands.size() != 2) {
      return UsageError(options.command, "needs CURRENT and PREVIOUS");
    }
    return bizcard_tool::RunComparison(
        options, options.command == "change" ? Comparison::kChange : Comparison::kStill);
  }
  if (options.operands.empty()) {
    return UsageError("watch", "no SOURCE given");
  }
  return bizcard_tool::RunWatch(options);
}

}  // namespace

int main(int argc, char** argv) {
  ReserveStandardStreams();
  ToolOptions options;
  bool help = false;
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
      if (options.command.empty()) {
        if (arg == "help") {
          help = true;
          continue;
        }
        if (!KnownCommand(arg)) {
          return UsageError("", "unknown command '" + arg + "'");
        }
        options.command = arg;
      } else {
        options.operands.push_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      std::printf("bizcard %s\n", bizcard_version());
      return bizcard_tool::FinishOutput(kExitYes);
    }
    if (arg == "--explain") {
      options.explain = true;
      continue;
    }
    if (arg == "--json") {
      options.json = true;
      continue;
    }
    bool matched = false;
    std::string value;
    for (const char* name : {"--overlay", "--dumps"}) {
      const bool ok = TakeValue(argc, argv, &i, name, &value, &matched);
      if (!matched) {
        continue;
      }
      if (!ok || value.empty()) {
        return UsageError(options.command, std::string(name) + " needs a value");
      }
      if (std::strcmp(name, "--overlay") == 0) {
        options.overlay = true;
        options.overlayPath = value;
      } else {
        options.dumps = true;
        options.dumpsDir = value;
      }
      break;
    }
    if (!matched) {
      return UsageError(options.command, "unknown option '" + arg + "'");
    }
  }

  if (help) {
    // "bizcard help in" and "bizcard in --help" both land here.
    if (options.command.empty() && !options.operands.empty()) {
      options.command = options.operands.front();
    }
    std::fputs(HelpFor(options.command), stdout);
    return bizcard_tool::FinishOutput(kExitYes);
  }
  if (options.command.empty()) {
    std::fputs(kToolHelp, stderr);
    return kExitTrouble;
  }
  if (options.overlay && options.command != "in") {
    return UsageError(options.command, "--overlay goes with 'in' only");
  }
  try {
    return bizcard_tool::FinishOutput(RunCommand(options));
  } catch (const std::bad_alloc&) {
    // Reading has its own out-of-memory path; this is for what the analyses' callers hold.
    std::fputs("bizcard: out of memory\n", stderr);
    return kExitTrouble;
  }
}
