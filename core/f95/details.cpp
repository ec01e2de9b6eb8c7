/*
 * Builds the `GameDetails` the library stores from a forum search entry. Prefix ids are scanned in
 * order, separately for the engine and for the development status. The entry's unix timestamp
 * becomes a UTC calendar date through `civil_from_days`. The preview cover address is rewritten to
 * the attachments host.
 */
#include "core/f95/details.hpp"

#include "core/text/unicode.hpp"

#include <cstdio>
#include <utility>

namespace veskaro {

namespace {

std::optional<Engine> engine_of_prefix(std::uint32_t prefix)
{
    // Ids 5, 12, 14, 17 and 47 return `Other` here, and that ends the scan in
    // `engine_from_prefixes`. So {5, 7} gives `Other`, not `RenPy`, while an unlisted id such as
    // 18 is skipped.
    switch (prefix) {
    case 1:
        return Engine::Qsp;
    case 2:
        return Engine::RpgMaker;
    case 3:
        return Engine::Unity;
    case 4:
        return Engine::Html;
    case 6:
        return Engine::Java;
    case 7:
        return Engine::RenPy;
    case 8:
        return Engine::Flash;
    case 30:
        return Engine::WolfRpg;
    case 31:
        return Engine::Unreal;
    case 116:
        return Engine::Godot;
    case 5:
    case 12:
    case 14:
    case 17:
    case 47:
        return Engine::Other;
    default:
        return std::nullopt;
    }
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to the proleptic Gregorian date (Howard Hinnant's civil_from_days), in
// 64-bit arithmetic so every day count that unix seconds can give converts without overflow.
CivilDate civil_from_days(std::int64_t days)
{
    // Worked case: days 1 shifts to 719469, which gives era 4, day_of_era 135081, year_of_era 369,
    // day_of_year 307 and shifted_month 10. That yields day 2 and month 1, and because the month
    // is at most 2 the year becomes 369 + 1600 + 1, so the date is 1970-01-02.
    days += 719468;
    std::int64_t const era = (days >= 0 ? days : days - 146096) / 146097;
    auto const day_of_era = static_cast<std::uint64_t>(days - era * 146097);
    auto const year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    auto const day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    auto const shifted_month = (5 * day_of_year + 2) / 153;
    auto const day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    auto const month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    std::int64_t const year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return { year, month, day };
}

bool is_blank(std::string_view text)
{
    return text::trim_white_space(text).empty();
}

}

Engine engine_from_prefixes(std::span<std::uint32_t const> prefixes)
{
    // Unknown ids are skipped, so {18, 7} still finds `RenPy` at the second id.
    for (auto const prefix : prefixes) {
        if (auto const engine = engine_of_prefix(prefix))
            return *engine;
    }
    return Engine::Other;
}

DevStatus dev_status_from_prefixes(std::span<std::uint32_t const> prefixes)
{
    // The first status id in the list wins: {7, 20} gives `OnHold`.
    for (auto const prefix : prefixes) {
        switch (prefix) {
        case 18:
            return DevStatus::Completed;
        case 20:
            return DevStatus::OnHold;
        case 22:
            return DevStatus::Abandoned;
        default:
            break;
        }
    }
    return DevStatus::Ongoing;
}

std::optional<std::string> ymd_from_unix(std::int64_t seconds)
{
    // Zero and negative timestamps are treated as having no date.
    if (seconds < 1)
        return std::nullopt;
    auto const date = civil_from_days(seconds / 86400);
    // The buffer has room for any year that a 64-bit day count can produce, so the snprintf never
    // truncates.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
    return std::string(buffer);
}

std::string full_size_cover_url(std::string_view cover, ImageHosts const& hosts)
{
    auto const preview = "https://" + hosts.preview + "/";
    std::string url(cover);
    if (auto const at = url.find(preview); at != std::string::npos)
        url.replace(at, preview.size(), "https://" + hosts.attachments + "/");
    return url;
}

GameDetails game_details_from_entry(FeedEntry const& entry, ImageHosts const& hosts)
{
    GameDetails details;
    details.title = entry.title;
    // A version that is empty or only white space is stored as "Unknown".
    details.latest_version = is_blank(entry.version) ? std::string("Unknown") : entry.version;
    details.developer = entry.creator;
    details.thread_updated = ymd_from_unix(entry.ts);
    // An entry with no cover leaves `cover_url` at its default.
    if (!entry.cover.empty())
        details.cover_url = full_size_cover_url(entry.cover, hosts);
    details.dev_status = dev_status_from_prefixes(entry.prefixes);
    details.engine = engine_from_prefixes(entry.prefixes);
    return details;
}

}
