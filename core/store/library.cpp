#include "core/store/library.hpp"

#include "core/store/library_file.hpp"

#include "core/text/unicode.hpp"
#include "core/util/try.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <ranges>
#include <string>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace veskaro {

namespace {

// One statement of a migration script. A step whose table or column already exists is skipped,
// so a script cut short half-way runs again cleanly; scripts run without a transaction.
struct MigrationStep {
    std::string_view table;
    std::string_view column; // empty for a CREATE TABLE step
    std::string_view sql;
};

constexpr std::array version_1 {
    MigrationStep { "games", "", R"(CREATE TABLE games (
    id                INTEGER PRIMARY KEY, -- the F95zone thread id
    title             TEXT NOT NULL,
    developer         TEXT NOT NULL DEFAULT '',
    engine            TEXT NOT NULL,
    dev_status        TEXT NOT NULL,
    latest_version    TEXT NOT NULL,
    thread_updated    TEXT,                -- YYYY-MM-DD
    changelog         TEXT,
    cover_url         TEXT,                -- where the cover came from
    cover_file        TEXT,                -- the cached copy on disk
    installed_version TEXT,
    played_version    TEXT,
    added_at          INTEGER NOT NULL,    -- unix seconds
    details_at        INTEGER,             -- last time the details were refreshed
    checked_at        INTEGER              -- last version check
))" },
    MigrationStep { "meta", "", R"(CREATE TABLE meta (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
))" },
};

constexpr std::array version_2 {
    MigrationStep { "games", "game_dir", "ALTER TABLE games ADD COLUMN game_dir TEXT /* the game's folder */" },
    MigrationStep { "games", "launch_path", "ALTER TABLE games ADD COLUMN launch_path TEXT /* the exe (or page) to start */" },
    MigrationStep { "games", "local_engine", "ALTER TABLE games ADD COLUMN local_engine TEXT /* as the files show it */" },
    MigrationStep { "games", "playtime_secs", "ALTER TABLE games ADD COLUMN playtime_secs INTEGER NOT NULL DEFAULT 0" },
    MigrationStep { "games", "sessions", "ALTER TABLE games ADD COLUMN sessions INTEGER NOT NULL DEFAULT 0" },
    MigrationStep { "games", "last_played", "ALTER TABLE games ADD COLUMN last_played INTEGER /* unix seconds */" },
};

constexpr std::array version_3 {
    MigrationStep { "games", "notes", "ALTER TABLE games ADD COLUMN notes TEXT NOT NULL DEFAULT ''" },
    MigrationStep { "games", "rating", "ALTER TABLE games ADD COLUMN rating INTEGER NOT NULL DEFAULT 0 /* 0 = not rated, 1..5 */" },
    MigrationStep { "games", "labels", "ALTER TABLE games ADD COLUMN labels TEXT NOT NULL DEFAULT '[]' /* JSON array of names */" },
    MigrationStep { "games", "muted", "ALTER TABLE games ADD COLUMN muted INTEGER NOT NULL DEFAULT 0 /* F95Checker's archived */" },
};

constexpr std::array<std::span<MigrationStep const>, 3> scripts { version_1, version_2, version_3 };

DbResult<bool> step_done(Database& db, MigrationStep const& step)
{
    auto statement = step.column.empty()
        ? TRY(db.prepare("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name = ?1"))
        : TRY(db.prepare("SELECT count(*) AS n FROM pragma_table_info(?1) WHERE name = ?2"));
    TRY_VOID(statement.bind_text(1, step.table));
    if (!step.column.empty())
        TRY_VOID(statement.bind_text(2, step.column));
    TRY(statement.step());
    return TRY(statement.integer(0)) > 0;
}

DbResult<void> run_script(Database& db, std::span<MigrationStep const> script)
{
    for (auto const& step : script) {
        if (TRY(step_done(db, step)))
            continue;
        TRY_VOID(db.execute(step.sql));
    }
    return {};
}

// The texts of the one column of a query's rows, in order.
DbResult<std::vector<std::string>> column_texts(Database& db, std::string_view sql, std::string_view parameter = {})
{
    auto statement = TRY(db.prepare(sql));
    if (!parameter.empty())
        TRY_VOID(statement.bind_text(1, parameter));
    std::vector<std::string> texts;
    while (TRY(statement.step()))
        texts.push_back(TRY(statement.text(0)));
    return texts;
}

// What a schema holds: its entries ("table games", "index sqlite_autoindex_meta_1") and the
// columns of our two tables, each as "name type notnull default pk", in order.
struct SchemaShape {
    std::vector<std::string> entries;
    std::vector<std::string> games;
    std::vector<std::string> meta;
};

DbResult<SchemaShape> schema_shape(Database& db)
{
    constexpr std::string_view columns = "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || coalesce(dflt_value, '-') || ' ' || pk"
                                         " FROM pragma_table_info(?1) ORDER BY cid";
    return SchemaShape {
        .entries = TRY(column_texts(db, "SELECT type || ' ' || name FROM sqlite_master ORDER BY type, name")),
        .games = TRY(column_texts(db, columns, "games")),
        .meta = TRY(column_texts(db, columns, "meta")),
    };
}

// The shapes our own scripts give a new file, built in memory: the shape after each script, in order.
DbResult<std::vector<SchemaShape>> our_shapes()
{
    auto db = TRY(Database::open(":memory:"));
    std::vector<SchemaShape> shapes;
    for (auto script : scripts) {
        TRY_VOID(run_script(db, script));
        shapes.push_back(TRY(schema_shape(db)));
    }
    return shapes;
}

// A file of our version n holds our `games` with at least the columns of the first n scripts and
// maybe some later ones in their order (an upgrade cut short), and our `meta`. A file of version 0
// or less is either new, or holds what an interrupted first creation of ours leaves: our `games`
// with the first script's columns or more, and maybe `meta`. A file of a newer version keeps our
// two tables with all of today's columns first, and may hold tables, columns and indexes that
// version added. Anything else belongs to another program, and migrating or using it would change
// or misread its tables.
bool holds_foreign_tables(SchemaShape const& file, std::int32_t stored, std::vector<SchemaShape> const& shapes)
{
    auto const& last = shapes.back();
    auto const within = [](std::vector<std::string> const& part, std::vector<std::string> const& whole) {
        return part.size() <= whole.size() && std::ranges::equal(part, whole | std::views::take(part.size()));
    };
    auto const listed = [](std::vector<std::string> const& entries, std::string const& entry) {
        return std::ranges::find(entries, entry) != entries.end();
    };
    if (stored > SCHEMA_VERSION) {
        bool const ours_kept = std::ranges::all_of(last.entries, [&](auto const& entry) { return listed(file.entries, entry); });
        return !(ours_kept && within(last.games, file.games) && within(last.meta, file.meta));
    }
    if (stored <= 0 && file.entries.empty())
        return false;
    auto const& least = shapes[static_cast<std::size_t>(std::max(stored, 1) - 1)];
    bool const entries_ours = std::ranges::all_of(file.entries, [&](auto const& entry) { return listed(last.entries, entry); });
    bool const games_ours = (stored <= 0 && file.games.empty()) || (file.games.size() >= least.games.size() && within(file.games, last.games));
    bool const meta_ours = (stored <= 0 && file.meta.empty()) || file.meta == last.meta;
    return !(entries_ours && games_ours && meta_ours);
}

DbResult<std::int32_t> stored_version(Database& db)
{
    auto version = TRY(db.prepare("PRAGMA user_version"));
    TRY(version.step());
    return static_cast<std::int32_t>(TRY(version.integer(0)));
}

// The file's stored version when it is ours at a version this program reads; the sentence that
// refuses it otherwise. Only reads.
DbResult<std::int32_t> readable_version(Database& db, std::filesystem::path const& path, std::vector<SchemaShape> const& shapes)
{
    auto const stored = TRY(stored_version(db));
    if (holds_foreign_tables(TRY(schema_shape(db)), stored, shapes)) {
        return std::unexpected(DbError { path.string() + " is not a Veskaro library: it holds another program's tables."
            " It was left unchanged; move it away to start a new library" });
    }
    if (stored > SCHEMA_VERSION) {
        return std::unexpected(DbError { "the library was written by a newer Veskaro (schema " + std::to_string(stored)
            + ", this one reads up to " + std::to_string(SCHEMA_VERSION) + ")" });
    }
    return stored;
}

// The path's parts, ignoring doubled and trailing separators and "." parts.
std::vector<std::filesystem::path> components(std::filesystem::path const& path)
{
    std::vector<std::filesystem::path> parts;
    for (auto const& part : path) {
        if (part.empty() || part == ".")
            continue;
        parts.push_back(part);
    }
    return parts;
}

// SQLite's own text for a path it cannot open, "unable to open database file", says nothing of
// the cause when the path is longer than its file layer takes: then that cause is named.
DbError open_failure(std::filesystem::path const& path, DbError failure)
{
    auto const* vfs = sqlite3_vfs_find(nullptr);
    std::error_code error;
    auto const full = std::filesystem::absolute(path, error);
    auto const bytes = (error ? path : full).native().size();
    // The layer also needs room for its terminating zero and a separator.
    if (vfs == nullptr || bytes + 2 < static_cast<std::size_t>(vfs->mxPathname))
        return failure;
    return DbError { "the path is too long (" + std::to_string(bytes) + " bytes, the database opens at most "
        + std::to_string(vfs->mxPathname - 2) + "): " + path.string() };
}

bool is_valid_text(std::string const& bytes)
{
    return text::lossy_utf8(bytes) == bytes;
}

}

namespace {

DbResult<Database> open_and_migrate(std::filesystem::path const& path, std::chrono::milliseconds lock_wait)
{
    auto const shapes = TRY(our_shapes());
    // Judged from the file system, then from reads that write nothing, before anything is written:
    // a file refused on either account stays byte for byte, with nothing made beside it.
    TRY_VOID(check_library_file(path));
    std::int32_t stored = 0;
    std::error_code missing;
    if (std::filesystem::exists(path, missing)) {
        auto look = Database::open_untouched(path);
        if (!look)
            return std::unexpected(open_failure(path, std::move(look.error())));
        TRY_VOID(look->wait_for_locks(lock_wait));
        stored = TRY(readable_version(*look, path, shapes));
    }

    auto opened = Database::open(path);
    if (!opened)
        return std::unexpected(open_failure(path, std::move(opened.error())));
    auto db = std::move(*opened);
    TRY_VOID(db.wait_for_locks(lock_wait));
    TRY_VOID(db.execute("PRAGMA journal_mode = WAL"));
    // A sort of every game (the list order) fits in memory; on disk it spilled megabytes to
    // temporary files at tens of thousands of games.
    TRY_VOID(db.execute("PRAGMA temp_store = MEMORY"));

    for (int version = std::max(stored, 0) + 1; version <= SCHEMA_VERSION; ++version)
        TRY_VOID(run_script(db, scripts[static_cast<std::size_t>(version - 1)]));
    TRY_VOID(db.execute("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION)));
    return db;
}

// The database's words for a file it can't read as one, or for a lock it waited on in vain,
// name neither the file nor what to do; these do.
DbError in_words(std::filesystem::path const& path, DbError failure)
{
    switch (failure.code & 0xFF) {
    case SQLITE_NOTADB:
        return DbError { text::path_to_text(path) + " is not a Veskaro library: it is not a database at all."
            " It was left unchanged; move it away to start a new library", failure.code };
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError { text::path_to_text(path) + " is in use by another program, which keeps it locked."
            " Close that program, then start Veskaro again", failure.code };
    default:
        return failure;
    }
}

}

DbResult<Database> open_library(std::filesystem::path const& path, std::chrono::milliseconds lock_wait)
{
    auto opened = open_and_migrate(path, lock_wait);
    if (!opened)
        return std::unexpected(in_words(path, std::move(opened.error())));
    return opened;
}

DbResult<std::size_t> relocate_cover_paths(Database& db, std::filesystem::path const& covers)
{
    struct Row {
        std::int64_t id;
        std::string cover_file;
    };
    std::vector<Row> rows;
    {
        auto select = TRY(db.prepare("SELECT id, cover_file FROM games WHERE cover_file IS NOT NULL"));
        int const id_column = TRY(select.column_index("id"));
        int const file_column = TRY(select.column_index("cover_file"));
        while (TRY(select.step()))
            rows.push_back(Row { TRY(select.integer(id_column)), TRY(select.text(file_column)) });
    }

    auto const covers_parts = components(covers);
    std::size_t changed = 0;
    for (auto const& row : rows) {
        auto parts = components(std::filesystem::path(row.cover_file));
        if (parts.empty())
            continue;
        auto const name = parts.back();
        parts.pop_back();
        if (parts == covers_parts)
            continue;
        // No file name: a bare root, or a path ending in "..".
        if (name.has_root_path() || name == "..")
            continue;

        auto const candidate = covers / name;
        std::error_code error;
        if (!std::filesystem::exists(candidate, error) || error)
            continue;
        if (!is_valid_text(candidate.native()))
            continue;

        auto update = TRY(db.prepare("UPDATE games SET cover_file = ?2 WHERE id = ?1"));
        TRY_VOID(update.bind_integer(1, row.id));
        TRY_VOID(update.bind_text(2, candidate.native()));
        TRY_VOID(update.run());
        ++changed;
    }
    return changed;
}

}
