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
// Three texts: the pattern, the offset where compiling stopped, the library's message.
inline constexpr std::u16string_view PatternInvalid = u"PatternInvalid";

// Past the original texts: the insights window and the common-word filter.
inline constexpr std::u16string_view Insights = u"Insights";
inline constexpr std::u16string_view HideCommon = u"HideCommon";
inline constexpr std::u16string_view InsRichness = u"InsRichness";
inline constexpr std::u16string_view InsKeyWords = u"InsKeyWords";
inline constexpr std::u16string_view InsCharts = u"InsCharts";
inline constexpr std::u16string_view InsWho = u"InsWho";
inline constexpr std::u16string_view InsFigure = u"InsFigure";
inline constexpr std::u16string_view InsThisAccount = u"InsThisAccount";
inline constexpr std::u16string_view InsAllAccounts = u"InsAllAccounts";
inline constexpr std::u16string_view InsMeaning = u"InsMeaning";
inline constexpr std::u16string_view InsWords = u"InsWords";
inline constexpr std::u16string_view InsWordsNote = u"InsWordsNote";
inline constexpr std::u16string_view InsDistinct = u"InsDistinct";
inline constexpr std::u16string_view InsDistinctNote = u"InsDistinctNote";
inline constexpr std::u16string_view InsOnce = u"InsOnce";
inline constexpr std::u16string_view InsOnceNote = u"InsOnceNote";
inline constexpr std::u16string_view InsTtr = u"InsTtr";
inline constexpr std::u16string_view InsTtrNote = u"InsTtrNote";
inline constexpr std::u16string_view InsGuiraud = u"InsGuiraud";
inline constexpr std::u16string_view InsGuiraudNote = u"InsGuiraudNote";
inline constexpr std::u16string_view InsHerdan = u"InsHerdan";
inline constexpr std::u16string_view InsHerdanNote = u"InsHerdanNote";
inline constexpr std::u16string_view InsYule = u"InsYule";
inline constexpr std::u16string_view InsYuleNote = u"InsYuleNote";
inline constexpr std::u16string_view InsHonore = u"InsHonore";
inline constexpr std::u16string_view InsHonoreNote = u"InsHonoreNote";
inline constexpr std::u16string_view InsFewWords = u"InsFewWords";
inline constexpr std::u16string_view InsHere = u"InsHere";
inline constexpr std::u16string_view InsElsewhere = u"InsElsewhere";
inline constexpr std::u16string_view InsLogRatio = u"InsLogRatio";
inline constexpr std::u16string_view InsKeyNote = u"InsKeyNote";
inline constexpr std::u16string_view InsTypeWord = u"InsTypeWord";
inline constexpr std::u16string_view InsProtocol = u"InsProtocol";
inline constexpr std::u16string_view InsAccount = u"InsAccount";
inline constexpr std::u16string_view InsRate = u"InsRate";
inline constexpr std::u16string_view InsRankChart = u"InsRankChart";
inline constexpr std::u16string_view InsTopChart = u"InsTopChart";
inline constexpr std::u16string_view InsSavePng = u"InsSavePng";
inline constexpr std::u16string_view InsPngFilter = u"InsPngFilter";
inline constexpr std::u16string_view InsSaveFailed = u"InsSaveFailed";
inline constexpr std::u16string_view InsComputing = u"InsComputing";
// The Import submenu's items for the chat exports.
inline constexpr std::u16string_view ImportTelegram = u"ImportTelegram";
inline constexpr std::u16string_view ImportWhatsApp = u"ImportWhatsApp";
inline constexpr std::u16string_view ImportDiscord = u"ImportDiscord";
inline constexpr std::u16string_view ImportMessenger = u"ImportMessenger";
inline constexpr std::u16string_view ImportInstagram = u"ImportInstagram";
inline constexpr std::u16string_view ImportSignal = u"ImportSignal";
inline constexpr std::u16string_view ImportSlack = u"ImportSlack";
// The import window's tick box for chat exports.
inline constexpr std::u16string_view SkipCounted = u"SkipCounted";
// The captions of the dialogs that ask for a chat export's file or folder, and their
// "description|mask" pairs joined by "|".
inline constexpr std::u16string_view TelegramPathCapt = u"TelegramPathCapt";
inline constexpr std::u16string_view TelegramFileFilter = u"TelegramFileFilter";
inline constexpr std::u16string_view WhatsAppPathCapt = u"WhatsAppPathCapt";
inline constexpr std::u16string_view WhatsAppFileFilter = u"WhatsAppFileFilter";
inline constexpr std::u16string_view DiscordPathCapt = u"DiscordPathCapt";
inline constexpr std::u16string_view DiscordFileFilter = u"DiscordFileFilter";
inline constexpr std::u16string_view MessengerPathCapt = u"MessengerPathCapt";
inline constexpr std::u16string_view InstagramPathCapt = u"InstagramPathCapt";
inline constexpr std::u16string_view ThreadFileFilter = u"ThreadFileFilter";
inline constexpr std::u16string_view SignalPathCapt = u"SignalPathCapt";
inline constexpr std::u16string_view SignalFileFilter = u"SignalFileFilter";
inline constexpr std::u16string_view SlackPathCapt = u"SlackPathCapt";
inline constexpr std::u16string_view SlackFileFilter = u"SlackFileFilter";
// Heads the list of a chat export's senders when the user must be chosen.
inline constexpr std::u16string_view ChooseUser = u"ChooseUser";
// One text: why a file could not be read to its end.
inline constexpr std::u16string_view ImpFault = u"ImpFault";
// Two integers: the user's messages of a chat or file that were new, and those counted before.
inline constexpr std::u16string_view MessagesImp = u"MessagesImp";
// A history file or text history whose counted part has changed since: it is counted in full.
inline constexpr std::u16string_view RewrittenImp = u"RewrittenImp";
// One integer: messages of a chat that were not well-formed UTF-8.
inline constexpr std::u16string_view NotUtf8Imp = u"NotUtf8Imp";
inline constexpr std::u16string_view CutImp = u"CutImp";
// The import window's button that takes back what the last import added.
inline constexpr std::u16string_view UndoImp = u"UndoImp";
// One text: the folder where no chat export was found, or none could be read.
inline constexpr std::u16string_view NoExportImp = u"NoExportImp";
inline constexpr std::u16string_view NothingReadImp = u"NothingReadImp";
inline constexpr std::u16string_view ImportElsewhereImp = u"ImportElsewhereImp";
// One text each: a chosen path that does not exist, or is a pipe, device or socket; a file or
// folder that no import reads; an entry of a folder skipped for what it is (two kinds).
inline constexpr std::u16string_view MissingPathImp = u"MissingPathImp";
inline constexpr std::u16string_view NotFileImp = u"NotFileImp";
inline constexpr std::u16string_view NoSourceImp = u"NoSourceImp";
inline constexpr std::u16string_view SkippedImp = u"SkippedImp";
inline constexpr std::u16string_view LinkSkippedImp = u"LinkSkippedImp";
// Hints below NoSourceImp: a Slack export unpacked; a ZIP that is none of the exports read as ZIPs.
inline constexpr std::u16string_view SlackFolderImp = u"SlackFolderImp";
inline constexpr std::u16string_view ZipUnpackImp = u"ZipUnpackImp";
// One integer: files that were damaged and read up to the damage.
inline constexpr std::u16string_view ReadInPartImp = u"ReadInPartImp";
// Two texts and an integer: protocol, account, and how many words were taken back from it.
inline constexpr std::u16string_view UndoneWordsImp = u"UndoneWordsImp";
// One integer: the import ledger's entries set back as they were.
inline constexpr std::u16string_view UndoneLedgerImp = u"UndoneLedgerImp";
// One text: the folder or file of the import taken back.
inline constexpr std::u16string_view UndoneImp = u"UndoneImp";
inline constexpr std::u16string_view NothingToUndoImp = u"NothingToUndoImp";
// Some account holds fewer of a word than the import added: it was edited since.
inline constexpr std::u16string_view UndoChangedImp = u"UndoChangedImp";
// The words file the record names is missing, cut short or damaged (logged).
inline constexpr std::u16string_view UndoWordsLostImp = u"UndoWordsLostImp";
// Another program holds the profile's import claim: it imports, or has not saved its import yet.
inline constexpr std::u16string_view UndoElsewhereImp = u"UndoElsewhereImp";

// The export link, the report command and the report's own texts.
inline constexpr std::u16string_view ExportCsv = u"ExportCsv";
// "description|mask" pairs joined by "|".
inline constexpr std::u16string_view CsvFileFilter = u"CsvFileFilter";
inline constexpr std::u16string_view ReportMenu = u"ReportMenu";
// "description|mask" pairs joined by "|".
inline constexpr std::u16string_view ReportFileFilter = u"ReportFileFilter";
// Two texts: the file's path and the reason.
inline constexpr std::u16string_view WriteFailed = u"WriteFailed";
// The report's language code for its html element.
inline constexpr std::u16string_view ReportLanguage = u"ReportLanguage";
inline constexpr std::u16string_view ReportTitle = u"ReportTitle";
// One text: the date and time.
inline constexpr std::u16string_view ReportMadeAt = u"ReportMadeAt";
// Two texts: the plug-in's name and version.
inline constexpr std::u16string_view ReportMadeBy = u"ReportMadeBy";
inline constexpr std::u16string_view ReportSummary = u"ReportSummary";
inline constexpr std::u16string_view ReportAccounts = u"ReportAccounts";
inline constexpr std::u16string_view ReportWritten = u"ReportWritten";
inline constexpr std::u16string_view ReportDistinct = u"ReportDistinct";
inline constexpr std::u16string_view ReportNoWords = u"ReportNoWords";
inline constexpr std::u16string_view ReportProtocol = u"ReportProtocol";
inline constexpr std::u16string_view ReportAccount = u"ReportAccount";
// One integer in each of these three.
inline constexpr std::u16string_view ReportTopOfAll = u"ReportTopOfAll";
inline constexpr std::u16string_view ReportChartTop = u"ReportChartTop";
inline constexpr std::u16string_view ReportChartCurve = u"ReportChartCurve";
inline constexpr std::u16string_view ReportRank = u"ReportRank";
inline constexpr std::u16string_view ReportTopAccounts = u"ReportTopAccounts";
inline constexpr std::u16string_view ReportOverTime = u"ReportOverTime";
inline constexpr std::u16string_view ReportChartMonths = u"ReportChartMonths";
inline constexpr std::u16string_view ReportChartDistinct = u"ReportChartDistinct";
inline constexpr std::u16string_view ReportChartNew = u"ReportChartNew";
inline constexpr std::u16string_view ReportMonth = u"ReportMonth";
// The seven days' short names, Monday first, joined by "|".
inline constexpr std::u16string_view ReportWeekdays = u"ReportWeekdays";
inline constexpr std::u16string_view ReportHoursAllTime = u"ReportHoursAllTime";
// The report's window: the period, the button that writes it, and why it was not written.
inline constexpr std::u16string_view ReportPeriodLbl = u"ReportPeriodLbl";
inline constexpr std::u16string_view ReportWrite = u"ReportWrite";
inline constexpr std::u16string_view ReportNoWordsInPeriod = u"ReportNoWordsInPeriod";
// One text: the reason.
inline constexpr std::u16string_view ReportNotWritten = u"ReportNotWritten";
// Two integers: words written, distinct words.
inline constexpr std::u16string_view ReportAccountLine = u"ReportAccountLine";

// Word families and the fair richness figures: the toggles, the figures, the key-word table, the
// comparison of two people.
inline constexpr std::u16string_view GroupForms = u"GroupForms";
inline constexpr std::u16string_view GroupCase = u"GroupCase";
inline constexpr std::u16string_view InsHdd = u"InsHdd";
inline constexpr std::u16string_view InsHddNote = u"InsHddNote";
inline constexpr std::u16string_view InsMaas = u"InsMaas";
inline constexpr std::u16string_view InsMaasNote = u"InsMaasNote";
inline constexpr std::u16string_view InsLengthNote = u"InsLengthNote";
inline constexpr std::u16string_view InsHereCount = u"InsHereCount";
inline constexpr std::u16string_view InsElsewhereCount = u"InsElsewhereCount";
inline constexpr std::u16string_view InsOnlyHere = u"InsOnlyHere";
inline constexpr std::u16string_view InsSaveCsv = u"InsSaveCsv";
inline constexpr std::u16string_view InsZipfNote = u"InsZipfNote";
inline constexpr std::u16string_view InsCompare = u"InsCompare";
inline constexpr std::u16string_view InsCompareNote = u"InsCompareNote";
inline constexpr std::u16string_view InsOverTime = u"InsOverTime";
inline constexpr std::u16string_view InsByDay = u"InsByDay";
inline constexpr std::u16string_view InsByWeek = u"InsByWeek";
inline constexpr std::u16string_view InsByMonth = u"InsByMonth";
inline constexpr std::u16string_view InsByYear = u"InsByYear";
inline constexpr std::u16string_view InsNewWords = u"InsNewWords";
inline constexpr std::u16string_view InsPeriodsChart = u"InsPeriodsChart";
inline constexpr std::u16string_view InsHoursChart = u"InsHoursChart";
inline constexpr std::u16string_view InsUndatedNote = u"InsUndatedNote";
inline constexpr std::u16string_view InsTimelineUnreadable = u"InsTimelineUnreadable";
inline constexpr std::u16string_view InsGrowthChart = u"InsGrowthChart";
inline constexpr std::u16string_view InsHeapsNote = u"InsHeapsNote";
// The statistics window's columns of each word's first and last use.
inline constexpr std::u16string_view UseDates = u"UseDates";
inline constexpr std::u16string_view FirstUsed = u"FirstUsed";
inline constexpr std::u16string_view LastUsed = u"LastUsed";
inline constexpr std::u16string_view Undated = u"Undated";
// The statistics window's periods.
inline constexpr std::u16string_view PeriodAll = u"PeriodAll";
inline constexpr std::u16string_view PeriodThisYear = u"PeriodThisYear";
inline constexpr std::u16string_view PeriodLast30 = u"PeriodLast30";
inline constexpr std::u16string_view PeriodFromTo = u"PeriodFromTo";
inline constexpr std::u16string_view InsFamilyForms = u"InsFamilyForms";
inline constexpr std::u16string_view InsKeyCutoff = u"InsKeyCutoff";
// The options: the language whose word forms words in Latin letters are grouped by.
inline constexpr std::u16string_view LatinWordsLang = u"LatinWordsLang";

inline constexpr std::array All{
    Statistics,  Import,       About,        DelChecked,    ClearAll,   ShowFirstLbl,   ShowMoreLbl,
    Word,        Used,         Showed,       Search,        DlgDelete,  DlgClear,       Filters,
    Misc,        Ignores,      IgnoreNumbs,  IgnoreShort,   Symbols,    IgnoreCaps,     IgnoreQuotes,
    IgnoreRegExps, RegExpDesc, SpecialReplace, AutoSave,    TimerPeriod, AutoOpen,      InPathCapt,
    OkImp,       CorruptImp,   Finished,     LogFileFilter, OkImpQuest, FileNotFound,  PatternInvalid,
    Insights, HideCommon, InsRichness, InsKeyWords, InsCharts, InsWho, InsFigure, InsThisAccount, InsAllAccounts,
    InsMeaning, InsWords, InsWordsNote, InsDistinct, InsDistinctNote, InsOnce, InsOnceNote, InsTtr,
    InsTtrNote, InsGuiraud, InsGuiraudNote, InsHerdan, InsHerdanNote, InsYule, InsYuleNote, InsHonore,
    InsHonoreNote, InsFewWords, InsHere, InsElsewhere, InsLogRatio, InsKeyNote, InsTypeWord, InsProtocol,
    InsAccount, InsRate, InsRankChart, InsTopChart, InsSavePng, InsPngFilter, InsSaveFailed, InsComputing,
    ImportTelegram, ImportWhatsApp, ChooseUser, ImpFault, MessagesImp, RewrittenImp, NotUtf8Imp, CutImp, SkipCounted,
    UndoImp, NoExportImp, NothingReadImp, ImportElsewhereImp, MissingPathImp, NotFileImp, NoSourceImp, SkippedImp,
    LinkSkippedImp, SlackFolderImp, ZipUnpackImp, ReadInPartImp, UndoneWordsImp, UndoneLedgerImp, UndoneImp, NothingToUndoImp, UndoChangedImp, UndoElsewhereImp, UndoWordsLostImp,
    TelegramPathCapt, TelegramFileFilter, WhatsAppPathCapt, WhatsAppFileFilter,
    ImportDiscord, ImportMessenger, ImportInstagram, ImportSignal, ImportSlack, DiscordPathCapt, DiscordFileFilter,
    MessengerPathCapt, InstagramPathCapt, ThreadFileFilter, SignalPathCapt, SignalFileFilter, SlackPathCapt, SlackFileFilter,
    ExportCsv, CsvFileFilter, ReportMenu, ReportFileFilter, WriteFailed, ReportLanguage, ReportTitle,
    ReportMadeAt, ReportMadeBy, ReportSummary, ReportAccounts, ReportWritten, ReportDistinct, ReportNoWords,
    ReportProtocol, ReportAccount, ReportTopOfAll, ReportChartTop, ReportChartCurve, ReportRank,
    ReportTopAccounts, ReportAccountLine, ReportOverTime, ReportChartMonths, ReportChartDistinct, ReportChartNew,
    ReportMonth, ReportWeekdays, ReportHoursAllTime, ReportPeriodLbl, ReportWrite, ReportNoWordsInPeriod, ReportNotWritten,
    GroupForms, GroupCase, InsHdd, InsHddNote, InsMaas, InsMaasNote, InsLengthNote, InsHereCount,
    InsElsewhereCount, InsOnlyHere, InsSaveCsv, InsZipfNote, InsCompare, InsCompareNote, InsFamilyForms, InsKeyCutoff, LatinWordsLang,
    InsOverTime, InsByDay, InsByWeek, InsByMonth, InsByYear, InsNewWords, InsPeriodsChart, InsHoursChart, InsUndatedNote, InsTimelineUnreadable,
    InsGrowthChart, InsHeapsNote, UseDates, FirstUsed, LastUsed, Undated,
    PeriodAll, PeriodThisYear, PeriodLast30, PeriodFromTo};

}  // namespace lexovar::LangId
