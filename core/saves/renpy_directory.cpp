/*
 * Finds the save folder a Ren'Py game sets in config.save_directory. renpy_save_directory first
 * searches the text of game/options.rpy with a regex. Failing a match there, it tries compiled
 * candidates: options.rpyc first, then up to RPYC_EXTRA_FILES other .rpyc files in sorted order.
 * For each, rpyc_save_directory takes slot 1 out of an RPC2 table when the header is present,
 * inflates it with zlib under one shared InflateBudget, and searches the result. The value "None"
 * counts as no folder.
 */
#include "core/saves/renpy_directory.hpp"

#include <base/ascii.hpp>

#include "core/saves/saves_util.hpp"

#include <re2/re2.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <system_error>
#include <vector>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

// `\s` spelled out as Unicode White_Space, since RE2's own `\s` is ASCII only.
constexpr char const* options_save_directory_pattern =
    R"(config\.save_directory[\t\n\x0B\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}]*=)"
    R"([\t\n\x0B\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}]*["']([^"'\r\n]+)["'])";

// Over raw bytes: Latin-1 makes every byte one character, and "." must cross line breaks.
constexpr char const* rpyc_save_directory_pattern = R"re(save_directory.{0,160}?"([^"\x00-\x1f]{1,120})")re";

// Function-local statics build each regex once, on first use, and reuse it after that.
RE2 const& options_save_directory_regex()
{
    static RE2 const regex(options_save_directory_pattern);
    return regex;
}

RE2 const& rpyc_save_directory_regex()
{
    // The options are built by a lambda that runs once, when the static is first initialised.
    static RE2 const regex(rpyc_save_directory_pattern, [] {
        RE2::Options options;
        options.set_encoding(RE2::Options::EncodingLatin1);
        options.set_dot_nl(true);
        return options;
    }());
    return regex;
}

constexpr std::string_view rpyc_header = "RENPY RPC2";
// Each table entry holds three little-endian 32-bit numbers: the slot, the start and the length,
// read at offsets 0, 4 and 8.
constexpr size_t slot_entry_size = 12;

// For example, the bytes 01 02 00 00 give 0x0201, which is 513. The caller must ensure that offset
// + 4 is within the bytes.
std::uint32_t read_u32_le(std::string_view bytes, size_t offset)
{
    auto const byte = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
    return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}

// The compressed data of slot 1, or none when the table has no usable slot-1 entry.
std::optional<std::string_view> slot_one(std::string_view file)
{
    // Only whole entries are counted. For example, 40 bytes after the header give 3 entries, and
    // the trailing 4 bytes are ignored.
    size_t const entries = (file.size() - rpyc_header.size()) / slot_entry_size;
    for (size_t i = 0; i < entries; ++i) {
        size_t const at = rpyc_header.size() + i * slot_entry_size;
        auto const slot = read_u32_le(file, at);
        // A slot number of 0 ends the table, so a slot-1 entry after it is never looked at.
        if (slot == 0)
            return std::nullopt;
        if (slot != 1)
            continue;
        // 64-bit sums: a start and length near 4 GiB cannot wrap around past the check.
        std::uint64_t const start = read_u32_le(file, at + 4);
        std::uint64_t const length = read_u32_le(file, at + 8);
        if (start + length > file.size())
            return std::nullopt;
        return file.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    }
    return std::nullopt;
}

// options.rpyc leads the list even when it is absent; reading it then fails and it is skipped. It
// is also excluded from the extras so that it is never tried twice.
std::vector<fs::path> compiled_candidates(fs::path const& folder)
{
    std::vector<fs::path> extra;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A listing error ends the scan early, keeping the files already seen.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        auto const& path = entries->path();
        auto const name = path.filename().native();
        auto const extension = saves::file_extension(name);
        if (!extension || !ascii_iequals(*extension, "rpyc") || name == "options.rpyc")
            continue;
        if (saves::is_regular_file(path))
            extra.push_back(path);
    }
    // Sorting before the cap decides which extra files survive when there are more than
    // RPYC_EXTRA_FILES.
    saves::sort_paths(extra);
    if (extra.size() > RPYC_EXTRA_FILES)
        extra.resize(RPYC_EXTRA_FILES);

    std::vector<fs::path> candidates { folder / "options.rpyc" };
    candidates.insert(candidates.end(), extra.begin(), extra.end());
    return candidates;
}

}

namespace saves {

// Returns the output only when the stream ended or the limit was reached. produced is set even on
// failure, so a caller can still charge a budget for the work done.
std::optional<std::string> inflate_zlib(std::string_view data, size_t limit, size_t* produced)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::string output;
    char buffer[65536];
    auto const* next_input = reinterpret_cast<Bytef const*>(data.data());
    size_t remaining_input = data.size();
    bool complete = false;
    while (output.size() < limit) {
        // Input is fed in chunks of at most UINT_MAX, because zlib's avail_in is only a uInt.
        if (stream.avail_in == 0 && remaining_input > 0) {
            auto const chunk = std::min<size_t>(remaining_input, UINT_MAX);
            stream.next_in = const_cast<Bytef*>(next_input);
            stream.avail_in = static_cast<uInt>(chunk);
            next_input += chunk;
            remaining_input -= chunk;
        }
        // The room given never exceeds limit minus the output size, so the output stops exactly at
        // the limit.
        auto const room = std::min(sizeof buffer, limit - output.size());
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = static_cast<uInt>(room);
        int const status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means zlib could make no progress this call, so it is handled below
        // rather than treated as fatal.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            break;
        output.append(buffer, room - stream.avail_out);
        if (status == Z_STREAM_END) {
            complete = true;
            break;
        }
        // No progress with room left in the output: the stream was cut short.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && remaining_input == 0)
            break;
    }
    // Reaching the limit keeps what came before it, as if the rest were never there.
    if (output.size() >= limit)
        complete = true;
    // Reached on every path after a successful init, so the stream's memory is always released.
    inflateEnd(&stream);
    if (produced)
        *produced = output.size();
    if (!complete)
        return std::nullopt;
    return output;
}

std::optional<std::string> rpyc_save_directory(std::string_view file, size_t inflated_limit)
{
    // A fresh budget, for callers that check a single file.
    InflateBudget budget { inflated_limit };
    return rpyc_save_directory(file, budget);
}

std::optional<std::string> rpyc_save_directory(std::string_view file, InflateBudget& budget)
{
    std::string_view data = file;
    // Without the header, the whole file is taken as one zlib stream.
    if (file.starts_with(rpyc_header)) {
        auto const slot = slot_one(file);
        if (!slot)
            return std::nullopt;
        data = *slot;
    }
    if (budget.remaining == 0)
        return std::nullopt;
    size_t produced = 0;
    auto const inflated = inflate_zlib(data, budget.remaining, &produced);
    // The budget is charged for what was inflated even when inflation fails, so later candidates
    // get less.
    budget.remaining -= produced;
    if (!inflated)
        return std::nullopt;
    std::string value;
    if (!RE2::PartialMatch(*inflated, rpyc_save_directory_regex(), &value))
        return std::nullopt;
    // An invalid UTF-8 match is rejected, and so is "None", which means no folder.
    if (!is_valid_utf8(value) || value == "None")
        return std::nullopt;
    return value;
}

}

std::optional<std::string> renpy_save_directory(fs::path const& game_dir)
{
    auto const folder = game_dir / "game";
    if (auto const options = saves::read_whole_file(folder / "options.rpy"); options && saves::is_valid_utf8(*options)) {
        std::string value;
        if (RE2::PartialMatch(*options, options_save_directory_regex(), &value)) {
            // "None" in options.rpy ends the search with none; the compiled files are not
            // consulted.
            if (value == "None")
                return std::nullopt;
            return value;
        }
    }
    // One budget is shared by every candidate, which caps the total inflated across all files.
    saves::InflateBudget budget;
    for (auto const& candidate : compiled_candidates(folder)) {
        if (budget.remaining == 0)
            break;
        auto const bytes = saves::read_whole_file(candidate);
        if (!bytes)
            continue;
        if (auto value = saves::rpyc_save_directory(*bytes, budget))
            return value;
    }
    return std::nullopt;
}

}
