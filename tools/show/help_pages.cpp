// help_pages.cpp -- `--help`, the man page and the bash completion, printed from the tables
//
// The help is the reference: the man page has the same words in the same order, reflowed
// by roff, and the completion offers exactly the options that the help of a command lists.
#include <algorithm>
#include <set>
#include <vector>

#include "show/help_pages.h"

namespace bizcard_tool {
namespace {

// The help's option column: labels are padded to this width, and the lines after a help
// text's first one are indented by it and the two spaces before the labels.
constexpr size_t kOptionColumn = 18;
constexpr size_t kCommandColumn = 25;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Adds `word` to a list, after `separator` unless the list is empty. (Appending in place
// also keeps clear of GCC 12's false -Wrestrict alarm on "literal" + std::string.)
void Append(std::string* list, char separator, const std::string& word) {
  if (!list->empty()) {
    *list += separator;
  }
  *list += word;
}

std::string Padded(const std::string& text, size_t width) {
  return text + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

bool Lists(const OptionSpec& row, unsigned bit) {
  return (row.commands & bit) != 0;
}

std::string Label(const OptionSpec& row) {
  std::string label = row.alias != nullptr ? std::string(row.alias) + ", " : "";
  label += row.name;
  if (row.value != nullptr) {
    label += std::string(" ") + row.value;
  }
  return label;
}

std::string OptionLines(const HelpTables& tables, unsigned bit) {
  std::string out;
  for (const OptionSpec& row : tables.options) {
    if (!Lists(row, bit)) {
      continue;
    }
    const std::vector<std::string> lines = SplitLines(row.help);
    const std::string label = Label(row);
    // A label too long for the column stands on a line of its own, its text below it.
    size_t first = 0;
    if (label.size() + 2 > kOptionColumn) {
      out += "  " + label + "\n";
    } else {
      out += "  " + Padded(label, kOptionColumn) + lines[0] + "\n";
      first = 1;
    }
    for (size_t i = first; i < lines.size(); ++i) {
      out += std::string(kOptionColumn + 2, ' ') + lines[i] + "\n";
    }
  }
  return out;
}

std::string UsageLine(const CommandSpec& command) {
  return std::string("bizcard ") + command.name + " [OPTION]... " + command.operands;
}

// ---------------------------------------------------------------------------------------
// roff

// Text for a roff line: backslashes and hyphens escaped (a bare '-' may be set as a
// hyphen, and an option must be copied as typed), and a leading '.' or '\'' kept from
// being read as a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\\') {
      out += "\\e";
    } else if (ch == '-') {
      out += "\\-";
    } else {
      out += ch;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
    out.insert(0, "\\&");
  }
  return out;
}

// The help's text as roff paragraphs: lines are joined for roff to fill, a blank line
// starts a paragraph, and lines indented by two spaces (examples) are kept as they are.
std::string RoffParagraphs(const std::string& text) {
  std::string out;
  std::string paragraph;
  bool example = false;
  const auto flush = [&] {
    if (!paragraph.empty()) {
      out += ".PP\n" + Roff(paragraph) + "\n";
      paragraph.clear();
    }
  };
  for (const std::string& line : SplitLines(text)) {
    const bool indented = line.compare(0, 2, "  ") == 0;
    if (example && !indented) {
      out += ".fi\n.RE\n";
      example = false;
    }
    if (line.empty()) {
      flush();
    } else if (indented) {
      flush();
      if (!example) {
        out += ".RS 4\n.nf\n";
        example = true;
      }
      out += Roff(line.substr(2)) + "\n";
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + line;
    }
  }
  if (example) {
    out += ".fi\n.RE\n";
  }
  flush();
  return out;
}

std::string RoffOptions(const HelpTables& tables, unsigned bit) {
  std::string out;
  for (const OptionSpec& row : tables.options) {
    if (!Lists(row, bit)) {
      continue;
    }
    out += ".TP\n";
    if (row.alias != nullptr) {
      out += "\\fB" + Roff(row.alias) + "\\fR, ";
    }
    out += "\\fB" + Roff(row.name) + "\\fR";
    if (row.value != nullptr) {
      out += " \\fI" + Roff(row.value) + "\\fR";
    }
    std::string help = row.help;
    std::replace(help.begin(), help.end(), '\n', ' ');
    out += '\n';
    out += Roff(help);
    out += '\n';
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// bash

// The names of the options that `bit`'s help lists, separated by spaces.
std::string OptionWords(const HelpTables& tables, unsigned bit) {
  std::string words;
  std::set<std::string> seen;
  for (const OptionSpec& row : tables.options) {
    if (!Lists(row, bit) || !seen.insert(row.name).second) {
      continue;
    }
    for (const char* name : {row.alias, row.name}) {
      if (name != nullptr) {
        Append(&words, ' ', name);
      }
    }
  }
  return words;
}

std::string ValueCases(const HelpTables& tables) {
  std::string out;
  std::set<std::string> seen;
  for (const OptionSpec& row : tables.options) {
    if (row.value == nullptr || !seen.insert(row.name).second) {
      continue;
    }
    out += std::string("    ") + row.name + ")\n      ";
    switch (row.kind) {
      case ValueKind::kFile:
        out += "_bizcard_reply -f";
        break;
      case ValueKind::kDirectory:
        out += "_bizcard_reply -d";
        break;
      case ValueKind::kChoice:
        out +=
            std::string("_bizcard_reply -W '") + (row.choices != nullptr ? row.choices : "") + "'";
        break;
      case ValueKind::kNumber:
      case ValueKind::kFigure:
      case ValueKind::kText:
      case ValueKind::kNone:
        out += "COMPREPLY=()";
        break;
    }
    out += "\n      return\n      ;;\n";
  }
  return out;
}

std::string ValueOptionPattern(const HelpTables& tables) {
  std::string pattern;
  std::set<std::string> seen;
  for (const OptionSpec& row : tables.options) {
    if (row.value != nullptr && seen.insert(row.name).second) {
      Append(&pattern, '|', row.name);
    }
  }
  return pattern;
}

}  // namespace

unsigned CommandsTaking(const HelpTables& tables, const std::string& name) {
  unsigned commands = 0;
  for (const OptionSpec& row : tables.options) {
    if (name == row.name || (row.alias != nullptr && name == row.alias)) {
      commands |= row.commands;
    }
  }
  return commands & ~kForTool;
}

std::string HelpText(const HelpTables& tables, const CommandSpec* command) {
  if (command != nullptr) {
    return "usage: " + UsageLine(*command) + "\n\n" + command->about + "\n\n" +
           OptionLines(tables, command->bit) + "\n" + command->footer + "\n";
  }
  std::string out = "usage: bizcard COMMAND [OPTIONS] ARGS...\n\n" + std::string(tables.toolAbout) +
                    "\n\ncommands:\n";
  for (const CommandSpec& each : tables.commands) {
    out += "  " + Padded(std::string(each.name) + " " + each.operands, kCommandColumn) +
           each.summary + "\n";
  }
  return out + "\noptions (after the command):\n" + OptionLines(tables, kForTool) + "\n" +
         tables.toolFooter + "\n";
}

std::string ManPage(const HelpTables& tables, const char* version) {
  std::string name = tables.toolAbout;
  name = name.substr(0, name.find('.'));
  if (!name.empty()) {
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
  }
  std::string out =
      ".\\\" bizcard.1 -- printed by 'bizcard --print-man' from the tool's option table\n";
  out += ".TH BIZCARD 1 \"\" \"bizcard " + Roff(version) + "\" \"User Commands\"\n.nh\n";
  out += ".SH NAME\nbizcard \\- " + Roff(name) + "\n";
  out += ".SH SYNOPSIS\n.B bizcard\n.I COMMAND\n[\\fIOPTION\\fR]... \\fIARGS\\fR...\n";
  for (const CommandSpec& command : tables.commands) {
    out += ".br\n.B bizcard " + Roff(command.name) + "\n[\\fIOPTION\\fR]... \\fI" +
           Roff(command.operands) + "\\fR\n";
  }
  out += ".SH DESCRIPTION\n" + RoffParagraphs(tables.toolAbout) + RoffParagraphs(tables.toolFooter);
  out += ".SH COMMANDS\n";
  for (const CommandSpec& command : tables.commands) {
    out += ".SS \"" + Roff(UsageLine(command)) + "\"\n" + RoffParagraphs(command.about) +
           RoffOptions(tables, command.bit) + RoffParagraphs(command.footer);
  }
  out +=
      ".SH OPTIONS\nOptions follow the command; an option's value may be given as the next "
      "argument or after \\fB=\\fR.\n" +
      RoffOptions(tables, kForTool);
  out +=
      ".SH \"SEE ALSO\"\nThe README of bizcard, installed as "
      "\\fIshare/doc/bizcard/README.md\\fR.\n";
  return out;
}

std::string BashCompletion(const HelpTables& tables) {
  std::string commands;
  for (const CommandSpec& command : tables.commands) {
    Append(&commands, ' ', command.name);
  }
  std::string out =
      "# bash completion for bizcard: printed by 'bizcard --print-completion' from the tool's\n"
      "# option table, installed as share/bash-completion/completions/bizcard\n"
      "_bizcard_reply() {\n"
      "  [[ $1 == -[fd] ]] && compopt -o filenames 2>/dev/null\n"
      "  mapfile -t COMPREPLY < <(compgen \"$@\" -- \"$cur\")\n"
      "}\n"
      "\n"
      "_bizcard() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev= command= i\n"
      "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  # bash splits --name=VALUE into three words at the '='.\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
      "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
      "  fi\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      ";
  out += ValueOptionPattern(tables);
  out +=
      ")\n"
      "        ((i++))\n"
      "        [[ ${COMP_WORDS[i]} == = ]] && ((i++))\n"
      "        ;;\n"
      "      -* | =) ;;\n"
      "      *)\n"
      "        command=${COMP_WORDS[i]}\n"
      "        break\n"
      "        ;;\n"
      "    esac\n"
      "  done\n"
      "  case $prev in\n";
  out += ValueCases(tables);
  out +=
      "  esac\n"
      "  local options\n"
      "  case $command in\n"
      "    '')\n"
      "      if [[ $cur == -* ]]; then\n"
      "        _bizcard_reply -W '";
  out += OptionWords(tables, kForTool);
  out +=
      "'\n"
      "      else\n"
      "        _bizcard_reply -W '";
  out += commands;
  out +=
      " help'\n"
      "      fi\n"
      "      return\n"
      "      ;;\n"
      "    help)\n"
      "      _bizcard_reply -W '";
  out += commands;
  out +=
      "'\n"
      "      return\n"
      "      ;;\n";
  for (const CommandSpec& command : tables.commands) {
    out += std::string("    ") + command.name + ") options='" + OptionWords(tables, command.bit) +
           "' ;;\n";
  }
  out +=
      "    *) return ;;\n"
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    _bizcard_reply -W \"$options\"\n"
      "  else\n"
      "    _bizcard_reply -f\n"
      "  fi\n"
      "}\n"
      "complete -F _bizcard bizcard\n";
  return out;
}

}  // namespace bizcard_tool
