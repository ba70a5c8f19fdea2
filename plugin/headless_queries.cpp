#include "plugin/headless_queries.h"

#include <array>
#include <stdexcept>

#include "plugin/common/texts.h"
#include "plugin/host_api.h"
#include "plugin/store/word_ranking.h"
#include "plugin/store/word_store.h"

namespace lexovar {

namespace {

using QueryHandler = void (*)(const TQipPlugin& plugin, const std::vector<std::u16string>& arguments,
                              const QueryLineSink& line);

const std::u16string& RequireArgument(const std::vector<std::u16string>& arguments, size_t index, const char* what) {
  if (index >= arguments.size()) throw std::runtime_error(std::string("Missing ") + what + ".");
  return arguments[index];
}

const WordTable& RequireTotals() {
  const WordTable* total = FindAccount(0, TotalAccount);
  if (total == nullptr || total->Empty()) throw std::runtime_error("No words counted yet.");
  return *total;
}

void AnswerMostUsedWords(const TQipPlugin&, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  int32_t count = 0;
  if (!ParseInt32(RequireArgument(arguments, 0, "the number of words"), count) || count <= 0)
    throw std::runtime_error("The number of words is not a positive number.");
  for (const auto& [word, used] : MostUsedWords(RequireTotals(), static_cast<size_t>(count))) {
    std::u16string text(word);
    text += u'\t';
    text += IntToText(used);
    line(text);
  }
}

constexpr std::array<std::pair<intptr_t, QueryHandler>, 1> Handlers{{
    {HeadlessQueryKind::MostUsedWords, &AnswerMostUsedWords},
}};

}  // namespace

void AnswerHeadlessQuery(const TQipPlugin& plugin, intptr_t kind, const std::vector<std::u16string>& arguments,
                         const QueryLineSink& line) {
  for (const auto& [handledKind, handler] : Handlers)
    if (handledKind == kind) return handler(plugin, arguments, line);
  throw std::runtime_error("Unknown query " + std::to_string(kind) + ".");
}

}  // namespace lexovar
