/*
 * Maps rows of the `games` table to `Game` values and back, and reads and writes `meta` settings,
 * each operation through its own prepared Statement. Reads go through GameColumns, which finds
 * each column's index by name for one statement, and game_from_row, which converts the columns:
 * enum-like text is parsed, paths stay raw bytes and the rating is clamped. Writes share
 * update_game, which binds the id as ?1 before a callback binds the rest, and bind_details, which
 * gives insert_game and update_game_details the same parameters 2 to 8.
 */
#include "core/store/store.hpp"

#include "core/store/json_text.hpp"
#include "core/store/labels.hpp"
#include "core/text/unicode.hpp"
#include "core/util/try.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace veskaro {

namespace {

// Where each field of `Game` sits in a row, looked up by name once per statement.
struct GameColumns {
    // The order of these fields must match the order of the initializers in `of`, since the
    // aggregate is filled by position: a swap would read one column as another.
    int id, title, developer, engine, dev_status, latest_version, thread_updated, changelog, cover_url, cover_file,
        installed_version, played_version, added_at, details_at, checked_at, game_dir, launch_path, local_engine,
        playtime_secs, sessions, last_played, notes, rating, labels, muted;

    // Any name the statement lacks fails the whole lookup, so a query feeding game_from_row must
    // return every one of these columns.
    static DbResult<GameColumns> of(Statement const& row)
    {
        return GameColumns {
            TRY(row.column_index("id")),
            TRY(row.column_index("title")),
            TRY(row.column_index("developer")),
            TRY(row.column_index("engine")),
            TRY(row.column_index("dev_status")),
            TRY(row.column_index("latest_version")),
            TRY(row.column_index("thread_updated")),
            TRY(row.column_index("changelog")),
            TRY(row.column_index("cover_url")),
            TRY(row.column_index("cover_file")),
            TRY(row.column_index("installed_version")),
            TRY(row.column_index("played_version")),
            TRY(row.column_index("added_at")),
            TRY(row.column_index("details_at")),
            TRY(row.column_index("checked_at")),
            TRY(row.column_index("game_dir")),
            TRY(row.column_index("launch_path")),
            TRY(row.column_index("local_engine")),
            TRY(row.column_index("playtime_secs")),
            TRY(row.column_index("sessions")),
            TRY(row.column_index("last_played")),
            TRY(row.column_index("notes")),
            TRY(row.column_index("rating")),
            TRY(row.column_index("labels")),
            TRY(row.column_index("muted")),
        };
    }
};

// A path as the file system gave it, byte for byte: a folder name that is not valid UTF-8 must
// still name that folder when read back. Decoding is for what the page shows (the cards).
DbResult<std::optional<std::string>> optional_path_bytes(Statement const& row, int index)
{
    // A NULL column gives none, so an unset folder stays distinct from an empty path.
    auto const bytes = TRY(row.optional_raw_text(index));
    if (!bytes)
        return std::nullopt;
    // Copies the bytes into a string the Game owns.
    return std::string(*bytes);
}

// Each TRY returns the first column that fails to read, so a Game comes back whole or not at all.
DbResult<Game> game_from_row(Statement const& row, GameColumns const& at)
{
    Game game;
    game.id = TRY(row.integer(at.id));
    game.title = TRY(row.text(at.title));
    game.developer = TRY(row.text(at.developer));
    game.engine = engine_from_text(TRY(row.text(at.engine)));
    game.dev_status = dev_status_from_text(TRY(row.text(at.dev_status)));
    game.latest_version = TRY(row.text(at.latest_version));
    game.thread_updated = TRY(row.optional_text(at.thread_updated));
    game.changelog = TRY(row.optional_text(at.changelog));
    game.cover_url = TRY(row.optional_text(at.cover_url));
    game.cover_file = TRY(row.optional_text(at.cover_file));
    game.installed_version = TRY(row.optional_text(at.installed_version));
    game.played_version = TRY(row.optional_text(at.played_version));
    game.added_at = TRY(row.integer(at.added_at));
    game.details_at = TRY(row.optional_integer(at.details_at));
    game.checked_at = TRY(row.optional_integer(at.checked_at));
    game.game_dir = TRY(optional_path_bytes(row, at.game_dir));
    game.launch_path = TRY(optional_path_bytes(row, at.launch_path));
    // A NULL engine leaves `local_engine` at the Game's default instead of parsing empty text.
    if (auto const local_engine = TRY(row.optional_text(at.local_engine)))
        game.local_engine = local_engine_from_text(*local_engine);
    game.playtime_secs = TRY(row.integer(at.playtime_secs));
    game.sessions = TRY(row.integer(at.sessions));
    game.last_played = TRY(row.optional_integer(at.last_played));
    game.notes = TRY(row.text(at.notes));
    // Clamping before the narrowing cast keeps stray values in range: a stored 9 reads as 5 and -1
    // as 0, never wrapping through uint8_t.
    game.rating = static_cast<std::uint8_t>(std::clamp<std::int64_t>(TRY(row.integer(at.rating)), 0, 5));
    game.labels = parse_labels(TRY(row.text(at.labels)));
    // Any nonzero value reads as muted.
    game.muted = TRY(row.integer(at.muted)) != 0;
    return game;
}

// Runs an UPDATE or DELETE keyed by ?1 = id whose remaining parameters `bind` fills in.
template<typename Bind>
DbResult<void> update_game(Database& db, std::int64_t id, std::string_view sql, Bind&& bind)
{
    // The id is bound before `bind` runs, and any binding failure returns before the statement
    // runs.
    auto statement = TRY(db.prepare(sql));
    TRY_VOID(statement.bind_integer(1, id));
    TRY_VOID(bind(statement));
    return statement.run();
}

// For statements that need no parameter but the id.
DbResult<void> no_more(Statement&)
{
    return {};
}

}

DbResult<std::optional<Game>> get_game(Database& db, std::int64_t id)
{
    // Only the first row is stepped.
    auto statement = TRY(db.prepare("SELECT * FROM games WHERE id = ?1"));
    TRY_VOID(statement.bind_integer(1, id));
    if (!TRY(statement.step()))
        return std::nullopt;
    // The column indices are looked up on this freshly prepared statement.
    return TRY(game_from_row(statement, TRY(GameColumns::of(statement))));
}

DbResult<void> for_each_game(Database& db, std::function<void(Game&&)> const& visit)
{
    // NOCASE folds only ASCII letters, so other letters sort by their bytes; the id breaks ties
    // between equal titles, so the order is fixed.
    auto statement = TRY(db.prepare("SELECT * FROM games ORDER BY title COLLATE NOCASE, id"));
    auto const columns = TRY(GameColumns::of(statement));
    // Each game is handed to `visit` as soon as it is read; a failing row returns its error after
    // the earlier rows were visited.
    while (TRY(statement.step()))
        visit(TRY(game_from_row(statement, columns)));
    return {};
}

DbResult<std::vector<Game>> list_games(Database& db)
{
    std::vector<Game> games;
    TRY_VOID(for_each_game(db, [&](Game&& game) { games.push_back(std::move(game)); }));
    return games;
}

DbResult<bool> game_exists(Database& db, std::int64_t id)
{
    // Reads and converts the whole row, so a row that cannot be read fails here too.
    return TRY(get_game(db, id)).has_value();
}

// Binds a game's forum details to parameters 2 to 8, the same in the insert and the refresh.
static DbResult<void> bind_details(Statement& statement, GameDetails const& details)
{
    // Parameter 1 is left for the id, so every statement using this helper numbers its own
    // parameters from 9.
    TRY_VOID(statement.bind_text(2, details.title));
    TRY_VOID(statement.bind_text(3, details.developer));
    TRY_VOID(statement.bind_text(4, to_text(details.engine)));
    TRY_VOID(statement.bind_text(5, to_text(details.dev_status)));
    TRY_VOID(statement.bind_text(6, details.latest_version));
    TRY_VOID(statement.bind_optional_text(7, details.thread_updated));
    return statement.bind_optional_text(8, details.cover_url);
}

DbResult<void> insert_game(Database& db, std::int64_t id, GameDetails const& details)
{
    // Read once so all three times below hold the same second.
    auto const now = now_unix_secs();
    // ?9 is bound once and used three times, so added, details and check times are equal.
    auto statement = TRY(db.prepare(
        "INSERT INTO games (id, title, developer, engine, dev_status, latest_version, thread_updated,\n"
        "        cover_url, added_at, details_at, checked_at)\n"
        "    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?9)"));
    TRY_VOID(statement.bind_integer(1, id));
    TRY_VOID(bind_details(statement, details));
    TRY_VOID(statement.bind_integer(9, now));
    return statement.run();
}

DbResult<void> set_installed_version(Database& db, std::int64_t id, std::optional<std::string> const& version)
{
    return update_game(db, id, "UPDATE games SET installed_version = ?2 WHERE id = ?1",
        [&](Statement& s) { return s.bind_optional_text(2, version); });
}

DbResult<void> set_played_version(Database& db, std::int64_t id, std::optional<std::string> const& version)
{
    return update_game(db, id, "UPDATE games SET played_version = ?2 WHERE id = ?1",
        [&](Statement& s) { return s.bind_optional_text(2, version); });
}

DbResult<void> set_game_rating(Database& db, std::int64_t id, std::uint8_t rating)
{
    return update_game(db, id, "UPDATE games SET rating = ?2 WHERE id = ?1",
        [&](Statement& s) { return s.bind_integer(2, std::min<std::int64_t>(rating, 5)); });
}

DbResult<void> set_game_location(Database& db, std::int64_t id, std::optional<GameLocation> const& location)
{
    return update_game(db, id, "UPDATE games SET game_dir = ?2, launch_path = ?3, local_engine = ?4 WHERE id = ?1",
        [&](Statement& s) -> DbResult<void> {
            // No location clears the folder, launch file and engine together, so they are never
            // left half set.
            if (!location) {
                TRY_VOID(s.bind_null(2));
                TRY_VOID(s.bind_null(3));
                return s.bind_null(4);
            }
            // Stored as the bytes the file system gave, so they read back byte for byte.
            TRY_VOID(s.bind_text(2, location->folder.native()));
            TRY_VOID(s.bind_text(3, location->launch.native()));
            return s.bind_text(4, to_text(location->engine));
        });
}

DbResult<void> add_play_session(Database& db, std::int64_t id, std::int64_t seconds)
{
    return update_game(db, id,
        "UPDATE games SET playtime_secs = playtime_secs + ?2, sessions = sessions + 1, last_played = ?3\n"
        "    WHERE id = ?1",
        [&](Statement& s) -> DbResult<void> {
            // A negative duration adds nothing, but the session still counts: -30 adds 0 seconds
            // and one session.
            TRY_VOID(s.bind_integer(2, std::max<std::int64_t>(seconds, 0)));
            return s.bind_integer(3, now_unix_secs());
        });
}

DbResult<void> set_cover_file(Database& db, std::int64_t id, std::optional<std::string> const& path)
{
    return update_game(db, id, "UPDATE games SET cover_file = ?2 WHERE id = ?1",
        [&](Statement& s) { return s.bind_optional_text(2, path); });
}

DbResult<std::vector<std::int64_t>> list_game_ids(Database& db)
{
    // Ascending by id.
    auto statement = TRY(db.prepare("SELECT id FROM games ORDER BY id"));
    int const column = TRY(statement.column_index("id"));
    std::vector<std::int64_t> ids;
    while (TRY(statement.step()))
        ids.push_back(TRY(statement.integer(column)));
    return ids;
}

DbResult<void> set_latest_version(Database& db, std::int64_t id, std::string_view version, std::int64_t checked_at)
{
    // The check time comes from the caller, not from the clock here.
    return update_game(db, id, "UPDATE games SET latest_version = ?2, checked_at = ?3 WHERE id = ?1",
        [&](Statement& s) -> DbResult<void> {
            TRY_VOID(s.bind_text(2, version));
            return s.bind_integer(3, checked_at);
        });
}

DbResult<void> update_game_details(Database& db, std::int64_t id, GameDetails const& details,
    std::optional<std::string> const& cover_file, std::int64_t at)
{
    // ?10 sets both details_at and checked_at, so a refresh counts as a check at the same time.
    return update_game(db, id,
        "UPDATE games SET title = ?2, developer = ?3, engine = ?4, dev_status = ?5, latest_version = ?6,\n"
        "        thread_updated = ?7, cover_url = ?8, cover_file = ?9, details_at = ?10, checked_at = ?10\n"
        "    WHERE id = ?1",
        [&](Statement& s) -> DbResult<void> {
            TRY_VOID(bind_details(s, details));
            TRY_VOID(s.bind_optional_text(9, cover_file));
            return s.bind_integer(10, at);
        });
}

DbResult<void> set_game_notes(Database& db, std::int64_t id, std::string_view notes)
{
    return update_game(db, id, "UPDATE games SET notes = ?2 WHERE id = ?1",
        [&](Statement& s) { return s.bind_text(2, notes); });
}

DbResult<void> delete_game(Database& db, std::int64_t id)
{
    // DELETE needs only the id, so no further binding is done.
    return update_game(db, id, "DELETE FROM games WHERE id = ?1", no_more);
}

DbResult<std::optional<std::string>> meta_get(Database& db, std::string_view key)
{
    auto statement = TRY(db.prepare("SELECT value FROM meta WHERE key = ?1"));
    TRY_VOID(statement.bind_text(1, key));
    if (!TRY(statement.step()))
        return std::nullopt;
    // A row that exists is read by column name.
    return TRY(statement.text("value"));
}

DbResult<void> meta_set(Database& db, std::string_view key, std::string_view value)
{
    // The upsert keeps one row per key, updating its value in place instead of failing on a second
    // insert.
    auto statement = TRY(db.prepare(
        "INSERT INTO meta (key, value) VALUES (?1, ?2)\n"
        "    ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    TRY_VOID(statement.bind_text(1, key));
    TRY_VOID(statement.bind_text(2, value));
    return statement.run();
}

DbResult<void> meta_delete(Database& db, std::string_view key)
{
    // A key without a row deletes nothing and still succeeds.
    auto statement = TRY(db.prepare("DELETE FROM meta WHERE key = ?1"));
    TRY_VOID(statement.bind_text(1, key));
    return statement.run();
}

std::string labels_json(std::span<std::string const> labels)
{
    // Starts empty, so the result holds only the array appended here.
    std::string out;
    append_json_strings(out, labels);
    return out;
}

std::int64_t now_unix_secs()
{
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives a negative count, stored as 0 instead.
    return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count(), 0);
}

}
