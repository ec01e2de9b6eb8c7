/*
 * Builds the files that the save tests read: plain files and folders, ZIP archives through libzip,
 * zlib streams, and compiled Ren'Py files whose slot table is written as little-endian 32-bit
 * words after a 10-byte header. FakeReg changes PATH for its lifetime so that a script named reg
 * is found first, and restores the old value when it is destroyed. ended_process_id gives the id
 * of a child process that has already been reaped.
 */
#include "saves_testing.hpp"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace veskaro::testing {

namespace fs = std::filesystem;

void write_file(fs::path const& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    // The trunc flag drops earlier content. A failure to open the file is caught by the same check
    // below, because writing to a stream that failed to open leaves it failed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void make_folder(fs::path const& path)
{
    fs::create_directories(path);
}

void write_zip(fs::path const& path, std::vector<std::pair<std::string, std::string>> const& entries)
{
    fs::create_directories(path.parent_path());
    int error = 0;
    // ZIP_TRUNCATE drops any archive already at the path, so each call writes exactly the given
    // entries.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    for (auto const& [name, bytes] : entries) {
        // The archive copies the bytes when it is closed; they live until then in `entries`.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add " + name);
    }
    // The archive is written to disk only when it is closed, so problems writing it show up here.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A stream that could not be opened has nothing to insert, so the result stays empty.
    bytes << in.rdbuf();
    return bytes.str();
}

FakeReg::FakeReg(fs::path const& folder, std::string_view script)
    : m_old_path(std::getenv("PATH") ? std::getenv("PATH") : "")
{
    write_file(folder / "reg", script);
    // owner_all makes the script executable by the owner, which a PATH lookup needs. The folder is
    // then put ahead of every existing PATH entry, so this reg hides any other.
    fs::permissions(folder / "reg", fs::perms::owner_all);
    ::setenv("PATH", (folder.string() + ":" + m_old_path).c_str(), 1);
}

FakeReg::~FakeReg()
{
    ::setenv("PATH", m_old_path.c_str(), 1);
}

std::string zlib_compress(std::string_view bytes)
{
    // compressBound gives zlib's worst-case output size. compress overwrites size with the number
    // of bytes it really used, and the resize below trims the rest.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<Bytef const*>(bytes.data()), static_cast<uLong>(bytes.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(size);
    return out;
}

static void append_u32(std::string& out, std::uint32_t value)
{
    // The least significant byte goes first, so 0x01020304 is pushed as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string rpyc_file(std::vector<SlotEntry> const& entries, std::string_view payload)
{
    std::string out = "RENPY RPC2";
    for (auto const& entry : entries) {
        append_u32(out, entry.slot);
        append_u32(out, entry.start);
        append_u32(out, entry.length);
    }
    out += payload;
    return out;
}

std::string rpyc_with_slot_one(std::string_view data)
{
    // Header, a slot-2 entry, the slot-1 entry and the terminating slot-0 entry.
    auto const start = static_cast<std::uint32_t>(10 + 3 * 12);
    std::string junk = "slot two";
    // The start is 10 header bytes plus three 12-byte entries, which is 46. With 5 bytes of data,
    // slot 1 is (46, 5) and slot 2 is (51, 8), where 8 is the length of the trailing junk text.
    return rpyc_file({ { 2, start + static_cast<std::uint32_t>(data.size()), static_cast<std::uint32_t>(junk.size()) },
                         { 1, start, static_cast<std::uint32_t>(data.size()) },
                         { 0, 0, 0 } },
        std::string(data) + junk);
}

std::vector<std::string> names_of(std::vector<fs::path> const& paths)
{
    std::vector<std::string> names;
    for (auto const& path : paths)
        names.push_back(path.filename().string());
    return names;
}

std::vector<std::string> relative_to(fs::path const& base, std::vector<fs::path> const& paths)
{
    std::vector<std::string> out;
    for (auto const& path : paths)
        out.push_back(path.lexically_relative(base).generic_string());
    return out;
}

int ended_process_id()
{
    // The child exits at once, and waiting on it reaps it, so the returned id no longer names a
    // running process unless the system hands it out again.
    pid_t const child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}
