// Generated inputs for the cleaning and counting: a 200-code smiley set, profiles that hold it,
// realistic chat messages, and adversarial texts with random settings and patterns.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "plugin/settings/settings.h"

namespace lexovar::test {

// 200 codes like ":-)", ";D", "8-]" (five eyes, four noses, ten mouths), in file order.
std::vector<std::u16string> SmileyCodeSet();
// The set as a definition file: code-page text, five codes a line, CR LF.
std::string SmileyDefinitionFile();
// Makes `root`/Plugins/LexovarII/ and, unless `definitionBytes` is null, the smiley folder two
// levels above it with "_define.ini" holding the bytes. Returns the plug-in folder (ending "/").
std::string MakeProfile(const std::string& root, const std::string* definitionBytes);

class TTextGenerator {
 public:
  explicit TTextGenerator(uint32_t seed) : FRandom(seed) {}

  // A chat message of about `length` characters in Russian and English, sometimes with a
  // smiley code, a comma or a link; ends with the space that the intake appends.
  std::u16string Message(size_t length);
  // The same with no link at all, or exactly one when `withLink`.
  std::u16string MessageWithOneLinkOrNone(size_t length, bool withLink);
  // The same in many scripts: Latin with accents, Greek, Chinese runs and emoji, some commas and
  // line feeds.
  std::u16string MixedScriptMessage(size_t length);
  // A text made to hit every step's corners: links inside words, quoted lines, CR and LF alone,
  // dashes, smiley codes, characters the code page lacks, surrogates. Ends with a space.
  std::u16string Text();
  // IgnoreQuotedLines, ApplyUserPatterns and ReplaceByFirstGroup at random.
  TSettings Settings();
  // Up to four lines from a pool of valid, invalid, empty and group-less patterns.
  TPatternList Patterns();

 private:
  size_t Below(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(FRandom); }
  bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }

  // Message's pieces; without `links` a word goes where a link would, and `oneLink` adds one.
  std::u16string ComposeMessage(size_t length, bool links, bool oneLink);

  std::mt19937 FRandom;
};

}  // namespace lexovar::test
