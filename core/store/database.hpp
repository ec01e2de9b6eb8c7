#pragma once

// A small RAII face over the SQLite C API: one connection (`Database`) and one prepared statement
// (`Statement`). Failures are `DbError` values carrying SQLite's own message, or the reason a
// stored value cannot be read; commands show it after "library database: ".

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace veskaro {

// A database failure as one text.
struct DbError {
    std::string message;
    // SQLite's extended result code; 0 for a failure of this program's own.
    int code { 0 };

    // The connection's last error message.
    [[nodiscard]] static DbError from_sqlite(sqlite3* db);
};

template<typename T>
using DbResult = std::expected<T, DbError>;

class Statement;

// How long a connection waits on a lock that another one holds before it fails.
inline constexpr std::chrono::milliseconds DEFAULT_LOCK_WAIT { 5000 };

// One open SQLite connection, closed when destroyed. Used by one thread at a time.
class Database {
public:
    // Opens the file for reading and writing, creating it when missing, without SQLite's own
    // connection mutex (callers serialise use), waiting up to DEFAULT_LOCK_WAIT on a lock held
    // elsewhere.
    [[nodiscard]] static DbResult<Database> open(std::filesystem::path const& path);

    enum class Access : bool { ReadOnly, ReadWrite };

    // Opens a file that must already exist, never creating one; otherwise like `open`.
    [[nodiscard]] static DbResult<Database> open_existing(std::filesystem::path const& path, Access access);

    // Opens an existing file to read it as it stands, what a write-ahead log beside it holds
    // included, for a look at a file that must stay byte for byte: the file and its log are never
    // written, and nothing is created beside them. Reading a log through a shared-memory index
    // that is already there updates that index, as every reader does. With a log and no index,
    // the file must be writable (it is not written): the index is then kept in memory under a
    // lock that only a writable file takes.
    [[nodiscard]] static DbResult<Database> open_untouched(std::filesystem::path const& path);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(Database const&) = delete;
    Database& operator=(Database const&) = delete;
    ~Database();

    // How long this connection waits on a lock held elsewhere from now on.
    [[nodiscard]] DbResult<void> wait_for_locks(std::chrono::milliseconds wait);

    // Prepares one statement (parameters numbered ?1, ?2, ...).
    [[nodiscard]] DbResult<Statement> prepare(std::string_view sql);

    // Prepares and runs one statement to its end, dropping any rows it answers.
    [[nodiscard]] DbResult<void> execute(std::string_view sql);

    // The raw handle, for the rare call this wrapper does not cover.
    [[nodiscard]] sqlite3* handle() const { return m_db; }

private:
    [[nodiscard]] static DbResult<Database> open_with_flags(std::filesystem::path const& path, int flags);
    [[nodiscard]] static DbResult<Database> open_immutable(std::filesystem::path const& path);

    explicit Database(sqlite3* db)
        : m_db(db)
    {
    }

    sqlite3* m_db { nullptr };
};

// One prepared statement, finalised when destroyed. Column readers check the storage type
// strictly: text is never read as an integer nor the reverse, and NULL only where optional.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;
    ~Statement();

    // Binds parameter ?index (counted from 1).
    [[nodiscard]] DbResult<void> bind_integer(int index, std::int64_t value);
    [[nodiscard]] DbResult<void> bind_text(int index, std::string_view value);
    [[nodiscard]] DbResult<void> bind_null(int index);
    // NULL when there is no value.
    [[nodiscard]] DbResult<void> bind_optional_integer(int index, std::optional<std::int64_t> const& value);
    [[nodiscard]] DbResult<void> bind_optional_text(int index, std::optional<std::string> const& value);

    // Steps once: true when a row is ready to read, false when the statement is done.
    [[nodiscard]] DbResult<bool> step();

    // Steps to the end, dropping any rows.
    [[nodiscard]] DbResult<void> run();

    // The index of the answer's column of that name; a missing column fails.
    [[nodiscard]] DbResult<int> column_index(std::string_view name) const;

    // Typed reads of the current row by column index. Text comes back as valid UTF-8, each
    // ill-formed sequence stored decoded to U+FFFD.
    [[nodiscard]] DbResult<std::int64_t> integer(int index) const;
    [[nodiscard]] DbResult<std::optional<std::int64_t>> optional_integer(int index) const;
    [[nodiscard]] DbResult<std::string> text(int index) const;
    [[nodiscard]] DbResult<std::optional<std::string>> optional_text(int index) const;
    // An integer or a real number as a double; NULL is none, text or a blob fails.
    [[nodiscard]] DbResult<std::optional<double>> optional_number(int index) const;

    // The stored bytes of a text column, not decoded and not copied: valid until the next step.
    // For writers that decode as they write (the library's cards); all others read text().
    [[nodiscard]] DbResult<std::string_view> raw_text(int index) const;
    [[nodiscard]] DbResult<std::optional<std::string_view>> optional_raw_text(int index) const;

    // The same reads by column name.
    [[nodiscard]] DbResult<std::int64_t> integer(std::string_view name) const;
    [[nodiscard]] DbResult<std::optional<std::int64_t>> optional_integer(std::string_view name) const;
    [[nodiscard]] DbResult<std::string> text(std::string_view name) const;
    [[nodiscard]] DbResult<std::optional<std::string>> optional_text(std::string_view name) const;

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* statement)
        : m_db(db)
        , m_statement(statement)
    {
    }

    [[nodiscard]] DbResult<void> check_bind(int rc) const;
    [[nodiscard]] DbError wrong_type(int index, char const* expected) const;

    sqlite3* m_db { nullptr };
    sqlite3_stmt* m_statement { nullptr };
};

}
