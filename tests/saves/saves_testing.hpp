#pragma once

// Fixture helpers: a temporary folder per test, files written into it, zlib streams and compiled
// Ren'Py files built in memory.

#include "support/temp_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veskaro::testing {

// Writes the bytes, creating missing parent folders.
void write_file(std::filesystem::path const& path, std::string_view bytes);
void make_folder(std::filesystem::path const& path);

// A zlib stream (RFC 1950) of the bytes.
[[nodiscard]] std::string zlib_compress(std::string_view bytes);

// A compiled Ren'Py file: "RENPY RPC2", then one 12-byte entry per (slot, start, length), then
// the payload; starts and lengths are given as they should be written.
struct SlotEntry {
    std::uint32_t slot;
    std::uint32_t start;
    std::uint32_t length;
};
[[nodiscard]] std::string rpyc_file(std::vector<SlotEntry> const& entries, std::string_view payload);

// A compiled file whose slot 1 holds the compressed data, with a slot-2 entry before it.
[[nodiscard]] std::string rpyc_with_slot_one(std::string_view data);

// A ZIP archive at `path` holding the entries (name, bytes) in order; libzip writes no file for
// an archive without entries.
void write_zip(std::filesystem::path const& path, std::vector<std::pair<std::string, std::string>> const& entries);

// The whole content of a file; "" when it cannot be read.
[[nodiscard]] std::string read_file(std::filesystem::path const& path);

// Puts a fake `reg` first on PATH for the holder's lifetime.
class FakeReg {
public:
    FakeReg(std::filesystem::path const& folder, std::string_view script);
    ~FakeReg();
    FakeReg(FakeReg const&) = delete;
    FakeReg& operator=(FakeReg const&) = delete;

private:
    std::string m_old_path;
};

// The id of a process that has ended: names carrying it stand for a run that was killed.
[[nodiscard]] int ended_process_id();

// The file names of the paths, in order.
[[nodiscard]] std::vector<std::string> names_of(std::vector<std::filesystem::path> const& paths);

// The paths relative to a base folder, in order, as generic text.
[[nodiscard]] std::vector<std::string> relative_to(std::filesystem::path const& base, std::vector<std::filesystem::path> const& paths);

}
