#include "core/f95checker/checker_library.hpp"

#include <base/ascii.hpp>

#include "core/f95/details.hpp"
#include "core/f95checker/checker_values.hpp"
#include "core/f95checker/database_copy.hpp"
#include "core/store/database.hpp"
#include "core/text/unicode.hpp"
#include "core/util/try.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <set>
#include <string_view>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

using IdNames = std::map<std::int64_t, std::string>;

constexpr char const* NO_GAMES_TABLE_TEXT = "that file isn't an F95Checker library (it has no games table)";

// Names the copies of one run apart, so that reads may run side by side.
std::atomic<std::uint64_t> s_copy_counter { 0 };

// The columns of `games` that the reader uses, in the order they are selected.
constexpr std::array<std::string_view, 20> GAME_COLUMNS {
    "id", "custom", "name", "version", "developer", "type", "status", "added_on", "last_updated", "last_launched",
    "playtime", "rating", "finished", "installed", "archived", "executables", "labels", "tab", "notes", "image_url",
};

// F95Checker's type id when the row has none.
constexpr std::int64_t DEFAULT_TYPE_ID = 9;
constexpr std::int64_t DEFAULT_STATUS_ID = 1;

DbResult<bool> table_exists(Database& db, std::string_view table)
{
    auto statement = TRY(db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1"));
    TRY_VOID(statement.bind_text(1, table));
    if (!TRY(statement.step()))
        return false;
    return TRY(statement.integer(0)) > 0;
}

// A bad cell's message with the place it was found, so the user can mend it in F95Checker:
// "table "games", game 12 ("Name"): column "rating" holds text where an integer is expected".
// `row` names the row, e.g. "game 12 ("Name")"; empty when the row can't be named.
DbError cell_error(std::string_view table, std::string const& row, DbError const& error)
{
    auto place = "table \"" + std::string(table) + "\"";
    if (!row.empty())
        place += ", " + row;
    return DbError { place + ": " + error.message };
}

// How a row is named in a bad cell's message: by its id and its name, as far as they can be read.
std::string row_name(std::string_view kind, DbResult<std::int64_t> const& id, DbResult<std::optional<std::string_view>> const& name)
{
    std::string const quoted_name = name && *name && !(*name)->empty() ? "\"" + text::lossy_utf8(**name) + "\"" : "";
    if (!id)
        return quoted_name.empty() ? "" : "the " + std::string(kind) + " named " + quoted_name;
    auto named = std::string(kind) + " " + std::to_string(*id);
    return quoted_name.empty() ? named : named + " (" + quoted_name + ")";
}

// "SELECT id, name FROM labels" or "… FROM tabs"; a later row with the same id wins.
DbResult<IdNames> read_id_names(Database& db, std::string_view table, std::string_view kind)
{
    IdNames names;
    if (!TRY(table_exists(db, table)))
        return names;
    auto statement = TRY(db.prepare("SELECT id, name FROM " + std::string(table)));
    while (TRY(statement.step())) {
        auto const id = statement.integer(0);
        auto const name = statement.text(1);
        if (!id || !name) {
            auto const row = row_name(kind, id, statement.optional_raw_text(1));
            return std::unexpected(cell_error(table, row, id ? name.error() : id.error()));
        }
        names[*id] = text::lossy_utf8(*name);
    }
    return names;
}

// The folder of relative executables; none whenever the settings don't give a usable one.
std::optional<fs::path> read_default_exe_dir(Database& db)
{
    auto exists = table_exists(db, "settings");
    if (!exists || !*exists)
        return std::nullopt;
    auto statement = db.prepare("SELECT default_exe_dir FROM settings");
    if (!statement)
        return std::nullopt;
    auto row = statement->step();
    if (!row || !*row)
        return std::nullopt;
    auto stored = statement->text(0);
    if (!stored)
        return std::nullopt;
    return checker::default_exe_dir(*stored);
}

// The SELECT of the reader's columns. Older F95Checker databases lack later columns, and none
// has `playtime`: a column that is not there reads as NULL, except the thread id.
DbResult<std::string> games_select(Database& db)
{
    std::set<std::string> present;
    auto statement = TRY(db.prepare("SELECT name FROM pragma_table_info('games')"));
    while (TRY(statement.step()))
        present.insert(ascii_lowercase(TRY(statement.text(0))));
    if (!present.contains("id"))
        return std::unexpected(DbError { "the games table has no id column" });
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < GAME_COLUMNS.size(); ++i) {
        std::string const column(GAME_COLUMNS[i]);
        if (i > 0)
            sql += ", ";
        sql += present.contains(column) ? "\"" + column + "\"" : "NULL AS \"" + column + "\"";
    }
    return sql + " FROM games";
}

// Column readers of one row, by the position of the column in GAME_COLUMNS.
class Row {
public:
    explicit Row(Statement const& statement)
        : m_statement(statement)
    {
    }

    static int at(std::string_view column)
    {
        return static_cast<int>(std::ranges::find(GAME_COLUMNS, column) - GAME_COLUMNS.begin());
    }

    DbResult<std::int64_t> required_integer(std::string_view column) const { return m_statement.integer(at(column)); }
    DbResult<std::optional<std::int64_t>> integer(std::string_view column) const { return m_statement.optional_integer(at(column)); }

    // An integer column whose values below 1 mean nothing (times, ids).
    DbResult<std::optional<std::int64_t>> positive(std::string_view column) const
    {
        auto value = TRY(integer(column));
        if (value && *value < 1)
            return std::nullopt;
        return value;
    }

    // A text column; NULL is the empty text, and the text must be valid UTF-8.
    DbResult<std::string> text(std::string_view column) const
    {
        // The bytes as stored: the store's own text reader would already have mended them.
        auto value = TRY(m_statement.optional_raw_text(at(column)));
        if (!value)
            return std::string();
        if (text::lossy_utf8(*value) != *value)
            return std::unexpected(DbError { "column \"" + std::string(column) + "\" holds text that isn't valid UTF-8" });
        return std::string(*value);
    }

    DbResult<std::optional<double>> number(std::string_view column) const { return m_statement.optional_number(at(column)); }

    // The row's game as a bad cell's message names it.
    std::string game_name() const { return row_name("game", required_integer("id"), m_statement.optional_raw_text(at("name"))); }

private:
    Statement const& m_statement;
};

struct ReadContext {
    IdNames labels;
    IdNames tabs;
    std::optional<fs::path> exe_dir;
    checker::CoverIndex covers;
};

// F95Checker's `finished` held "True" or "False" before it held the version last played.
std::optional<std::string> played_version(std::string finished, std::string const& version)
{
    if (finished == "True")
        return checker::non_blank(version);
    if (finished == "False")
        return std::nullopt;
    return checker::non_blank(std::move(finished));
}

// Reads one row into the library: appended as a game or counted as skipped.
DbResult<void> read_row(Row const& row, ReadContext const& context, CheckerLibrary& library)
{
    auto const id = TRY(row.required_integer("id"));
    auto const custom = TRY(row.integer("custom"));
    if (id < 1 || (custom && *custom != 0)) {
        ++library.skipped_custom;
        return {};
    }
    auto const engine = checker::type_engine(TRY(row.integer("type")).value_or(DEFAULT_TYPE_ID));
    if (!engine) {
        ++library.skipped_not_games;
        return {};
    }

    CheckerGame game;
    game.id = id;
    game.engine = *engine;
    auto const image_url = checker::http_url_only(checker::non_blank(TRY(row.text("image_url"))));
    auto const ids = checker::label_ids(TRY(row.text("labels")));
    game.labels = checker::label_names(ids, TRY(row.integer("tab")), context.labels, context.tabs);
    game.title = TRY(row.text("name"));
    auto const version = TRY(row.text("version"));
    game.latest_version = checker::non_blank(version).value_or("Unknown");
    game.developer = TRY(row.text("developer"));
    game.dev_status = checker::status_from_id(TRY(row.integer("status")).value_or(DEFAULT_STATUS_ID));
    if (auto const updated = TRY(row.positive("last_updated")))
        game.thread_updated = ymd_from_unix(*updated);
    if (image_url)
        game.cover_url = full_size_cover_url(*image_url);
    game.installed_version = checker::non_blank(TRY(row.text("installed")));
    game.played_version = played_version(TRY(row.text("finished")), version);
    if (auto const playtime = TRY(row.number("playtime")))
        game.playtime_secs = checker::playtime_from_seconds(*playtime);
    game.last_played = TRY(row.positive("last_launched"));
    game.added_at = TRY(row.positive("added_on"));
    game.notes = text::trim_white_space(TRY(row.text("notes")));
    game.rating = static_cast<std::uint8_t>(std::clamp<std::int64_t>(TRY(row.integer("rating")).value_or(0), 0, 5));
    auto const archived = TRY(row.integer("archived"));
    game.muted = archived && *archived != 0;
    game.launch_path = checker::find_executable(TRY(row.text("executables")), context.exe_dir);
    game.cover_file = context.covers.find(game.id);
    library.games.push_back(std::move(game));
    return {};
}

// None when the file has no games table, so it is no F95Checker library.
DbResult<std::optional<CheckerLibrary>> read_copy(checker::DatabaseCopy const& copy, fs::path const& path)
{
    auto const access = copy.has_rollback_journal() ? Database::Access::ReadWrite : Database::Access::ReadOnly;
    auto db = TRY(Database::open_existing(copy.file(), access));
    if (!TRY(table_exists(db, "games")))
        return std::nullopt;

    ReadContext context;
    context.labels = TRY(read_id_names(db, "labels", "label"));
    context.tabs = TRY(read_id_names(db, "tabs", "tab"));
    context.exe_dir = read_default_exe_dir(db);
    // Listed once for all rows: a large library has as many pictures as games.
    if (path.has_parent_path())
        context.covers = checker::CoverIndex(path.parent_path() / "images");

    CheckerLibrary library;
    library.path = path;
    auto statement = TRY(db.prepare(TRY(games_select(db))));
    Row const row(statement);
    while (TRY(statement.step())) {
        if (auto read = read_row(row, context, library); !read)
            return std::unexpected(cell_error("games", row.game_name(), read.error()));
    }
    return library;
}

}

std::expected<CheckerLibrary, std::string> read_checker_library(fs::path const& path, CheckerReadOptions const& options)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::unexpected(text::path_to_text(path) + " isn't there");

    auto const number = s_copy_counter.fetch_add(1);
    auto const temp_root = options.temp_root ? *options.temp_root : fs::temp_directory_path(error);
    if (error)
        return std::unexpected("couldn't copy F95Checker's library: " + error.message());
    auto copy = checker::DatabaseCopy::create(path, temp_root, number);
    if (!copy)
        return std::unexpected("couldn't copy F95Checker's library: " + copy.error());

    // The connection is closed inside, before the copy's folder goes.
    auto library = read_copy(*copy, path);
    if (!library)
        return std::unexpected("couldn't read F95Checker's library: " + library.error().message);
    if (!*library)
        return std::unexpected(std::string(NO_GAMES_TABLE_TEXT));
    return std::move(**library);
}

}
