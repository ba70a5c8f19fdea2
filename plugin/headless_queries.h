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

using QueryLineSink = std::function<void(std::u16string_view line)>;

// Answers the query of `kind` through `line`. Throws std::runtime_error with a reason for the
// user when the query is unknown, its arguments are wrong or there is nothing to answer from.
void AnswerHeadlessQuery(const TQipPlugin& plugin, intptr_t kind, const std::vector<std::u16string>& arguments,
                         const QueryLineSink& line);

}  // namespace lexovar
