// The string ids of the translation file: one key per text of the windows and the menu.
#pragma once

#include <array>
#include <string_view>

namespace lexovar::LangId {

inline constexpr std::u16string_view Statistics = u"Statistics";
inline constexpr std::u16string_view Import = u"Import";
inline constexpr std::u16string_view About = u"About";
inline constexpr std::u16string_view DelChecked = u"DelChecked";
inline constexpr std::u16string_view ClearAll = u"ClearAll";
inline constexpr std::u16string_view ShowFirstLbl = u"ShowFirstLbl";
inline constexpr std::u16string_view ShowMoreLbl = u"ShowMoreLbl";
inline constexpr std::u16string_view Word = u"Word";
inline constexpr std::u16string_view Used = u"Used";
inline constexpr std::u16string_view Showed = u"Showed";
inline constexpr std::u16string_view Search = u"Search";
inline constexpr std::u16string_view DlgDelete = u"DlgDelete";
inline constexpr std::u16string_view DlgClear = u"DlgClear";
inline constexpr std::u16string_view Filters = u"Filters";
inline constexpr std::u16string_view Misc = u"Misc";
inline constexpr std::u16string_view Ignores = u"Ignores";
inline constexpr std::u16string_view IgnoreNumbs = u"IgnoreNumbs";
inline constexpr std::u16string_view IgnoreShort = u"IgnoreShort";
inline constexpr std::u16string_view Symbols = u"Symbols";
inline constexpr std::u16string_view IgnoreCaps = u"IgnoreCaps";
inline constexpr std::u16string_view IgnoreQuotes = u"IgnoreQuotes";
inline constexpr std::u16string_view IgnoreRegExps = u"IgnoreRegExps";
inline constexpr std::u16string_view RegExpDesc = u"RegExpDesc";
inline constexpr std::u16string_view SpecialReplace = u"SpecialReplace";
inline constexpr std::u16string_view AutoSave = u"AutoSave";
inline constexpr std::u16string_view TimerPeriod = u"TimerPeriod";
inline constexpr std::u16string_view AutoOpen = u"AutoOpen";
inline constexpr std::u16string_view InPathCapt = u"InPathCapt";
// Two integers: words counted, new words.
inline constexpr std::u16string_view OkImp = u"OkImp";
inline constexpr std::u16string_view CorruptImp = u"CorruptImp";
inline constexpr std::u16string_view Finished = u"Finished";
// "description|mask" pairs joined by "|".
inline constexpr std::u16string_view LogFileFilter = u"LogFileFilter";
// One text: a line break.
inline constexpr std::u16string_view OkImpQuest = u"OkImpQuest";
// One text: the decoder library's full path.
inline constexpr std::u16string_view FileNotFound = u"FileNotFound";

inline constexpr std::array All{
    Statistics,  Import,       About,        DelChecked,    ClearAll,   ShowFirstLbl,   ShowMoreLbl,
    Word,        Used,         Showed,       Search,        DlgDelete,  DlgClear,       Filters,
    Misc,        Ignores,      IgnoreNumbs,  IgnoreShort,   Symbols,    IgnoreCaps,     IgnoreQuotes,
    IgnoreRegExps, RegExpDesc, SpecialReplace, AutoSave,    TimerPeriod, AutoOpen,      InPathCapt,
    OkImp,       CorruptImp,   Finished,     LogFileFilter, OkImpQuest, FileNotFound};

}  // namespace lexovar::LangId
