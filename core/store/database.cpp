/*
 * Opens SQLite connections in several modes and runs prepared statements, turning every failure
 * into a DbError. Each open path goes through open_with_flags, which owns the handle from the
 * start and sets the lock wait. Statements borrow the connection's handle, so error messages come
 * from that connection. Column reads check SQLite's storage type before reading and report a
 * mismatch by column name. Text is decoded before callers see it, except through raw_text.
 */
#include "core/store/database.hpp"

#include "core/text/unicode.hpp"
#include "core/util/try.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace veskaro {

namespace {

// The names fit into a sentence such as "holds an integer"; the default branch covers SQLITE_NULL.
char const* storage_name(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return "an integer";
    case SQLITE_FLOAT:
        return "a real number";
    case SQLITE_TEXT:
        return "text";
    case SQLITE_BLOB:
        return "a blob";
    default:
        return "NULL";
    }
}

}

DbError DbError::from_sqlite(sqlite3* db)
{
    // SQLite leaves the handle null only when it cannot allocate a connection, so no message can
    // be asked of it.
    if (!db)
        return DbError { "out of memory", SQLITE_NOMEM };
    return DbError { sqlite3_errmsg(db), sqlite3_extended_errcode(db) };
}

DbResult<Database> Database::open_with_flags(std::filesystem::path const& path, int flags)
{
    sqlite3* db = nullptr;
    int const rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // The handle exists even when opening failed; it carries the message and must be closed.
    Database database { db };
    if (rc != SQLITE_OK)
        return std::unexpected(DbError::from_sqlite(db));
    TRY_VOID(database.wait_for_locks(DEFAULT_LOCK_WAIT));
    return database;
}

DbResult<Database> Database::open(std::filesystem::path const& path)
{
    return open_with_flags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

DbResult<Database> Database::open_existing(std::filesystem::path const& path, Access access)
{
    int const mode = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    return open_with_flags(path, mode | SQLITE_OPEN_NOMUTEX);
}

DbResult<Database> Database::open_immutable(std::filesystem::path const& path)
{
    // The flag exists only as a URI parameter; the path goes in percent-encoded, so that a '?',
    // '#' or '%' in it stays part of the path.
    std::error_code error;
    // A relative path is made absolute for the URI; if that fails, the path is used as given.
    auto const full = std::filesystem::absolute(path, error);
    std::string uri = "file://";
    // Each byte outside the unreserved set is percent-encoded: a space (0x20) gives c >> 4 = 2 and
    // c & 0xF = 0, so "%20".
    for (unsigned char const c : (error ? path : full).native()) {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("/-._~").contains(static_cast<char>(c));
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            constexpr char digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 0xF];
        }
    }
    uri += "?immutable=1";
    return open_with_flags(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

DbResult<Database> Database::open_untouched(std::filesystem::path const& path)
{
    auto const beside = [&](char const* suffix) {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::path(path) += suffix, error);
    };
    // Without a log there is nothing beside the file to read: no lock, and no file is opened but it.
    if (!beside("-wal"))
        return open_immutable(path);
    // A shared-memory index beside the log is read and kept up to date, as every reader does. With
    // none, exclusive locking keeps the index in memory rather than making one; that lock needs
    // the file opened for writing, so no statement may write.
    bool const indexed = beside("-shm");
    // With an index, a read-only open is enough; without one, the exclusive lock below needs a
    // writable handle.
    auto db = TRY(open_with_flags(path, (indexed ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX));
    // The last connection to close a file otherwise writes its log into it and deletes the log.
    if (sqlite3_db_config(db.m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK)
        return std::unexpected(DbError::from_sqlite(db.m_db));
    if (!indexed) {
        // query_only must come before the lock so that no statement can write through the writable
        // handle.
        TRY_VOID(db.execute("PRAGMA query_only = 1"));
        TRY_VOID(db.execute("PRAGMA locking_mode = EXCLUSIVE"));
    }
    return db;
}

DbResult<void> Database::wait_for_locks(std::chrono::milliseconds wait)
{
    // sqlite3_busy_timeout takes an int, so a longer wait is clamped to INT_MAX milliseconds
    // rather than wrapping.
    auto const ms = std::min<std::chrono::milliseconds::rep>(wait.count(), INT_MAX);
    if (sqlite3_busy_timeout(m_db, static_cast<int>(ms)) != SQLITE_OK)
        return std::unexpected(DbError::from_sqlite(m_db));
    return {};
}

Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{
}

Database& Database::operator=(Database&& other) noexcept
{
    // Without the self check, a self-assignment would close the handle it is about to keep.
    if (this != &other) {
        // The old connection is closed before the new handle is taken; closing a null handle does
        // nothing, so a moved-from target is fine.
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Database::~Database()
{
    sqlite3_close_v2(m_db);
}

DbResult<Statement> Database::prepare(std::string_view sql)
{
    // sqlite3_prepare_v2 takes the length as an int.
    if (sql.size() > static_cast<std::size_t>(INT_MAX))
        return std::unexpected(DbError { "statement too long" });
    sqlite3_stmt* statement = nullptr;
    // No tail pointer is asked for, so only the first statement in sql is compiled.
    int const rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
        // The statement may be null here; finalising null does nothing.
        sqlite3_finalize(statement);
        return std::unexpected(DbError::from_sqlite(m_db));
    }
    // SQLite returns success with no statement when the text holds only whitespace or comments.
    if (!statement)
        return std::unexpected(DbError { "empty statement" });
    return Statement { m_db, statement };
}

DbResult<void> Database::execute(std::string_view sql)
{
    auto statement = TRY(prepare(sql));
    return statement.run();
}

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

DbResult<void> Statement::check_bind(int rc) const
{
    if (rc != SQLITE_OK)
        return std::unexpected(DbError::from_sqlite(m_db));
    return {};
}

DbResult<void> Statement::bind_integer(int index, std::int64_t value)
{
    return check_bind(sqlite3_bind_int64(m_statement, index, value));
}

DbResult<void> Statement::bind_text(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
    return check_bind(sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

DbResult<void> Statement::bind_null(int index)
{
    return check_bind(sqlite3_bind_null(m_statement, index));
}

DbResult<void> Statement::bind_optional_integer(int index, std::optional<std::int64_t> const& value)
{
    return value ? bind_integer(index, *value) : bind_null(index);
}

DbResult<void> Statement::bind_optional_text(int index, std::optional<std::string> const& value)
{
    return value ? bind_text(index, *value) : bind_null(index);
}

DbResult<bool> Statement::step()
{
    int const rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code fails, including SQLITE_BUSY once the lock wait set in wait_for_locks has run
    // out.
    return std::unexpected(DbError::from_sqlite(m_db));
}

DbResult<void> Statement::run()
{
    // Rows are stepped over and dropped until step reports done; the first error stops the loop.
    while (TRY(step())) { }
    return {};
}

DbResult<int> Statement::column_index(std::string_view name) const
{
    int const count = sqlite3_column_count(m_statement);
    // The search is linear and the first column of that name wins when names repeat.
    for (int i = 0; i < count; ++i) {
        char const* column = sqlite3_column_name(m_statement, i);
        if (column && name == column)
            return i;
    }
    return std::unexpected(DbError { "no column named \"" + std::string(name) + "\"" });
}

DbError Statement::wrong_type(int index, char const* expected) const
{
    char const* column = sqlite3_column_name(m_statement, index);
    // This gives a message such as: column "title" holds an integer where text is expected.
    return DbError { std::string("column \"") + (column ? column : "?") + "\" holds "
        + storage_name(sqlite3_column_type(m_statement, index)) + " where " + expected + " is expected" };
}

DbResult<std::optional<std::int64_t>> Statement::optional_integer(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        // Only a stored integer is accepted; a real or text holding digits fails instead of being
        // converted.
        return sqlite3_column_int64(m_statement, index);
    default:
        return std::unexpected(wrong_type(index, "an integer"));
    }
}

DbResult<std::optional<double>> Statement::optional_number(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
    // A stored integer is widened to a double; a real passes through unchanged.
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, index);
    default:
        return std::unexpected(wrong_type(index, "a number"));
    }
}

DbResult<std::int64_t> Statement::integer(int index) const
{
    if (sqlite3_column_type(m_statement, index) != SQLITE_INTEGER)
        return std::unexpected(wrong_type(index, "an integer"));
    return sqlite3_column_int64(m_statement, index);
}

DbResult<std::string_view> Statement::raw_text(int index) const
{
    if (sqlite3_column_type(m_statement, index) != SQLITE_TEXT)
        return std::unexpected(wrong_type(index, "text"));
    auto const* data = reinterpret_cast<char const*>(sqlite3_column_text(m_statement, index));
    // A null pointer for a column typed TEXT means SQLite could not allocate the converted text.
    if (!data)
        return std::unexpected(DbError::from_sqlite(m_db));
    // The length is read after sqlite3_column_text, so it counts the bytes of the text just
    // returned.
    return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index)));
}

DbResult<std::optional<std::string_view>> Statement::optional_raw_text(int index) const
{
    // NULL is checked first because raw_text rejects every type but TEXT.
    if (sqlite3_column_type(m_statement, index) == SQLITE_NULL)
        return std::nullopt;
    return TRY(raw_text(index));
}

DbResult<std::string> Statement::text(int index) const
{
    // Stored text may hold bytes that are no UTF-8 (an old or hand-edited library, another tool's
    // writes): everything read goes through the one lossy decoder, so no caller passes them on.
    return text::lossy_utf8(TRY(raw_text(index)));
}
DbResult<std::optional<std::string>> Statement::optional_text(int index) const
{
    // As with optional_raw_text, NULL is tested here since text fails on it.
    if (sqlite3_column_type(m_statement, index) == SQLITE_NULL)
        return std::nullopt;
    return TRY(text(index));
}

DbResult<std::int64_t> Statement::integer(std::string_view name) const
{
    // Each by-name read repeats the linear column search; a loop over many rows can look the index
    // up once.
    return integer(TRY(column_index(name)));
}

DbResult<std::optional<std::int64_t>> Statement::optional_integer(std::string_view name) const
{
    return optional_integer(TRY(column_index(name)));
}

DbResult<std::string> Statement::text(std::string_view name) const
{
    return text(TRY(column_index(name)));
}

DbResult<std::optional<std::string>> Statement::optional_text(std::string_view name) const
{
    return optional_text(TRY(column_index(name)));
}

}
