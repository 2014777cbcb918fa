#include "model/IcuDateDetector.h"

#include "core/WordBoundaries.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/dtfmtsym.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quillory {
namespace {

struct Name {
    std::u16string text;
    int value;  // month 1…12, or ICU's day of the week 1 (Sunday)…7
    bool abbreviated;
};

struct DayOfYear {
    int year;
    int month;  // 1…12
    int day;
};

// A date found at some start: where its text ends and the day it names.
struct Found {
    std::size_t end;
    SystemTime date;
};

std::u16string withoutTrailingPoint(std::u16string name) {
    if (!name.empty() && name.back() == u'.') name.pop_back();
    return name;
}

// The locale's names, longest first so that "March" wins over "Mar".
std::vector<Name> namesOf(const icu::UnicodeString* symbols, int count, int firstIndex, bool abbreviated,
                          std::vector<Name> into) {
    for (int i = firstIndex; i < count; ++i) {
        std::u16string text(symbols[i].getBuffer(), static_cast<std::size_t>(symbols[i].length()));
        text = withoutTrailingPoint(std::move(text));
        if (text.empty()) continue;
        into.push_back({std::move(text), firstIndex == 0 ? i + 1 : i, abbreviated});
    }
    return into;
}

bool isSpaceUnit(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u202F'; }

void longestFirst(std::vector<Name>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const Name& a, const Name& b) { return a.text.size() > b.text.size(); });
}

struct RelativeWord {
    std::u16string text;
    int daysLater;
};

// The locale's words for the days around today ("yesterday", "morgen", "明日"), with a plain apostrophe for a
// typographic one ("aujourd'hui").
std::vector<RelativeWord> relativeWordsOf(const icu::Locale& locale) {
    std::vector<RelativeWord> words;
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(locale, status);
    if (U_FAILURE(status)) return words;
    const std::pair<UDateDirection, int> days[] = {{UDAT_DIRECTION_LAST_2, -2}, {UDAT_DIRECTION_LAST, -1},
                                                   {UDAT_DIRECTION_THIS, 0}, {UDAT_DIRECTION_NEXT, 1},
                                                   {UDAT_DIRECTION_NEXT_2, 2}};
    for (auto [direction, offset] : days) {
        icu::UnicodeString word;
        status = U_ZERO_ERROR;
        formatter.format(direction, UDAT_ABSOLUTE_DAY, word, status);
        if (U_FAILURE(status) || word.isEmpty()) continue;
        std::u16string text(word.getBuffer(), static_cast<std::size_t>(word.length()));
        words.push_back({text, offset});
        if (std::replace(text.begin(), text.end(), u'\u2019', u'\''); text != words.back().text)
            words.push_back({std::move(text), offset});
    }
    std::stable_sort(words.begin(), words.end(),
                     [](const RelativeWord& a, const RelativeWord& b) { return a.text.size() > b.text.size(); });
    return words;
}

icu::UnicodeString patternOf(const icu::DateFormat* format) {
    icu::UnicodeString pattern;
    if (const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format)) simple->toPattern(pattern);
    return pattern;
}

// One piece of a date pattern: a field ('y', 'M', 'd', 'E') written `width` letters wide, or literal text.
struct PatternPiece {
    char16_t field = 0;
    int width = 0;
    std::u16string literal;
};
using Pattern = std::vector<PatternPiece>;

// A pattern in ICU's syntax as pieces; none when it holds a field other than year, month, day and weekday.
std::optional<Pattern> piecesOf(const icu::UnicodeString& text) {
    Pattern pieces;
    auto addLiteral = [&](char16_t c) {
        if (pieces.empty() || pieces.back().field != 0) pieces.push_back({});
        pieces.back().literal += c;
    };
    for (int32_t i = 0; i < text.length();) {
        char16_t c = text.charAt(i);
        if (c == u'\'') {
            int32_t j = i + 1;
            if (j < text.length() && text.charAt(j) == u'\'') {
                addLiteral(u'\'');
                i = j + 1;
                continue;
            }
            for (; j < text.length() && text.charAt(j) != u'\''; ++j) addLiteral(text.charAt(j));
            i = j + 1;
            continue;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            int32_t j = i;
            while (j < text.length() && text.charAt(j) == c) ++j;
            char16_t field = c == u'L' ? u'M' : c == u'c' ? u'E' : c;
            if (field != u'y' && field != u'M' && field != u'd' && field != u'E') return std::nullopt;
            pieces.push_back({field, j - i, {}});
            i = j;
            continue;
        }
        addLiteral(c);
        ++i;
    }
    return pieces;
}

// The locale's own ways of writing a date with a day and a month: its four date styles, and month-day forms
// without a year ("M月d日", "d. MMM").
std::vector<Pattern> datePatternsOf(const icu::Locale& locale) {
    std::vector<icu::UnicodeString> texts;
    for (auto style : {icu::DateFormat::kFull, icu::DateFormat::kLong, icu::DateFormat::kMedium,
                       icu::DateFormat::kShort}) {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(style, locale));
        texts.push_back(patternOf(format.get()));
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status))
        for (const char16_t* skeleton : {u"MMMMd", u"MMMd"}) {
            status = U_ZERO_ERROR;
            auto text = generator->getBestPattern(icu::UnicodeString(skeleton), status);
            if (U_SUCCESS(status)) texts.push_back(text);
        }
    std::vector<Pattern> patterns;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].isEmpty() || std::find(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(i), texts[i]) !=
                                      texts.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        auto pieces = piecesOf(texts[i]);
        const auto has = [&](char16_t field) {
            return pieces && std::any_of(pieces->begin(), pieces->end(),
                                         [&](const PatternPiece& p) { return p.field == field; });
        };
        if (has(u'M') && has(u'd')) patterns.push_back(std::move(*pieces));
    }
    return patterns;
}

// Whether the locale's short date puts the day before the month ("dd/MM/y"), as it does outside the US.
bool writesDayBeforeMonth(const icu::Locale& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    const auto pieces = piecesOf(patternOf(format.get()));
    if (!pieces) return false;
    for (const auto& piece : *pieces) {
        if (piece.field == u'd') return true;
        if (piece.field == u'M') return false;
    }
    return false;
}

class Scanner {
public:
    Scanner(std::u16string_view text, const Clock& clock, const LocaleSettings& locale)
        : s_(text), words_(text, locale.makeLocale()), calendar_(locale.makeCalendar()) {
        const icu::Locale icuLocale = locale.makeLocale();
        relativeWords_ = relativeWordsOf(icuLocale);
        patterns_ = datePatternsOf(icuLocale);
        dayBeforeMonth_ = writesDayBeforeMonth(icuLocale);
        UErrorCode status = U_ZERO_ERROR;
        icu::DateFormatSymbols symbols(icuLocale, status);
        if (U_SUCCESS(status)) {
            using S = icu::DateFormatSymbols;
            for (auto context : {S::FORMAT, S::STANDALONE}) {
                for (auto width : {S::WIDE, S::ABBREVIATED}) {
                    bool abbreviated = width == S::ABBREVIATED;
                    int count = 0;
                    const auto* months = symbols.getMonths(count, context, width);
                    months_ = namesOf(months, count, 0, abbreviated, std::move(months_));
                    // Weekday arrays are indexed by ICU's day of the week; index 0 is unused.
                    const auto* weekdays = symbols.getWeekdays(count, context, width);
                    weekdays_ = namesOf(weekdays, count, 1, abbreviated, std::move(weekdays_));
                }
            }
            longestFirst(months_);
            longestFirst(weekdays_);
        }
        if (calendar_) {
            status = U_ZERO_ERROR;
            calendar_->setTime(static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      clock.wallNow().time_since_epoch())
                                                      .count()),
                               status);
            today_ = {calendar_->get(UCAL_YEAR, status), calendar_->get(UCAL_MONTH, status) + 1,
                      calendar_->get(UCAL_DATE, status)};
            todayWeekday_ = calendar_->get(UCAL_DAY_OF_WEEK, status);
            if (U_FAILURE(status)) calendar_.reset();
        }
    }

    std::optional<platform::DateMatch> first() {
        if (!calendar_) return std::nullopt;
        for (std::size_t i = 0; i < s_.size(); ++i) {
            if (!words_.startsWord(i)) continue;
            std::optional<Found> best;
            for (auto candidate : {weekdayHeaded(i), monthFirst(i), dayFirst(i), numeric(i), relativeWord(i)})
                if (candidate && (!best || candidate->end > best->end)) best = candidate;
            for (const auto& pattern : patterns_)
                if (auto candidate = written(pattern, i); candidate && (!best || candidate->end > best->end))
                    best = candidate;
            if (best) return platform::DateMatch{i, best->end - i, best->date};
        }
        return std::nullopt;
    }

private:
    bool endsWord(std::size_t i) const { return words_.isBoundary(i); }
    bool isDigit(std::size_t i) const { return i < s_.size() && s_[i] >= u'0' && s_[i] <= u'9'; }
    bool isSpace(std::size_t i) const { return i < s_.size() && isSpaceUnit(s_[i]); }

    // One or more spaces; none when there is no space.
    std::optional<std::size_t> spaces(std::size_t i) const {
        std::size_t j = i;
        while (isSpace(j)) ++j;
        return j > i ? std::optional(j) : std::nullopt;
    }
    // An optional comma, then at least one space.
    std::optional<std::size_t> separator(std::size_t i) const {
        if (i < s_.size() && s_[i] == u',') ++i;
        return spaces(i);
    }

    // A number of `min` to `max` ASCII digits that no further digit follows.
    std::optional<std::pair<int, std::size_t>> number(std::size_t i, std::size_t min, std::size_t max) const {
        std::size_t j = i;
        int value = 0;
        while (isDigit(j) && j - i < max) value = value * 10 + (s_[j++] - u'0');
        if (j - i < min || isDigit(j)) return std::nullopt;
        return std::pair{value, j};
    }

    bool matchesIgnoringCase(std::size_t i, std::u16string_view word) const {
        if (i + word.size() > s_.size()) return false;
        icu::UnicodeString here(false, s_.data() + i, static_cast<int32_t>(word.size()));
        icu::UnicodeString other(false, word.data(), static_cast<int32_t>(word.size()));
        return here.caseCompare(other, U_FOLD_CASE_DEFAULT) == 0;
    }

    // A whole name at i (an abbreviation may carry a point): its value and where it ends.
    std::optional<std::pair<const Name*, std::size_t>> name(const std::vector<Name>& names, std::size_t i) const {
        for (const auto& candidate : names) {
            if (!matchesIgnoringCase(i, candidate.text)) continue;
            std::size_t end = i + candidate.text.size();
            if (!endsWord(end)) continue;
            if (candidate.abbreviated && end < s_.size() && s_[end] == u'.') ++end;
            return std::pair{&candidate, end};
        }
        return std::nullopt;
    }

    // A day of the month, with an English ordinal ending ("5th") or a following point ("5." in German).
    std::optional<std::pair<int, std::size_t>> dayNumber(std::size_t i) const {
        auto day = number(i, 1, 2);
        if (!day) return std::nullopt;
        std::size_t end = day->second;
        for (std::u16string_view suffix : {u"st", u"nd", u"rd", u"th"})
            if (matchesIgnoringCase(end, suffix) && endsWord(end + 2)) {
                end += 2;
                break;
            }
        if (end == day->second && end < s_.size() && s_[end] == u'.' && isSpace(end + 1)) ++end;
        if (!endsWord(end)) return std::nullopt;
        return std::pair{day->first, end};
    }

    // ", 2024" after a day; the year and where it ends.
    std::optional<std::pair<int, std::size_t>> trailingYear(std::size_t i) const {
        auto at = separator(i);
        if (!at) return std::nullopt;
        auto year = number(*at, 4, 4);
        if (!year || !endsWord(year->second)) return std::nullopt;
        return year;
    }

    std::optional<Found> dated(std::size_t end, DayOfYear day, int daysLater = 0) const {
        auto date = dateOf(day, daysLater);
        if (!date) return std::nullopt;
        return Found{end, *date};
    }

    // "March 5", "March 5th, 2024", "Mar. 5 2024", "March 2024".
    std::optional<Found> monthFirst(std::size_t i) const {
        auto month = name(months_, i);
        if (!month) return std::nullopt;
        auto at = spaces(month->second);
        if (!at) return std::nullopt;
        if (auto day = dayNumber(*at)) {
            if (auto year = trailingYear(day->second))
                return dated(year->second, {year->first, month->first->value, day->first});
            return dated(day->second, {today_.year, month->first->value, day->first});
        }
        auto year = number(*at, 4, 4);
        if (!year || !endsWord(year->second)) return std::nullopt;
        return dated(year->second, {year->first, month->first->value, 1});
    }

    // "5 March", "5th of March, 2024", "5. März 2024".
    std::optional<Found> dayFirst(std::size_t i) const {
        auto day = dayNumber(i);
        if (!day) return std::nullopt;
        auto at = spaces(day->second);
        if (!at) return std::nullopt;
        if (matchesIgnoringCase(*at, u"of") && endsWord(*at + 2))
            if (auto afterOf = spaces(*at + 2)) at = afterOf;
        auto month = name(months_, *at);
        if (!month) return std::nullopt;
        if (auto year = trailingYear(month->second))
            return dated(year->second, {year->first, month->first->value, day->first});
        return dated(month->second, {today_.year, month->first->value, day->first});
    }

    // A date headed by its weekday, or a full weekday name alone.
    std::optional<Found> weekdayHeaded(std::size_t i) const {
        auto weekday = name(weekdays_, i);
        if (!weekday) return std::nullopt;
        if (auto at = separator(weekday->second)) {
            auto rest = monthFirst(*at);
            if (!rest) rest = dayFirst(*at);
            if (rest) return rest;
        }
        if (weekday->first->abbreviated) return std::nullopt;
        int ahead = (weekday->first->value - todayWeekday_ + 7) % 7;
        return dated(weekday->second, today_, ahead);
    }

    std::optional<Found> relativeWord(std::size_t i) const {
        for (const auto& word : relativeWords_)
            if (matchesIgnoringCase(i, word.text) && endsWord(i + word.text.size()))
                return dated(i + word.text.size(), today_, word.daysLater);
        return std::nullopt;
    }

    // The date written in one of the locale's own patterns ("y年M月d日", "d. MMMM y"). Spaces in the pattern stand
    // for any run of spaces, other literal text must be there in any letter case.
    std::optional<Found> written(const Pattern& pattern, std::size_t i) const {
        std::optional<int> year, month, day;
        std::size_t at = i;
        for (const auto& piece : pattern) {
            if (piece.field == 0) {
                for (char16_t c : piece.literal) {
                    if (isSpaceUnit(c)) {
                        auto after = spaces(at);
                        if (!after) return std::nullopt;
                        at = *after;
                    } else if (at < s_.size() && u_foldCase(s_[at], U_FOLD_CASE_DEFAULT) ==
                                                     u_foldCase(c, U_FOLD_CASE_DEFAULT)) {
                        ++at;
                    } else {
                        return std::nullopt;
                    }
                }
                continue;
            }
            if (piece.field == u'y') {
                auto found = number(at, 2, 4);
                if (!found || found->second - at == 3) return std::nullopt;
                year = found->second - at == 2 ? withCentury(found->first) : found->first;
                at = found->second;
            } else if (piece.field == u'E') {
                auto found = name(weekdays_, at);
                if (!found) return std::nullopt;
                at = found->second;
            } else if (piece.field == u'M' && piece.width >= 3) {
                auto found = name(months_, at);
                if (!found) return std::nullopt;
                month = found->first->value;
                at = found->second;
            } else {
                auto found = number(at, 1, 2);
                if (!found) return std::nullopt;
                (piece.field == u'M' ? month : day) = found->first;
                at = found->second;
            }
        }
        if (!month || !day || !endsWord(at)) return std::nullopt;
        // "February 29, 2023" is not the 29th of this February.
        if (!year && trailingYear(at)) return std::nullopt;
        return dated(at, {year.value_or(today_.year), *month, *day});
    }

    std::optional<Found> numeric(std::size_t i) const {
        auto first = number(i, 1, 4);
        if (!first || first->second >= s_.size()) return std::nullopt;
        char16_t mark = s_[first->second];
        auto second = number(first->second + 1, 1, 2);
        if (!second || second->second >= s_.size() || s_[second->second] != mark) return std::nullopt;
        std::size_t firstDigits = first->second - i;
        std::size_t thirdAt = second->second + 1;
        if (firstDigits == 4 && (mark == u'-' || mark == u'/' || mark == u'.')) {
            auto day = number(thirdAt, 1, 2);
            if (!day || !endsWord(day->second)) return std::nullopt;
            return dated(day->second, {first->first, second->first, day->first});
        }
        if (firstDigits > 2) return std::nullopt;
        if (mark == u'/') {
            auto year = number(thirdAt, 2, 4);
            if (!year || year->second - thirdAt == 3 || !endsWord(year->second)) return std::nullopt;
            int fullYear = year->second - thirdAt == 2 ? withCentury(year->first) : year->first;
            if (dayBeforeMonth_) return dated(year->second, {fullYear, second->first, first->first});
            return dated(year->second, {fullYear, first->first, second->first});
        }
        if (mark == u'.') {
            auto year = number(thirdAt, 4, 4);
            if (!year || !endsWord(year->second)) return std::nullopt;
            return dated(year->second, {year->first, second->first, first->first});
        }
        return std::nullopt;
    }

    // A two-digit year lies within 80 years before and 20 years after the current one.
    int withCentury(int shortYear) const {
        int year = today_.year / 100 * 100 + shortYear;
        if (year > today_.year + 20) year -= 100;
        if (year <= today_.year - 80) year += 100;
        return year;
    }

    // Noon of that day, offset by whole days; none for a day the calendar does not have.
    std::optional<SystemTime> dateOf(DayOfYear day, int daysLater = 0) const {
        if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        calendar_->clear();
        calendar_->setLenient(false);
        calendar_->set(day.year, day.month - 1, day.day, 12, 0, 0);
        calendar_->getTime(status);  // a strict calendar rejects February 30 here
        if (U_FAILURE(status)) return std::nullopt;
        calendar_->setLenient(true);
        if (daysLater != 0) calendar_->add(UCAL_DATE, daysLater, status);
        UDate millis = calendar_->getTime(status);
        if (U_FAILURE(status)) return std::nullopt;
        return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
            std::chrono::duration<double, std::milli>(millis)));
    }
    std::u16string_view s_;
    WordBoundaries words_;
    std::unique_ptr<icu::Calendar> calendar_;
    std::vector<RelativeWord> relativeWords_;
    std::vector<Pattern> patterns_;
    bool dayBeforeMonth_ = false;
    std::vector<Name> months_;
    std::vector<Name> weekdays_;
    DayOfYear today_{};
    int todayWeekday_ = 1;
};

} // namespace

std::optional<platform::DateMatch> IcuDateDetector::firstDate(std::u16string_view text) {
    return Scanner(text, clock_, locale_).first();
}

} // namespace quillory
