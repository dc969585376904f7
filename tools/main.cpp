// main.cpp -- `bizcard`: the tables of commands and options, parsing, and handing over to a
// subcommand
//
// Everything the user can type is in kCommands and kOptions below: the parser reads them,
// and --help, the man page and the bash completion are printed from them (help_pages.cpp).
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ask/commands.h"
#include "bizcard_analysis.h"
#include "read/decimal_text.h"
#include "read/frame_clock.h"
#include "read/native_files.h"
#include "read/text_escape.h"
#include "show/help_pages.h"
#include "show/locate_report.h"
#include "show/option_table.h"
#include "show/output.h"
#include "show/overlay.h"

namespace {

using bizcard_tool::CommandSpec;
using bizcard_tool::Comparison;
using bizcard_tool::kExitTrouble;
using bizcard_tool::kExitYes;
using bizcard_tool::OptionSpec;
using bizcard_tool::ToolOptions;
using bizcard_tool::ValueKind;

// Longer than anyone waits for a frame, short enough that the clock arithmetic stays exact.
constexpr double kMaxIdleSeconds = 1e6;

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& command : bizcard_tool::kToolTables.commands) {
    if (name == command.name) {
      return &command;
    }
  }
  return nullptr;
}

// The first row of an option: "--name", "--name=VALUE" or its alias. `inline` is set when
// the value came after '='.
const OptionSpec* FindOption(const std::string& arg, std::string* value, bool* inlineValue) {
  *inlineValue = false;
  for (const OptionSpec& row : bizcard_tool::kToolTables.options) {
    if (arg == row.name || (row.alias != nullptr && arg == row.alias)) {
      return &row;
    }
    const std::string prefix = std::string(row.name) + "=";
    if (row.value != nullptr && arg.compare(0, prefix.size(), prefix) == 0) {
      *value = arg.substr(prefix.size());
      *inlineValue = true;
      return &row;
    }
  }
  return nullptr;
}

int UsageError(const std::string& command, const std::string& message) {
  const std::string subject =
      bizcard_tool::EscapedText(command.empty() ? "bizcard" : "bizcard " + command);
  std::fprintf(stderr, "%s: %s (see '%s --help')\n", subject.c_str(),
               bizcard_tool::EscapedText(message).c_str(), subject.c_str());
  return kExitTrouble;
}

// "'in' only", "'in', 'change', 'still' and 'watch'".
std::string CommandList(unsigned commands) {
  std::vector<std::string> names;
  for (const CommandSpec& command : bizcard_tool::kToolTables.commands) {
    if ((commands & command.bit) != 0) {
      std::string quoted = "'";
      quoted += command.name;
      quoted += '\'';
      names.push_back(quoted);
    }
  }
  if (names.size() == 1) {
    return names[0] + " only";
  }
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return list;
}

// Checks the values the table cannot: a choice among its words, a number of seconds.
bool CheckValue(const OptionSpec& row, const std::string& value, std::string* problem) {
  if (row.kind == ValueKind::kChoice) {
    const std::string words = std::string(" ") + row.choices + " ";
    if (value.find(' ') == std::string::npos &&
        words.find(" " + value + " ") != std::string::npos) {
      return true;
    }
    std::string allowed = row.choices;
    const size_t last = allowed.rfind(' ');
    for (size_t at = allowed.find(' '); at != std::string::npos && at < last;
         at = allowed.find(' ', at + 2)) {
      allowed.replace(at, 1, ", ");
    }
    if (last != std::string::npos) {
      allowed.replace(allowed.rfind(' '), 1, " or ");
    }
    *problem = std::string(row.name) + " takes " + allowed + ", not '" + value + "'";
    return false;
  }
  double figure = 0;
  if (row.kind == ValueKind::kFigure && !bizcard_tool::ParseDecimal(value, &figure)) {
    *problem = std::string(row.name) + " takes a plain decimal number, not '" + value + "'";
    return false;
  }
  if (row.kind == ValueKind::kNumber) {
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0' || errno != 0 || !std::isfinite(seconds) ||
        seconds <= 0 || seconds > kMaxIdleSeconds) {
      *problem = std::string(row.name) + " takes a number of seconds above 0, not '" + value + "'";
      return false;
    }
  }
  return true;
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

// A limit of the locator or the motion measure given as text: within its range, or the tool
// says which it was and what it takes (the library would refuse it without saying).
template <typename Limits>
struct LimitRule {
  const char* name;
  std::string ToolOptions::*text;
  double Limits::*value;
  double low;
  bool lowTaken;  // whether `low` itself is allowed
  double high;    // at most this; 0 for no upper bound
  const char* range;
};

// The locator's limits: each given one within its range, and the lower of a pair not above
// the upper.
constexpr LimitRule<bizcard_tool::LocateLimits> kLimitRules[] = {
    {"--min-area", &ToolOptions::minArea, &bizcard_tool::LocateLimits::minAreaShare, 0, false, 1,
     "a share of the frame above 0 and at most 1"},
    {"--max-area", &ToolOptions::maxArea, &bizcard_tool::LocateLimits::maxAreaShare, 0, false, 1,
     "a share of the frame above 0 and at most 1"},
    {"--min-proportion", &ToolOptions::minProportion, &bizcard_tool::LocateLimits::minProportion, 1,
     true, 0, "a ratio of 1 or more"},
    {"--max-proportion", &ToolOptions::maxProportion, &bizcard_tool::LocateLimits::maxProportion, 1,
     true, 0, "a ratio of 1 or more"},
    {"--min-score", &ToolOptions::minScore, &bizcard_tool::LocateLimits::minScore, 0, true, 1,
     "a score from 0 to 1"},
};

// Sets the limits given into *limits; *given names the first one given, if any was.
template <typename Limits, size_t kCount>
bool ReadLimits(const LimitRule<Limits> (&rules)[kCount], const ToolOptions& options,
                Limits* limits, const char** given, std::string* problem) {
  for (const LimitRule<Limits>& rule : rules) {
    const std::string& text = options.*(rule.text);
    if (text.empty()) {
      continue;
    }
    *given = *given == nullptr ? rule.name : *given;
    double value = 0;
    bizcard_tool::ParseDecimal(text, &value);  // CheckValue let only decimals through
    const bool aboveLow = rule.lowTaken ? value >= rule.low : value > rule.low;
    if (!aboveLow || (rule.high > 0 && value > rule.high)) {
      *problem = std::string(rule.name) + " takes " + rule.range + ", not '" + text + "'";
      return false;
    }
    limits->*(rule.value) = value;
  }
  return true;
}

bool SetLocateLimits(ToolOptions* options, std::string* problem) {
  const char* given = nullptr;
  if (!ReadLimits(kLimitRules, *options, &options->limits, &given, problem)) {
    return false;
  }
  // The trigger runs the locator too, and so does evaluate's part for it.
  if (given != nullptr && options->command == "watch" && !options->locate && !options->trigger) {
    *problem = std::string(given) + " goes with --locate or --trigger";
    return false;
  }
  if (given != nullptr && options->command == "evaluate" && !options->locate && !options->motion) {
    *problem = std::string(given) + " goes with --locate or --motion";
    return false;
  }
  const bizcard_tool::LocateLimits& l = options->limits;
  if (l.minAreaShare > l.maxAreaShare) {
    *problem = "--min-area " + bizcard_tool::ShortDecimal(l.minAreaShare) +
               " is above --max-area " + bizcard_tool::ShortDecimal(l.maxAreaShare);
    return false;
  }
  if (l.minProportion > l.maxProportion) {
    *problem = "--min-proportion " + bizcard_tool::ShortDecimal(l.minProportion) +
               " is above --max-proportion " + bizcard_tool::ShortDecimal(l.maxProportion);
    return false;
  }
  return true;
}

// The motion measure's options: each given one within its range.
constexpr LimitRule<bizcard_tool::MotionLimits> kMotionRules[] = {
    {"--noise-factor", &ToolOptions::noiseFactor, &bizcard_tool::MotionLimits::noiseFactor, 0,
     false, 0, "a factor above 0"},
    {"--min-region", &ToolOptions::minRegion, &bizcard_tool::MotionLimits::minRegionShare, 0, true,
     1, "a share of the area from 0 to 1"},
    {"--drift", &ToolOptions::drift, &bizcard_tool::MotionLimits::driftTolerance, 0, true, 255,
     "grey levels from 0 to 255"},
};

// Pixel coordinates of --area: whole numbers of at most this many digits (the widest frame
// the measure takes has six).
constexpr size_t kMaxAreaDigits = 7;

bool ParseArea(const std::string& text, bizcard_rect* area) {
  int64_t values[4] = {0, 0, 0, 0};
  size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    const size_t end = std::min(text.find(',', at), text.size());
    if (!bizcard_tool::ParseWholeNumber(text.substr(at, end - at), kMaxAreaDigits, &values[k])) {
      return false;
    }
    if ((k < 3) != (end < text.size())) {
      return false;  // three commas, no more and no fewer
    }
    at = end + 1;
  }
  *area = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
           static_cast<int>(values[3])};
  return true;
}

bool SetMotionLimits(ToolOptions* options, std::string* problem) {
  const char* given = nullptr;
  if (!ReadLimits(kMotionRules, *options, &options->motionLimits, &given, problem)) {
    return false;
  }
  if (!options->area.empty()) {
    given = given == nullptr ? "--area" : given;
    bizcard_rect& a = options->motionLimits.area;
    if (!ParseArea(options->area, &a)) {
      *problem = "--area takes four whole pixel numbers L,T,R,B, not '" + options->area + "'";
      return false;
    }
    if (a.right - a.left < BIZCARD_LOCATE_MIN_SIDE || a.bottom - a.top < BIZCARD_LOCATE_MIN_SIDE) {
      *problem = "--area " + options->area + " holds less than " +
                 std::to_string(BIZCARD_LOCATE_MIN_SIDE) + " x " +
                 std::to_string(BIZCARD_LOCATE_MIN_SIDE) + " pixels (R - L and B - T)";
      return false;
    }
  }
  if (given != nullptr && options->command == "watch" && !options->trigger) {
    *problem = std::string(given) + " goes with --trigger";
    return false;
  }
  if (given != nullptr && options->command == "evaluate" && !options->motion) {
    *problem = std::string(given) + " goes with --motion";
    return false;
  }
  if (options->fps.empty()) {
    return true;
  }
  if (!options->trigger) {
    *problem = "--fps goes with --trigger";
    return false;
  }
  if (!bizcard_tool::ParseFrameRate(options->fps, &options->fpsRate)) {
    *problem = "--fps takes frames a second as a plain decimal number or NUM:DEN, not '" +
               options->fps + "'";
    return false;
  }
  const std::string rateProblem = bizcard_tool::RateProblem(options->fpsRate);
  if (!rateProblem.empty()) {
    *problem = "--fps " + options->fps + ": " + rateProblem;
    return false;
  }
  return true;
}

int RunCommand(const ToolOptions& options) {
  if (options.report && options.reportPath == "-") {
    return UsageError(options.command, "--report needs a file: standard output has the answers");
  }
  if (options.command == "evaluate") {
    if (options.operands.size() != 1) {
      return UsageError("evaluate", "needs one LABELS file");
    }
    return bizcard_tool::RunEvaluate(options);
  }
  if (std::count(options.operands.begin(), options.operands.end(), "-") > 1) {
    const bool pair =
        options.command == "change" || options.command == "still" || options.command == "motion";
    return UsageError(options.command,
                      pair ? "'-' (standard input) given for both CURRENT and PREVIOUS"
                           : "'-' (standard input) given more than once");
  }
  if (options.command == "in" || options.command == "locate") {
    if (options.operands.empty()) {
      return UsageError(options.command, "no FILE given");
    }
    if (options.overlay && options.operands.size() != 1) {
      return UsageError(options.command, "--overlay takes exactly one FILE");
    }
    return options.command == "in" ? bizcard_tool::RunIn(options)
                                   : bizcard_tool::RunLocate(options);
  }
  if (options.command == "motion") {
    if (options.operands.size() != 2) {
      return UsageError(options.command, "needs CURRENT and PREVIOUS");
    }
    return bizcard_tool::RunMotion(options);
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

// Prints one of the pages made from the tables: what the build installs.
int PrintPage(const std::string& page) {
  std::fputs(page.c_str(), stdout);
  return bizcard_tool::FinishOutput(kExitYes);
}

int RunCommandLine(const std::vector<std::string>& args) {
  ToolOptions options;
  bool help = false;
  bool onlyOperands = false;
  std::vector<const OptionSpec*> given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
      if (options.command.empty()) {
        if (arg == "help") {
          help = true;
          continue;
        }
        if (FindCommand(arg) == nullptr) {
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
    // Not in the tables, so in no help: what the build makes the installed pages with.
    if (arg == "--print-man") {
      return PrintPage(bizcard_tool::ManPage(bizcard_tool::kToolTables, bizcard_version()));
    }
    if (arg == "--print-completion") {
      return PrintPage(bizcard_tool::BashCompletion(bizcard_tool::kToolTables));
    }
    std::string value;
    bool inlineValue = false;
    const OptionSpec* row = FindOption(arg, &value, &inlineValue);
    if (row == nullptr) {
      return UsageError(options.command, "unknown option '" + arg + "'");
    }
    if (std::strcmp(row->name, "--help") == 0) {
      help = true;
      continue;
    }
    if (std::strcmp(row->name, "--version") == 0) {
      std::printf("bizcard %s\n", bizcard_version());
      return bizcard_tool::FinishOutput(kExitYes);
    }
    if (row->value != nullptr) {
      if (!inlineValue && i + 1 < args.size()) {
        value = args[++i];
      }
      std::string problem;
      if (value.empty()) {
        return UsageError(options.command, std::string(row->name) + " needs a value");
      }
      if (!CheckValue(*row, value, &problem)) {
        return UsageError(options.command, problem);
      }
      options.*(row->text) = value;
    }
    if (row->flag != nullptr) {
      options.*(row->flag) = true;
    }
    given.push_back(row);
  }

  if (help) {
    // "bizcard help in" and "bizcard in --help" both land here.
    if (options.command.empty() && !options.operands.empty()) {
      options.command = options.operands.front();
    }
    std::fputs(
        bizcard_tool::HelpText(bizcard_tool::kToolTables, FindCommand(options.command)).c_str(),
        stdout);
    return bizcard_tool::FinishOutput(kExitYes);
  }
  if (options.command.empty()) {
    std::fputs(bizcard_tool::HelpText(bizcard_tool::kToolTables, nullptr).c_str(), stderr);
    return kExitTrouble;
  }
  const unsigned bit = FindCommand(options.command)->bit;
  for (const OptionSpec* row : given) {
    const unsigned takers = bizcard_tool::CommandsTaking(bizcard_tool::kToolTables, row->name);
    if ((takers & bit) == 0) {
      return UsageError(options.command,
                        std::string(row->name) + " goes with " + CommandList(takers));
    }
  }
  bizcard_tool::OverlayFormat format{};
  if (options.overlay && !bizcard_tool::OverlayFormatFor(options.overlayPath, &format)) {
    std::string message = "--overlay writes .png, .jpg, .jpeg or .bmp files or '-', not '";
    message += options.overlayPath;  // escaped with the message
    message += "'";
    return UsageError(options.command, message);
  }
  if (options.overlay && options.overlayPath == "-" && bizcard_tool::IsTerminal(stdout)) {
    return UsageError(options.command,
                      "--overlay - writes a picture: standard output is a terminal");
  }
  if (!options.idle.empty() && !options.follow) {
    return UsageError(options.command, "--idle goes with --follow");
  }
  if (!options.idle.empty()) {
    options.idleSeconds = std::strtod(options.idle.c_str(), nullptr);
  }
  std::string problem;
  if (!SetLocateLimits(&options, &problem) || !SetMotionLimits(&options, &problem)) {
    return UsageError(options.command, problem);
  }
  try {
    return bizcard_tool::FinishOutput(RunCommand(options));
  } catch (const std::bad_alloc&) {
    // Reading has its own out-of-memory path; this is for what the analyses' callers hold.
    std::fputs("bizcard: out of memory\n", stderr);
    return kExitTrouble;
  }
}

}  // namespace

// Windows hands over the command line in UTF-16 only through wmain; the tool takes it as
// UTF-8, which is how the POSIX systems give it.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  ReserveStandardStreams();
  return RunCommandLine(bizcard_tool::Utf8Arguments(argc, argv));
}
