/*
 * Turns one F95Checker game into a library row. A new game goes through insert_checker_game, which
 * writes a row from the imported game alone. A known game goes through fill_values, which weighs
 * the stored game against the imported one, and then fill_checker_game writes the result over the
 * stored row. The fill touches only the user's columns and never the forum details. Each statement
 * is prepared on every call and bound by position, so the numbered placeholders in the SQL and the
 * bind indices must change together.
 */
#include "app/import/checker_merge.hpp"

#include <core/store/store.hpp>
#include <core/text/unicode.hpp>
#include <core/util/try.hpp>

#include <algorithm>

namespace veskaro {

namespace {

// Either side may be empty: the larger of two times, else whichever one is present, else none. For
// example, 100 and 250 give 250, and none with 40 gives 40.
template<typename T>
std::optional<T> later(std::optional<T> const& a, std::optional<T> const& b)
{
    if (a && b)
        return std::max(*a, *b);
    return a ? a : b;
}

// The stored labels stay first and in their order, and each imported label not yet present is
// appended. Matching is by exact text, and an imported label given twice is added once: [a, b]
// joined with [b, c, c] gives [a, b, c].
std::vector<std::string> joined_labels(std::vector<std::string> labels, std::vector<std::string> const& imported)
{
    for (auto const& label : imported) {
        if (std::ranges::find(labels, label) == labels.end())
            labels.push_back(label);
    }
    return labels;
}

std::int64_t muted_flag(bool muted)
{
    return muted ? 1 : 0;
}

}

FillValues fill_values(Game const& stored, CheckerGame const& imported)
{
    FillValues values;
    // A stored version counts as set whenever it has a value, even empty text; only a missing one
    // is filled.
    values.installed_version = stored.installed_version ? stored.installed_version : imported.installed_version;
    values.played_version = stored.played_version ? stored.played_version : imported.played_version;
    // Zero playtime is a gap. A stored 120 stays even when the import says 5000.
    values.playtime_secs = stored.playtime_secs > 0 ? stored.playtime_secs : imported.playtime_secs;
    values.last_played = later(stored.last_played, imported.last_played);
    // Notes of only white space count as empty and are replaced whole; otherwise the imported
    // notes are dropped, not appended.
    values.notes = text::trim_white_space(stored.notes).empty() ? imported.notes : stored.notes;
    // A rating of 0 means unrated. The imported rating is capped, so 7 is written as 5.
    values.rating = stored.rating != 0 ? stored.rating : std::min<std::uint8_t>(imported.rating, 5);
    values.labels = joined_labels(stored.labels, imported.labels);
    values.muted = stored.muted || imported.muted;
    // The earlier added time wins: stored 1700 and imported 1500 give 1500. With no imported time
    // the stored one stays.
    values.added_at = imported.added_at ? std::min(stored.added_at, *imported.added_at) : stored.added_at;
    return values;
}

DbResult<void> insert_checker_game(Database& db, CheckerGame const& game, std::int64_t now)
{
    // details_at and checked_at are NULL in the SQL itself, so the placeholders skip them. From
    // installed_version on, ?n is one less than the column's place in the list.
    auto statement = TRY(db.prepare(
        "INSERT INTO games (id, title, developer, engine, dev_status, latest_version, thread_updated, cover_url,\n"
        "        added_at, details_at, checked_at, installed_version, played_version, playtime_secs, sessions,\n"
        "        last_played, notes, rating, labels, muted)\n"
        "    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL, NULL, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)"));
    TRY_VOID(statement.bind_integer(1, game.id));
    TRY_VOID(statement.bind_text(2, game.title));
    TRY_VOID(statement.bind_text(3, game.developer));
    TRY_VOID(statement.bind_text(4, to_text(game.engine)));
    TRY_VOID(statement.bind_text(5, to_text(game.dev_status)));
    TRY_VOID(statement.bind_text(6, game.latest_version));
    TRY_VOID(statement.bind_optional_text(7, game.thread_updated));
    TRY_VOID(statement.bind_optional_text(8, game.cover_url));
    TRY_VOID(statement.bind_integer(9, game.added_at.value_or(now)));
    TRY_VOID(statement.bind_optional_text(10, game.installed_version));
    TRY_VOID(statement.bind_optional_text(11, game.played_version));
    TRY_VOID(statement.bind_integer(12, game.playtime_secs));
    // Sessions start at one when any playtime came over, else zero.
    TRY_VOID(statement.bind_integer(13, game.playtime_secs > 0 ? 1 : 0));
    TRY_VOID(statement.bind_optional_integer(14, game.last_played));
    TRY_VOID(statement.bind_text(15, game.notes));
    TRY_VOID(statement.bind_integer(16, std::min<std::uint8_t>(game.rating, 5)));
    TRY_VOID(statement.bind_text(17, labels_json(game.labels)));
    TRY_VOID(statement.bind_integer(18, muted_flag(game.muted)));
    return statement.run();
}

DbResult<void> fill_checker_game(Database& db, std::int64_t id, FillValues const& values)
{
    auto statement = TRY(db.prepare(
        "UPDATE games SET installed_version = ?2, played_version = ?3, playtime_secs = ?4, last_played = ?5,\n"
        "        notes = ?6, rating = ?7, labels = ?8, muted = ?9, added_at = ?10\n"
        "    WHERE id = ?1"));
    TRY_VOID(statement.bind_integer(1, id));
    TRY_VOID(statement.bind_optional_text(2, values.installed_version));
    TRY_VOID(statement.bind_optional_text(3, values.played_version));
    TRY_VOID(statement.bind_integer(4, values.playtime_secs));
    TRY_VOID(statement.bind_optional_integer(5, values.last_played));
    TRY_VOID(statement.bind_text(6, values.notes));
    TRY_VOID(statement.bind_integer(7, values.rating));
    TRY_VOID(statement.bind_text(8, labels_json(values.labels)));
    TRY_VOID(statement.bind_integer(9, muted_flag(values.muted)));
    TRY_VOID(statement.bind_integer(10, values.added_at));
    return statement.run();
}

}
