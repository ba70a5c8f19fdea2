// The plug-in's answers to a host's headless queries (message 901): one handler per query kind,
// each reading the loaded stores and writing its answer line by line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

class TQipPlugin;

// An account as hosts name it: "PROTOCOL/KEY" as the store names it, or "_total".
struct TNamedAccount {
  uint8_t Protocol = 0;
  std::u16string Key;
};
// The account of that name in the store; throws std::runtime_error naming it when there is none.
TNamedAccount RequireNamedAccount(std::u16string_view name);

using QueryLineSink = std::function<void(std::u16string_view line)>;

// Answers the query of `kind` through `line`. Throws std::runtime_error with a reason for the
// user when the query is unknown, its arguments are wrong or there is nothing to answer from.
void AnswerHeadlessQuery(const TQipPlugin& plugin, intptr_t kind, const std::vector<std::u16string>& arguments,
                         const QueryLineSink& line);

}  // namespace lexovar
