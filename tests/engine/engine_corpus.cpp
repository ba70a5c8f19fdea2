// Generated inputs for the cleaning and counting: a 200-code smiley set, profiles that hold it,
// realistic chat messages, and adversarial texts with random settings and patterns.
#include "tests/engine/engine_corpus.h"

#include <array>
#include <string_view>

#include "platform/ansi_codepage.h"
#include "tests/support/test_support.h"

namespace lexovar::test {

namespace {

// Cyrillic words in mixed case, ё among them, for the Russian share of Message.
constexpr std::array<std::u16string_view, 24> RussianWords = {
    u"привет", u"Мир", u"слово", u"ДОМ", u"ёлка", u"как", u"дела", u"хорошо", u"я", u"он", u"сегодня", u"завтра",
    u"работа", u"встреча", u"Москва", u"думаю", u"что", u"это", u"правда", u"Кот", u"молоко", u"вечером", u"ну", u"да"};
constexpr std::array<std::u16string_view, 24> EnglishWords = {
    u"hello", u"World", u"the", u"NASA", u"abc", u"meeting", u"today", u"tomorrow", u"swap", u"think", u"really",
    u"good", u"see", u"you", u"later", u"on", u"is", u"Friday", u"OK", u"email", u"project", u"status", u"done", u"a"};
// Words in several scripts for MixedScriptMessage: accented Latin, Greek, Chinese, emoji, a curly
// apostrophe and curly quotes.
constexpr std::array<std::u16string_view, 24> MixedScriptWords = {
    u"caf\u00E9", u"na\u00EFve", u"Z\u00FCrich", u"fa\u00E7ade", u"za\u017C\u00F3\u0142\u0107", u"hello", u"world",
    u"\u03B3\u03B5\u03B9\u03AC", u"\u03C3\u03BF\u03C5", u"\u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1",
    u"\u03C6\u03AF\u03BB\u03B5", u"\u0391\u03B8\u03AE\u03BD\u03B1", u"\u4F60\u597D\u4E16\u754C",
    u"\u6211\u4EEC\u4ECA\u5929", u"\u670B\u53CB", u"\U0001F600", u"\U0001F44D\U0001F3FD", u"ok\U0001F525",
    u"don\u2019t", u"\u00FCber", u"\u00E9t\u00E9", u"\u0111i", u"\u043F\u0440\u0438\u0432\u0435\u0442", u"\u201Cyes\u201D"};
// Numbers, signs, brackets, a punctuation run, characters outside the code page, a lone high
// surrogate, a no-break space and dashes.
constexpr std::array<std::u16string_view, 30> Oddities = {
    u"42", u"-7", u"007", u"x1f", u"0XFF", u"2147483648", u"12abc", u"$10", u"don't", u"a,b", u"...", u"«цитата»",
    u"№5", u"£3", u"©", u"\"q\"", u"(a)", u"[b]", u"中", u"é", u"ß", u"\U0001F600", u"\xD800", u"\u00A0", u"x",
    u"aaa", u"HTTP://X", u"mail:", u"-", u"\u2013"};
// Link forms; "swap." is a word that holds a link prefix rather than a link.
constexpr std::array<std::u16string_view, 12> Links = {
    u"http://x.ru/a?b=1", u"https://ya.ru", u"www.site.com", u"ftp.files.org", u"mailto:me@x.ru", u"swap.",
    u"e2dk://file", u"gopher://g", u"telnet:host", u"file://c/d", u"wap.mobi", u"ftp://f"};
// What follows each piece of Text: the plain space is listed four times to weight it, "" glues
// pieces together, and the rest give CR LF, a lone CR or LF, dashes and quoted-line starts.
constexpr std::array<std::u16string_view, 14> Joints = {
    u" ", u" ", u" ", u" ", u"", u"  ", u"\r\n", u"\n", u"\r", u" - ", u" \u2013 ", u" \u2014 ", u"\r\n> ", u"\n> "};
// Valid, invalid ("(" and "["), empty and group-less patterns, some anchored or with look-behind,
// for Patterns.
constexpr std::array<std::u16string_view, 22> PatternPool = {
    u"(\\d+)", u"abc", u"x*", u"[aeiou]", u"(сл)ово", u"^(\\w+)", u"(", u"a{2,}", u"\\bthe\\b", u"(?i)hello",
    u"([А-Я])", u"", u".$", u"(a)|b", u"(?<=a)b", u"[", u"\\s+", u"(\\S+)@(\\S+)", u"o", u"d$", u"(ab)?c", u"\\r"};

// The modulo keeps any index in range; callers already pass an index below the size.
template <typename Array>
std::u16string_view Pick(const Array& array, size_t index) {
  return array[index % array.size()];
}

}  // namespace

// Eyes outermost and mouths innermost: 5 × 4 × 10 = 200 codes, starting ":)", ":(".
std::vector<std::u16string> SmileyCodeSet() {
  std::vector<std::u16string> codes;
  for (char16_t eyes : std::u16string_view(u":;8=*")) {
    for (std::u16string_view nose : {u"", u"-", u"'", u"o"}) {
      for (char16_t mouth : std::u16string_view(u")(DPO*|/][")) {
        codes.push_back(std::u16string(1, eyes) + std::u16string(nose) + mouth);
      }
    }
  }
  return codes;
}

std::string SmileyDefinitionFile() {
  std::vector<std::u16string> codes = SmileyCodeSet();
  std::string file;
  for (size_t i = 0; i < codes.size(); ++i) {
    file += ToAnsi(codes[i]);
    // A comma follows each code except every fifth, which ends its line with CR LF: 200 codes make
    // 40 lines, and the last ends in CR LF too.
    file += i % 5 == 4 ? "\r\n" : ",";
  }
  return file;
}

std::string MakeProfile(const std::string& root, const std::string* definitionBytes) {
  std::string pluginFolder = root + "Plugins/LexovarII/";
  std::filesystem::create_directories(pluginFolder);
  // The smiley folder sits under root, two levels above the plug-in folder.
  if (definitionBytes != nullptr) WriteBytes(root + "Smilies/QIP Infium smilies/_define.ini", *definitionBytes);
  return pluginFolder;
}

std::u16string TTextGenerator::Message(size_t length) { return ComposeMessage(length, true, false); }

std::u16string TTextGenerator::MessageWithOneLinkOrNone(size_t length, bool withLink) {
  return ComposeMessage(length, false, withLink);
}

std::u16string TTextGenerator::ComposeMessage(size_t length, bool links, bool oneLink) {
  // Built on the first call and shared by later ones.
  static const std::vector<std::u16string> smilies = SmileyCodeSet();
  std::u16string text;
  // Stops once a piece reaches `length`, so the text can run over by one word and its separator.
  while (text.size() < length) {
    size_t roll = Below(100);
    // Bands out of 100: 45 Russian, 45 English, 5 smiley, 2 link (or English word), 3 oddity.
    if (roll < 45) {
      text += Pick(RussianWords, Below(RussianWords.size()));
    } else if (roll < 90) {
      text += Pick(EnglishWords, Below(EnglishWords.size()));
    } else if (roll < 95) {
      text += smilies[Below(smilies.size())];
    } else if (roll < 97) {
      text += links ? Pick(Links, Below(Links.size())) : Pick(EnglishWords, Below(EnglishWords.size()));
    } else {
      // Below(8) reaches only the first eight oddities, the numbers and digit mixes.
      text += Pick(Oddities, Below(8));
    }
    text += Chance(10) ? u", " : u" ";
  }
  if (oneLink) {
    // At a word's start; "swap." only looks like a link.
    const size_t space = text.rfind(u' ', Below(text.size()));
    const size_t at = space == std::u16string::npos ? 0 : space + 1;
    size_t link = Below(Links.size());
    // Entry 0 takes the place of "swap." so that exactly one real link goes in.
    if (Links[link] == u"swap.") link = 0;
    text.insert(at, std::u16string(Links[link]) + u" ");
  }
  // Added after the link, so the quoted line cannot split it; about one message in five starts
  // this way.
  if (Chance(20)) text.insert(0, u"> earlier line\r\n");
  return text;
}

std::u16string TTextGenerator::MixedScriptMessage(size_t length) {
  std::u16string text;
  while (text.size() < length) {
    text += Pick(MixedScriptWords, Below(MixedScriptWords.size()));
    const size_t roll = Below(100);
    // 8 pieces in 100 end with a comma, 4 with a line feed and the rest with a space.
    text += roll < 8 ? u", " : roll < 12 ? u"\n" : u" ";
  }
  return text;
}

std::u16string TTextGenerator::Text() {
  static const std::vector<std::u16string> smilies = SmileyCodeSet();
  std::u16string text;
  // 1 to 14 pieces, each followed by a joint.
  const size_t pieces = 1 + Below(14);
  for (size_t i = 0; i < pieces; ++i) {
    size_t roll = Below(100);
    if (roll < 25) {
      text += Pick(RussianWords, Below(RussianWords.size()));
    } else if (roll < 50) {
      text += Pick(EnglishWords, Below(EnglishWords.size()));
    } else if (roll < 65) {
      text += Pick(Oddities, Below(Oddities.size()));
    } else if (roll < 78) {
      text += smilies[Below(smilies.size())];
    } else if (roll < 88) {
      text += Pick(Links, Below(Links.size()));
    } else {
      text += u"> ";
    }
    text += Pick(Joints, Below(Joints.size()));
  }
  // The final space is added whatever the last joint was, as the intake appends one.
  text += u' ';
  return text;
}

TSettings TTextGenerator::Settings() {
  TSettings settings;
  settings.IgnoreQuotedLines = Chance(50);
  settings.ApplyUserPatterns = Chance(60);
  settings.ReplaceByFirstGroup = Chance(40);
  return settings;
}

TPatternList TTextGenerator::Patterns() {
  TPatternList patterns;
  // Below(5) gives 0 to 4 patterns, so an empty list is possible.
  const size_t count = Below(5);
  for (size_t i = 0; i < count; ++i) patterns.emplace_back(Pick(PatternPool, Below(PatternPool.size())));
  return patterns;
}

}  // namespace lexovar::test
