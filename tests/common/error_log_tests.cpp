// The error log's lines as they reach the file: date, time and message, all in the code page.
#include <clocale>
#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "plugin/common/error_log.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// A locale whose short date ends in the Cyrillic "г." (year), as Russian dates are often written.
constexpr char CyrillicDateLocaleSource[] = R"(comment_char %
escape_char /
LC_IDENTIFICATION
copy "ru_RU"
END LC_IDENTIFICATION
LC_CTYPE
copy "ru_RU"
END LC_CTYPE
LC_COLLATE
copy "C"
END LC_COLLATE
LC_TIME
abday "Sun";"Mon";"Tue";"Wed";"Thu";"Fri";"Sat"
day "Sunday";"Monday";"Tuesday";"Wednesday";"Thursday";"Friday";"Saturday"
abmon "Jan";"Feb";"Mar";"Apr";"May";"Jun";"Jul";"Aug";"Sep";"Oct";"Nov";"Dec"
mon "January";"February";"March";"April";"May";"June";"July";"August";"September";"October";"November";"December"
d_t_fmt "%d.%m.%Y <U0433>. %T"
d_fmt "%d.%m.%Y <U0433>."
t_fmt "%T"
am_pm "";""
t_fmt_ampm ""
END LC_TIME
LC_NUMERIC
copy "C"
END LC_NUMERIC
LC_MONETARY
copy "C"
END LC_MONETARY
LC_MESSAGES
copy "C"
END LC_MESSAGES
LC_PAPER
copy "ru_RU"
END LC_PAPER
LC_NAME
copy "ru_RU"
END LC_NAME
LC_ADDRESS
copy "ru_RU"
END LC_ADDRESS
LC_TELEPHONE
copy "ru_RU"
END LC_TELEPHONE
LC_MEASUREMENT
copy "ru_RU"
END LC_MEASUREMENT
)";

// Builds that locale into `folder` with the system's localedef; its name, or empty when the
// system has no localedef or no locale sources.
std::string BuildCyrillicDateLocale(const std::string& folder) {
  const std::string source = folder + "cyrillic_dates";
  test::WriteBytes(source, CyrillicDateLocaleSource);
  const std::string name = "xx_DATES.UTF-8";
  const std::string command = "localedef -i '" + source + "' -f UTF-8 '" + folder + name + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 ? name : "";
}

TEST(ErrorLog, TheWholeLineIsInTheCodePageWhateverTheLocaleWritesTheDateIn) {
  test::TemporaryFolder folder;
  const std::string locale = BuildCyrillicDateLocale(folder.Path());
  if (locale.empty()) GTEST_SKIP() << "localedef cannot build a locale here";
  ::setenv("LOCPATH", folder.Path().c_str(), 1);
  const std::string previous = std::setlocale(LC_TIME, nullptr);
  const bool chosen = std::setlocale(LC_TIME, locale.c_str()) != nullptr;
  SetErrorLogPath(folder.Path() + "Errors.log");
  if (chosen) ReportError(u"Ошибка");
  SetErrorLogPath("");
  std::setlocale(LC_TIME, previous.c_str());
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(chosen);
  // "13.12.2026 г. 04:27:05: Ошибка" in Windows-1251, the time left out at midnight.
  const std::regex line("\\d\\d\\.\\d\\d\\.\\d{4} \xE3\\.( \\d\\d:\\d\\d:\\d\\d)?: \xCE\xF8\xE8\xE1\xEA\xE0\r\n");
  const std::string written = test::ReadBytes(folder.Path() + "Errors.log");
  EXPECT_TRUE(std::regex_match(written, line)) << written;
}

}  // namespace
}  // namespace lexovar
