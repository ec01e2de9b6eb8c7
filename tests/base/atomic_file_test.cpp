/*
 * Checks write_file_atomically and TemporaryFile. The target is replaced whole with no temporary
 * files left behind, modes follow the umask, links at the target name are replaced rather than
 * written through, failures leave the folder as it was, and a TemporaryFile is removed unless it
 * is put in place. The helpers read, write and count with std streams and lstat, so the checks do
 * not rely on the code under test.
 */
#include "base/atomic_file.hpp"

#include "base/descriptor_io.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace veskaro {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Reads the whole file as binary; a missing file gives an empty string.
std::string read_text(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(fs::path const& path, std::string const& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Counts every entry, so any leftover temporary file raises the count.
std::size_t entries_in(fs::path const& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

mode_t permissions_of(fs::path const& path)
{
    // lstat looks at a link itself; the 07777 mask keeps the permission and special bits and drops
    // the file type.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(WriteFileAtomically, WritesANewFileAndReplacesAnOldOneLeavingNothingElse)
{
    TempFolder temp;
    auto const file = temp / "settings.json";
    ASSERT_TRUE(write_file_atomically(file, "first"));
    EXPECT_EQ(read_text(file), "first");
    ASSERT_TRUE(write_file_atomically(file, std::string(300'000, 'x')));
    EXPECT_EQ(read_text(file), std::string(300'000, 'x'));
    // Empty content must still replace the file, leaving it at zero bytes.
    ASSERT_TRUE(write_file_atomically(file, ""));
    EXPECT_EQ(read_text(file), "");
    // Only settings.json remains, so none of the three writes left a temporary file.
    EXPECT_EQ(entries_in(temp.path()), 1u);
}

TEST(WriteFileAtomically, TheModeIsTheOneAskedForLessTheUmask)
{
    TempFolder temp;
    // With umask 022, 0600 stays 0600 and 0666 becomes 0644; the old mask is restored before any
    // assertion can end the test.
    auto const old_mask = ::umask(022);
    ASSERT_TRUE(write_file_atomically(temp / "plain", "x"));
    ASSERT_TRUE(write_file_atomically(temp / "private", "x", 0600));
    ASSERT_TRUE(write_file_atomically(temp / "open", "x", 0666));
    ::umask(old_mask);
    EXPECT_EQ(permissions_of(temp / "plain"), 0644u);
    EXPECT_EQ(permissions_of(temp / "private"), 0600u);
    EXPECT_EQ(permissions_of(temp / "open"), 0644u);
}

TEST(WriteFileAtomically, NeverWritesThroughAHardLinkOrASymbolicLink)
{
    TempFolder temp;
    write_text(temp / "elsewhere", "precious");
    fs::create_hard_link(temp / "elsewhere", temp / "hard");
    fs::create_symlink(temp / "elsewhere", temp / "soft");
    // Writing through either link would change "elsewhere". Instead, the hard-linked name gets a
    // file of its own and the symbolic link is replaced by a regular file.
    ASSERT_TRUE(write_file_atomically(temp / "hard", "new"));
    ASSERT_TRUE(write_file_atomically(temp / "soft", "new"));
    EXPECT_EQ(read_text(temp / "elsewhere"), "precious");
    EXPECT_EQ(read_text(temp / "hard"), "new");
    EXPECT_FALSE(fs::is_symlink(temp / "soft"));
    EXPECT_EQ(read_text(temp / "soft"), "new");
}

TEST(WriteFileAtomically, AMissingFolderOrAFolderInTheWayFailsAndLeavesNothing)
{
    TempFolder temp;
    auto const missing = write_file_atomically(temp / "missing" / "file", "x");
    ASSERT_FALSE(missing);
    // A missing parent folder reports ENOENT.
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    fs::create_directory(temp / "taken");
    write_text(temp / "taken" / "inside", "kept");
    // A folder at the target name makes the write fail, keeps the folder's contents, and leaves
    // only "taken" in temp.
    auto const taken = write_file_atomically(temp / "taken", "x");
    ASSERT_FALSE(taken);
    EXPECT_EQ(read_text(temp / "taken" / "inside"), "kept");
    EXPECT_EQ(entries_in(temp.path()), 1u);
}

TEST(TemporaryFile, IsRemovedUnlessPutInPlace)
{
    TempFolder temp;
    // TemporaryFile works relative to this directory descriptor.
    Descriptor folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    {
        // Dropped without finish or put_in_place; its destructor must remove the file.
        auto file = TemporaryFile::create(folder.get());
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->name().starts_with(temporary_name_prefix));
        EXPECT_TRUE(write_all(file->fd(), "half"));
        EXPECT_TRUE(fs::exists(temp / file->name()));
    }
    {
        // Finished but never put in place, so it too is removed; the count of 0 proves both were.
        auto file = TemporaryFile::create(folder.get());
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->finish());
    }
    EXPECT_EQ(entries_in(temp.path()), 0u);
}

TEST(TemporaryFile, KeepingAnExistingNameRefusesAFileAndALinkAndLeavesThem)
{
    TempFolder temp;
    write_text(temp / "taken", "mine");
    fs::create_symlink(temp / "nowhere", temp / "link");
    Descriptor folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::string const name : { "taken", "link" }) {
        auto file = TemporaryFile::create(folder.get());
        ASSERT_TRUE(file);
        ASSERT_TRUE(write_all(file->fd(), "theirs"));
        ASSERT_TRUE(file->finish());
        // Existing::Keep refuses both an existing regular file and a dangling symlink with
        // file_exists, leaving them as they were; the count of 2 shows the refused temporary files
        // were removed.
        auto const placed = file->put_in_place(name, Existing::Keep);
        ASSERT_FALSE(placed) << name;
        EXPECT_EQ(placed.error(), std::errc::file_exists) << name;
    }
    EXPECT_EQ(read_text(temp / "taken"), "mine");
    EXPECT_TRUE(fs::is_symlink(temp / "link"));
    EXPECT_EQ(entries_in(temp.path()), 2u);

    auto file = TemporaryFile::create(folder.get());
    ASSERT_TRUE(file);
    ASSERT_TRUE(write_all(file->fd(), "new"));
    ASSERT_TRUE(file->finish());
    ASSERT_TRUE(file->put_in_place("free", Existing::Keep));
    EXPECT_EQ(read_text(temp / "free"), "new");
}

TEST(TemporaryFile, AFixedNameLeftByAKilledWriterIsReplacedNeverWrittenThrough)
{
    TempFolder temp;
    write_text(temp / "target", "precious");
    Descriptor folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (bool const as_link : { false, true }) {
        if (as_link)
            fs::create_symlink(temp / "target", temp / "state.tmp");
        else
            write_text(temp / "state.tmp", "left over");
        // A fixed temporary name left over as a file or as a link to "target" must be replaced,
        // never opened through, so "target" keeps "precious".
        auto file = TemporaryFile::create(folder.get(), { .name = "state.tmp" });
        ASSERT_TRUE(file);
        ASSERT_TRUE(write_all(file->fd(), "fresh"));
        ASSERT_TRUE(file->finish());
        ASSERT_TRUE(file->put_in_place("state"));
        EXPECT_EQ(read_text(temp / "state"), "fresh");
        // symlink_status is used so that a dangling link still counts as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "state.tmp")));
    }
    EXPECT_EQ(read_text(temp / "target"), "precious");
}

}
}
