/*
 * Opens a save file read-only as a zip archive and pulls out the player's save name and game
 * version from its "json" entry, and its "screenshot.png" entry as a thumbnail file. open_archive
 * gives libzip a descriptor, read_entry caps every read, and each reader leaves its field empty on
 * any failure. renpy_save_details ties these together. It reuses a thumbnail already on disk for
 * the same stem and saved_at rather than reading the screenshot again.
 */
#include "core/saves/renpy_save.hpp"

#include "core/saves/saves_util.hpp"
#include "core/saves/vault_files.hpp"
#include "core/text/unicode.hpp"

#include <base/atomic_file.hpp>

#include <nlohmann/json.hpp>
#include <zip.h>

#include <memory>
#include <system_error>
#include <unistd.h>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

struct ArchiveCloser {
    // zip_discard closes the archive without writing anything back, which fits an archive opened
    // read-only.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// The archive, read-only. Only a regular file is opened, and without blocking, so a named pipe in
// a save folder cannot stall the view.
Archive open_archive(fs::path const& path)
{
    auto const fd = open_regular_for_reading(path);
    if (!fd)
        return nullptr;
    int error = 0;
    // zip_fdopen takes the descriptor over only when it succeeds.
    zip_t* archive = zip_fdopen(*fd, ZIP_RDONLY, &error);
    // On failure the descriptor is still ours, so it is closed here; Archive(nullptr) then tells
    // the caller the open failed.
    if (!archive)
        ::close(*fd);
    return Archive(archive);
}

// At most `limit` bytes of the entry, and whether more followed; none when it is missing or a
// read fails.
struct EntryBytes {
    std::string bytes;
    bool cut = false;
};

std::optional<EntryBytes> read_entry(zip_t* archive, char const* name, std::uint64_t limit)
{
    Entry entry(zip_fopen(archive, name, 0));
    if (!entry)
        return std::nullopt;
    EntryBytes read;
    char buffer[65536];
    while (true) {
        // Asks for one byte past the limit, so an entry longer than `limit` can be told from one
        // exactly that long. With limit 10 and 10 bytes read, room is 1; one more byte makes 11,
        // which is cut back to 10 and marked cut.
        auto const room = limit + 1 - read.bytes.size();
        auto const wanted = std::min<std::uint64_t>(sizeof buffer, room);
        zip_int64_t const count = zip_fread(entry.get(), buffer, wanted);
        // A read error drops whatever was read so far.
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        read.bytes.append(buffer, static_cast<std::size_t>(count));
        if (read.bytes.size() > limit) {
            read.bytes.resize(limit);
            read.cut = true;
            break;
        }
    }
    return read;
}

void read_name_and_version(zip_t* archive, RenpySaveDetails& details)
{
    auto const entry = read_entry(archive, "json", RENPY_JSON_LIMIT);
    // A cut or non-UTF-8 entry is ignored whole, so partial JSON is never parsed.
    if (!entry || entry->cut || !saves::is_valid_utf8(entry->bytes))
        return;
    // With exceptions off, bad JSON comes back as a discarded value instead of throwing.
    auto const json = nlohmann::json::parse(entry->bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return;
    if (auto const name = json.find("_save_name"); name != json.end() && name->is_string()) {
        // A name made only of white space leaves the name unset.
        if (auto trimmed = text::trim_white_space(name->get_ref<std::string const&>()); !trimmed.empty())
            details.name = std::move(trimmed);
    }
    if (auto const version = json.find("_version"); version != json.end() && version->is_string()) {
        if (auto const& text = version->get_ref<std::string const&>(); !text.empty())
            details.version = text;
    }
}

std::optional<fs::path> extract_thumbnail(zip_t* archive, fs::path const& thumb)
{
    auto const screenshot = read_entry(archive, "screenshot.png", SCREENSHOT_LIMIT);
    if (!screenshot || screenshot->cut)
        return std::nullopt;
    std::error_code error;
    // Succeeds with no error when the folder already exists.
    fs::create_directories(thumb.parent_path(), error);
    if (error)
        return std::nullopt;
    // Written beside its place and renamed, so the page never shows half a picture.
    if (!write_file_atomically(thumb, screenshot->bytes))
        return std::nullopt;
    return thumb;
}

}

fs::path thumbnail_path(fs::path const& thumbs, std::int64_t game_id, fs::path const& save_file, std::int64_t saved_at)
{
    std::string const name = save_file.filename().native();
    std::string stem(saves::file_stem(name));
    // A stem that is empty or not UTF-8 becomes "save", so such a file saved at 1700 gets
    // "save-1700.png".
    if (stem.empty() || !saves::is_valid_utf8(stem))
        stem = "save";
    return thumbs / std::to_string(game_id) / (stem + "-" + std::to_string(saved_at) + ".png");
}

RenpySaveDetails renpy_save_details(fs::path const& save_file, fs::path const& thumbs, std::int64_t game_id, std::int64_t saved_at)
{
    RenpySaveDetails details;
    auto const archive = open_archive(save_file);
    if (!archive)
        return details;
    read_name_and_version(archive.get(), details);
    auto const thumb = thumbnail_path(thumbs, game_id, save_file, saved_at);
    // A failed extraction leaves thumb empty, and the next call tries again.
    if (saves::is_regular_file(thumb))
        details.thumb = thumb;
    else
        details.thumb = extract_thumbnail(archive.get(), thumb);
    return details;
}

}
