#include "host/command_line.h"

#include <charconv>
#include <stdexcept>

namespace lexovar::host {

namespace {

size_t ReadCount(const std::string& text) {
  size_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size() || count == 0) {
    throw std::invalid_argument("--top needs a positive number, not \"" + text + "\"");
  }
  return count;
}

void SetMode(HostCommand& command, HostCommand::Mode mode, const std::string& input) {
  if (command.mode != HostCommand::Mode::Window) {
    throw std::invalid_argument("--replay, --import-history, --import-text and --insights exclude each other");
  }
  command.mode = mode;
  command.input = input;
}

}  // namespace

HostCommand ParseCommandLine(const std::vector<std::string>& arguments) {
  HostCommand command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help" || option == "-h") {
      command.mode = HostCommand::Mode::Help;
      return command;
    }
    if (i + 1 == arguments.size()) throw std::invalid_argument("unknown option or missing value: " + option);
    const std::string& value = arguments[++i];
    if (option == "--profile") {
      command.profile = value;
    } else if (option == "--replay") {
      SetMode(command, HostCommand::Mode::Replay, value);
    } else if (option == "--import-history") {
      SetMode(command, HostCommand::Mode::ImportHistory, value);
    } else if (option == "--import-text") {
      SetMode(command, HostCommand::Mode::ImportText, value);
    } else if (option == "--insights") {
      SetMode(command, HostCommand::Mode::Insights, value);
    } else if (option == "--top") {
      command.top = ReadCount(value);
    } else {
      throw std::invalid_argument("unknown option: " + option);
    }
  }
  if (command.profile.empty()) throw std::invalid_argument("--profile DIR is needed");
  if (command.mode == HostCommand::Mode::Window && command.top > 0) command.mode = HostCommand::Mode::TopOnly;
  return command;
}

std::string UsageText() {
  return R"(lexovar-host: a small instant messenger that hosts the Lexovar II plug-in.

Usage:
  lexovar-host --profile DIR                        open the messenger window
  lexovar-host --profile DIR --replay FILE          send the messages of FILE, then quit
  lexovar-host --profile DIR --import-history DIR2  import the history files (*.ysv, Archive/*.ahf) of DIR2
  lexovar-host --profile DIR --import-text DIR2     import the text histories (*.txt) of DIR2
  lexovar-host --profile DIR --top N                list the N most used words of all accounts
  lexovar-host --profile DIR --insights ACCOUNT      print the vocabulary figures and key words of ACCOUNT
  --top N may follow --replay or an import to list the words afterwards.
  ACCOUNT is PROTOCOL/KEY as the store names it (ICQ/12345 - Nick, Conference/Book club) or _total.

The profile DIR holds the plug-in in DIR/Plugins/LexovarII/ (its counts in base/ there) and the
host's own files in DIR/host/. A replay FILE is UTF-8, one message a line:
  chat<TAB>protocol<TAB>contact id<TAB>contact name<TAB>text
  conference<TAB>room<TAB>text
with \n, \r, \t and \\ as escapes in the text; empty lines and lines starting with # are skipped.
)";
}

}  // namespace lexovar::host
