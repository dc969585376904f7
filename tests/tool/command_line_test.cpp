// command_line_test.cpp -- `--help`, the man page and the bash completion tell the same
// story: the same commands, the same options for each, the same words for each option, and
// a completion that really completes in bash
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_checks.h"
#include "tool_runner.h"

#if !defined(BIZCARD_MAN_PAGE_PATH) || !defined(BIZCARD_COMPLETION_PATH)
#error "BIZCARD_MAN_PAGE_PATH and BIZCARD_COMPLETION_PATH must name the pages the build made"
#endif

namespace bizcard_test {
namespace {

namespace fs = std::filesystem;

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// An option as a page describes it: the label ("-h, --help", "--dumps DIR") and its text,
// reflowed to one line.
using Options = std::map<std::string, std::string>;

void AddWords(std::string* text, const std::string& words) {
  if (!text->empty() && !words.empty()) {
    *text += ' ';
  }
  *text += words;
}

// The options block of a help text: lines "  -..." start an option, deeper-indented lines
// go on with its text. A label too long for the column has its text start on the next line.
Options HelpOptions(const std::string& help) {
  Options options;
  std::string label;
  for (const std::string& line : Lines(help)) {
    if (StartsWith(line, "  -")) {
      const size_t gap = line.find("  ", 2);
      label = line.substr(2, gap == std::string::npos ? gap : gap - 2);
      options[label] =
          gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap));
    } else if (!label.empty() && StartsWith(line, "    ")) {
      AddWords(&options[label], line.substr(line.find_first_not_of(' ')));
    } else {
      label.clear();
    }
  }
  return options;
}

// roff text back to plain text: the escapes the man page uses, fonts dropped.
std::string Unroff(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      out += line[i];
      continue;
    }
    const char code = line[++i];
    if (code == '-') {
      out += '-';
    } else if (code == 'e') {
      out += '\\';
    } else if (code == 'f' && i + 1 < line.size()) {
      ++i;  // \fB, \fI, \fR
    }       // \& is nothing
  }
  return out;
}

// The man page's sections: ".SS" subsections by their title, ".SH OPTIONS" as "OPTIONS";
// in each, the option after every ".TP" and the line of text after it.
std::map<std::string, Options> ManOptions(const std::string& page) {
  std::map<std::string, Options> sections;
  std::string section;
  const std::vector<std::string> lines = Lines(page);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWith(line, ".SS ")) {
      section = Unroff(line.substr(4));
      if (section.size() >= 2 && section.front() == '"' && section.back() == '"') {
        section = section.substr(1, section.size() - 2);
      }
    } else if (StartsWith(line, ".SH ")) {
      section = line.substr(4);
    } else if (line == ".TP" && i + 2 < lines.size()) {
      sections[section][Unroff(lines[i + 1])] = Unroff(lines[i + 2]);
      i += 2;
    }
  }
  return sections;
}

// The option names of a page's labels: "-h, --help" gives -h and --help.
std::set<std::string> Names(const Options& options) {
  std::set<std::string> names;
  for (const auto& [label, text] : options) {
    size_t at = 0;
    while ((at = label.find('-', at)) != std::string::npos) {
      const size_t end = label.find_first_of(", ", at);
      names.insert(label.substr(at, end - at));
      if (end == std::string::npos) {
        break;
      }
      at = end;
    }
  }
  return names;
}

// What the completion offers for the words typed so far (the last one being completed),
// run in bash in the current directory.
std::set<std::string> Complete(const std::vector<std::string>& words) {
  std::string script = "source '" BIZCARD_COMPLETION_PATH "'\nCOMP_WORDS=(";
  for (const std::string& word : words) {
    script += " '" + word + "'";
  }
  script += " )\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
            "\n_bizcard\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  std::ofstream(".complete.sh") << script;  // hidden: no file name to complete
  std::set<std::string> offered;
  FILE* pipe = popen("bash --norc --noprofile .complete.sh 2>&1", "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run bash";
    return offered;
  }
  std::string out;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  EXPECT_EQ(pclose(pipe), 0) << out;
  for (const std::string& line : Lines(out)) {
    if (!line.empty()) {
      offered.insert(line);
    }
  }
  return offered;
}

// The commands the tool's help lists, in its order.
std::vector<std::string> Commands() {
  std::vector<std::string> commands;
  bool inList = false;
  for (const std::string& line : Lines(RunTool({"--help"}).out)) {
    if (line == "commands:") {
      inList = true;
    } else if (line.empty()) {
      inList = false;
    } else if (inList) {
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return commands;
}

class CommandLineTest : public InTempDir {};

TEST_F(CommandLineTest, HelpManPageAndCompletionListTheSameOptionsInTheSameWords) {
  const ToolRun man = RunTool({"--print-man"});
  ASSERT_EQ(man.status, 0) << man.err;
  const std::map<std::string, Options> manOptions = ManOptions(man.out);
  const ToolRun toolHelp = RunTool({"--help"});

  // The tool's help and the man page's OPTIONS, option by option and word by word.
  const Options toolOptions = HelpOptions(toolHelp.out);
  ASSERT_GE(toolOptions.size(), 8u) << toolHelp.out;
  EXPECT_EQ(manOptions.at("OPTIONS"), toolOptions);
  EXPECT_EQ(Complete({"bizcard", "-"}), Names(toolOptions));

  std::set<std::string> manSections;
  for (const auto& [section, options] : manOptions) {
    manSections.insert(section);
  }
  const std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 4u) << toolHelp.out;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const ToolRun help = RunTool({command, "--help"});
    ASSERT_EQ(help.status, 0);
    const std::string usage = Lines(help.out).at(0).substr(std::string("usage: ").size());
    // Every command has its section, named by its usage line, with the help's options.
    ASSERT_EQ(manSections.count(usage), 1u) << usage;
    const Options options = HelpOptions(help.out);
    EXPECT_EQ(manOptions.at(usage), options);
    EXPECT_NE(man.out.find(".B bizcard " + command + "\n"), std::string::npos);
    // And the completion offers exactly those options after the command.
    EXPECT_EQ(Complete({"bizcard", command, "-"}), Names(options));
  }
  EXPECT_EQ(manSections.size(), commands.size() + 1) << "a section for a command the help "
                                                        "does not list";
  std::set<std::string> words(commands.begin(), commands.end());
  EXPECT_EQ(Complete({"bizcard", "help", ""}), words);
  words.insert("help");
  EXPECT_EQ(Complete({"bizcard", ""}), words);
}

TEST_F(CommandLineTest, TheBuildsPagesAreTheToolsOwnAndRoffReadsThemCleanly) {
  // The build prints both with the tool; a stale page would disagree with --help.
  const ToolRun man = RunTool({"--print-man"});
  const ToolRun completion = RunTool({"--print-completion"});
  EXPECT_EQ(ReadString(BIZCARD_MAN_PAGE_PATH), man.out);
  EXPECT_EQ(ReadString(BIZCARD_COMPLETION_PATH), completion.out);
  EXPECT_EQ(man.out.rfind(".\\\"", 0), 0u);
  EXPECT_NE(man.out.find(".TH BIZCARD 1 \"\" \"bizcard " BIZCARD_EXPECTED_VERSION "\""),
            std::string::npos);
  // Neither is in any help: they are for the build, not for the user.
  EXPECT_EQ(RunTool({"--help"}).out.find("--print"), std::string::npos);

  if (std::system("command -v groff > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no groff here: the man page's roff is not checked";
  }
  // groff warns on stderr about every request or escape it does not understand.
  const std::string command = "groff -man -ww -z '" BIZCARD_MAN_PAGE_PATH "' > groff.out 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadString("groff.out"), "");
}

TEST_F(CommandLineTest, OptionsAreRefusedWithTheWrongCommandOrValue) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"in", "--follow", "a.png"}, "bizcard in: --follow goes with 'watch' only"},
      {{"watch", "--idle", "5", "a.y4m"}, "bizcard watch: --idle goes with --follow"},
      {{"watch", "--follow", "--idle", "0", "a.y4m"},
       "bizcard watch: --idle takes a number of seconds above 0, not '0'"},
      {{"watch", "--follow", "--idle=soon", "a.y4m"},
       "bizcard watch: --idle takes a number of seconds above 0, not 'soon'"},
      {{"still", "--luma", "video", "a.png", "b.png"},
       "bizcard still: --luma takes full, limited or auto, not 'video'"},
      {{"change", "--luma=", "a.png", "b.png"}, "bizcard change: --luma needs a value"},
      {{"watch", "--overlay", "o.png", "a.y4m"},
       "bizcard watch: --overlay goes with 'in', 'locate' and 'motion'"},
  };
  for (const Case& c : cases) {
    ExpectUsageError(c.args, c.err);
  }
}

TEST_F(CommandLineTest, TheCompletionOffersCommandsOptionsValuesAndFiles) {
  fs::create_directory("frames");
  std::ofstream("card.png") << "x";
  std::ofstream("clip.y4m") << "x";
  struct Case {
    std::vector<std::string> words;
    std::set<std::string> offered;
  };
  const Case cases[] = {
      {{"bizcard", "wa"}, {"watch"}},
      {{"bizcard", "in", "--ov"}, {"--overlay"}},
      {{"bizcard", "watch", "--fo"}, {"--follow"}},
      {{"bizcard", "watch", "--luma", ""}, {"full", "limited", "auto"}},
      // bash splits --luma=li at the '='.
      {{"bizcard", "watch", "--luma", "=", "li"}, {"limited"}},
      {{"bizcard", "in", "--dumps", ""}, {"frames"}},
      {{"bizcard", "in", "--overlay", "c"}, {"card.png", "clip.y4m"}},
      {{"bizcard", "watch", "--idle", ""}, {}},
      // Options and their values before the command are passed over to find it.
      {{"bizcard", "--luma", "full", "watch", "c"}, {"card.png", "clip.y4m"}},
      {{"bizcard", "--luma", "=", "full", "--json", "in", "--e"}, {"--explain"}},
      {{"bizcard", "frobnicate", ""}, {}},
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const std::string& word : c.words) {
      typed += word + " ";
    }
    SCOPED_TRACE(typed);
    EXPECT_EQ(Complete(c.words), c.offered);
  }
}

}  // namespace
}  // namespace bizcard_test
