/*
 * Builds a database file for a test in the games, labels, tabs and settings layout above, through
 * the project's Database wrapper. The constructor opens the file and creates the tables that the
 * chosen CheckerTables value asks for. add, add_label, add_tab and set_default_exe_dir then write
 * rows one statement at a time, and close drops the connection so the test can use the file alone.
 * file_bytes and write_bytes read or plant raw files.
 */
#pragma once

// F95Checker databases built by tests: its `games`, `labels`, `tabs` and `settings` tables in the
// layout F95Checker writes (no `playtime` column; columns the reader never uses included), with
// rows added one by one.

#include "core/store/database.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace veskaro::testing {

// CheckerRow has no field for url, score, last_full_check, updated or description, so add leaves
// those columns at their NULL default.
inline constexpr char const* CHECKER_GAMES_TABLE = R"(CREATE TABLE games (
    id INTEGER PRIMARY KEY,
    custom INTEGER DEFAULT NULL,
    name TEXT DEFAULT NULL,
    version TEXT DEFAULT NULL,
    developer TEXT DEFAULT NULL,
    type INTEGER DEFAULT NULL,
    status INTEGER DEFAULT NULL,
    url TEXT DEFAULT NULL,
    added_on INTEGER DEFAULT NULL,
    last_updated INTEGER DEFAULT NULL,
    last_full_check INTEGER DEFAULT NULL,
    last_launched INTEGER DEFAULT NULL,
    score REAL DEFAULT NULL,
    rating INTEGER DEFAULT NULL,
    finished TEXT DEFAULT NULL,
    installed TEXT DEFAULT NULL,
    updated INTEGER DEFAULT NULL,
    archived INTEGER DEFAULT NULL,
    executables TEXT DEFAULT NULL,
    description TEXT DEFAULT NULL,
    labels TEXT DEFAULT NULL,
    tab INTEGER DEFAULT NULL,
    notes TEXT DEFAULT NULL,
    image_url TEXT DEFAULT NULL
))";

// One row of `games`; none writes NULL.
struct CheckerRow {
    // Always bound by add, so two rows with one id make the second insert fail on the primary key.
    std::int64_t id = 0;
    std::optional<std::int64_t> custom;
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> developer;
    // The only field that starts with a value; every other optional starts empty.
    std::optional<std::int64_t> type = 14;
    std::optional<std::int64_t> status;
    std::optional<std::int64_t> added_on;
    std::optional<std::int64_t> last_updated;
    std::optional<std::int64_t> last_launched;
    std::optional<std::int64_t> rating;
    std::optional<std::string> finished;
    std::optional<std::string> installed;
    std::optional<std::int64_t> archived;
    std::optional<std::string> executables;
    std::optional<std::string> labels;
    std::optional<std::int64_t> tab;
    std::optional<std::string> notes;
    std::optional<std::string> image_url;
};

// The constructor tests these cases by inequality, so GamesOnly skips the other three tables and
// NoGames skips only games.
enum class CheckerTables : std::uint8_t {
    All,       // games, labels, tabs and settings
    GamesOnly, // an older or trimmed database
    NoGames,   // labels, tabs and settings without games
    Existing,  // a database made before: nothing is created
};

class CheckerDb {
public:
    // m_db is built from m_path in the initializer list, which works only because m_path is
    // declared before m_db.
    CheckerDb(std::filesystem::path path, CheckerTables tables = CheckerTables::All)
        : m_path(std::move(path))
        , m_db(open(m_path))
    {
        // Existing returns before any CREATE TABLE, since creating a table the file already holds
        // would fail.
        if (tables == CheckerTables::Existing)
            return;
        if (tables != CheckerTables::NoGames)
            exec(CHECKER_GAMES_TABLE);
        if (tables != CheckerTables::GamesOnly) {
            exec("CREATE TABLE labels (id INTEGER PRIMARY KEY, name TEXT DEFAULT NULL, color TEXT DEFAULT NULL)");
            exec("CREATE TABLE tabs (id INTEGER PRIMARY KEY, name TEXT DEFAULT NULL, icon TEXT DEFAULT NULL, color TEXT DEFAULT NULL)");
            // The CHECK on column _ admits only key 0, so settings holds at most one row.
            exec("CREATE TABLE settings (_ INTEGER PRIMARY KEY CHECK (_=0), browser INTEGER DEFAULT 0, "
                 "default_exe_dir TEXT DEFAULT '{}', refresh_workers INTEGER DEFAULT 20)");
            // Gives set_default_exe_dir's UPDATE a row to change; without it the UPDATE would
            // change nothing.
            exec("INSERT INTO settings (_) VALUES (0)");
        }
    }

    std::filesystem::path const& path() const { return m_path; }
    Database& db() { return *m_db; }

    void exec(std::string const& sql)
    {
        auto done = m_db->execute(sql);
        // A failed gtest fatal assertion returns only from exec, so the test is marked failed but
        // the caller goes on; the message carries the SQL and the error.
        ASSERT_TRUE(done) << sql << ": " << done.error().message;
    }

    void add(CheckerRow const& row)
    {
        // Placeholders ?1 to ?19 follow the column list, and each bind below uses the same number,
        // so a new column needs a name, a placeholder and a bind.
        auto statement = m_db->prepare(
            "INSERT INTO games (id, custom, name, version, developer, type, status, added_on, last_updated, last_launched,\n"
            "    rating, finished, installed, archived, executables, labels, tab, notes, image_url)\n"
            "    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)");
        ASSERT_TRUE(statement) << statement.error().message;
        ASSERT_TRUE(statement->bind_integer(1, row.id));
        ASSERT_TRUE(statement->bind_optional_integer(2, row.custom));
        ASSERT_TRUE(statement->bind_optional_text(3, row.name));
        ASSERT_TRUE(statement->bind_optional_text(4, row.version));
        ASSERT_TRUE(statement->bind_optional_text(5, row.developer));
        ASSERT_TRUE(statement->bind_optional_integer(6, row.type));
        ASSERT_TRUE(statement->bind_optional_integer(7, row.status));
        ASSERT_TRUE(statement->bind_optional_integer(8, row.added_on));
        ASSERT_TRUE(statement->bind_optional_integer(9, row.last_updated));
        ASSERT_TRUE(statement->bind_optional_integer(10, row.last_launched));
        ASSERT_TRUE(statement->bind_optional_integer(11, row.rating));
        ASSERT_TRUE(statement->bind_optional_text(12, row.finished));
        ASSERT_TRUE(statement->bind_optional_text(13, row.installed));
        ASSERT_TRUE(statement->bind_optional_integer(14, row.archived));
        ASSERT_TRUE(statement->bind_optional_text(15, row.executables));
        ASSERT_TRUE(statement->bind_optional_text(16, row.labels));
        ASSERT_TRUE(statement->bind_optional_integer(17, row.tab));
        ASSERT_TRUE(statement->bind_optional_text(18, row.notes));
        ASSERT_TRUE(statement->bind_optional_text(19, row.image_url));
        auto ran = statement->run();
        ASSERT_TRUE(ran) << ran.error().message;
    }

    void add_label(std::int64_t id, std::string const& name) { bind_exec("INSERT INTO labels (id, name) VALUES (?1, ?2)", id, name); }
    void add_tab(std::int64_t id, std::string const& name) { bind_exec("INSERT INTO tabs (id, name) VALUES (?1, ?2)", id, name); }

    // On a GamesOnly database there is no settings table, so prepare fails and the first assertion
    // fails the test.
    void set_default_exe_dir(std::optional<std::string> const& value)
    {
        auto statement = m_db->prepare("UPDATE settings SET default_exe_dir = ?1");
        ASSERT_TRUE(statement);
        ASSERT_TRUE(statement->bind_optional_text(1, value));
        ASSERT_TRUE(statement->run());
    }

    // Closes the connection, so that only the file is left.
    void close() { m_db.reset(); }

private:
    // Throws instead of asserting, because it returns a Database and gtest's ASSERT macros only
    // compile in functions returning void.
    static Database open(std::filesystem::path const& path)
    {
        auto db = Database::open(path);
        if (!db)
            throw std::runtime_error(db.error().message);
        return std::move(*db);
    }

    // Shared by add_label and add_tab: binds the id to ?1 and the name to ?2, so the SQL passed in
    // must take them in that order.
    void bind_exec(char const* sql, std::int64_t id, std::string const& name)
    {
        auto statement = m_db->prepare(sql);
        ASSERT_TRUE(statement);
        ASSERT_TRUE(statement->bind_integer(1, id));
        ASSERT_TRUE(statement->bind_text(2, name));
        ASSERT_TRUE(statement->run());
    }

    std::filesystem::path m_path;
    // Optional so that close can end the connection while the object and its path stay alive.
    std::optional<Database> m_db;
};

// A file's bytes, to show that reading left it as it was.
inline std::string file_bytes(std::filesystem::path const& path)
{
    // Binary mode keeps the bytes as stored, so two reads compare equal only if the file is
    // unchanged.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(std::filesystem::path const& path, std::string const& bytes)
{
    // Creates missing parent folders first; an existing file is truncated and rewritten.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}
