// The insights of one account as lines of text, name and value separated by a tab.
#include "plugin/insights/insights_lines.h"

#include <cstdio>

namespace lexovar {

namespace {

// Widens each byte to one UTF-16 unit, so it is only right for ASCII text such as the output of
// std::to_string and "%.9g".
std::u16string Ascii(const std::string& text) {
  return {text.begin(), text.end()};
}

std::u16string Line(std::u16string_view name, const std::u16string& value) {
  std::u16string line(name);
  line += u'\t';
  line += value;
  return line;
}

}  // namespace

// "%.9g" keeps nine significant digits, so 0.123456789012 becomes "0.123456789". The 32-byte
// buffer holds the longest such output, an exponent form like "-1.23456789e+308".
std::u16string FigureText(const std::optional<double>& value) {
  if (!value) return u"-";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", *value);
  return Ascii(text);
}

// Integers come from std::to_string and reals go through FigureText, so empty figures print "-".
// OnceShare is not printed. Key words follow in the order they already have.
std::vector<std::u16string> InsightsLines(const TInsights& insights) {
  const TRichness& r = insights.Account;
  std::vector<std::u16string> lines{
      Line(u"words", Ascii(std::to_string(r.Words))),  Line(u"distinct", Ascii(std::to_string(r.Distinct))),
      Line(u"once", Ascii(std::to_string(r.Once))),    Line(u"ttr", FigureText(r.TypeTokenRatio)),
      Line(u"guiraud", FigureText(r.Guiraud)),         Line(u"herdan", FigureText(r.Herdan)),
      Line(u"yule", FigureText(r.Yule)),               Line(u"honore", FigureText(r.Honore)),
      Line(u"hdd", FigureText(r.Hdd)),                 Line(u"maas", FigureText(r.Maas)),
  };
  for (const TKeyWord& key : insights.KeyWords) lines.push_back(KeyWordLine(key));
  return lines;
}

std::u16string KeyWordLine(const TKeyWord& key) {
  std::u16string line = Line(u"keyness", std::u16string(key.Word));
  // An OnlyHere word has LogRatio 0, which would read as no difference, so it is passed as empty
  // and prints "-".
  const std::optional<double> ratio = key.OnlyHere ? std::nullopt : std::optional<double>(key.LogRatio);
  line += u'\t' + FigureText(key.G2) + u'\t' + FigureText(ratio) + u'\t' + FigureText(key.AccountRate) + u'\t' +
          FigureText(key.ReferenceRate);
  return line;
}

}  // namespace lexovar
