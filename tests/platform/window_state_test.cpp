/*
 * Exercises the window state file. write_window_state stores a WindowState and gives error text on
 * failure. read_window_state gives back a state or nothing. A missing, unreadable or malformed
 * file always reads as nothing saved, not as an error. Writes go through the name given by
 * unfinished_write_path, and remove_unfinished_write clears what an interrupted write left there.
 */
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file_write.hpp"
#include "platform/window_state.hpp"
#include "support/unprivileged.hpp"
#include "support/temp_folder.hpp"

using veskaro::testing::TempFolder;

using namespace veskaro::platform;
namespace fs = std::filesystem;

TEST(WindowStateFile, RoundTripsAndCreatesTheFolder)
{
    TempFolder temp;
    // The folder between the temporary folder and the file does not exist yet, so the write must
    // create it.
    auto file = temp.path() / "com.drovanel.veskaro" / window_state_file_name;
    // decorated and fullscreen keep their defaults and must read back false.
    WindowState state { .width = 1400, .height = 900, .x = -20, .y = 40, .maximized = true };
    ASSERT_TRUE(write_window_state(file, state));
    auto read = read_window_state(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 1400);
    EXPECT_EQ(read->height, 900);
    EXPECT_EQ(read->x, -20);
    EXPECT_EQ(read->y, 40);
    EXPECT_TRUE(read->maximized);
    EXPECT_FALSE(read->decorated);
    EXPECT_FALSE(read->fullscreen);
    // Written through a temporary name: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(WindowStateFile, WithoutAPositionTheSystemPlacesTheWindow)
{
    TempFolder temp;
    auto file = temp.path() / window_state_file_name;
    ASSERT_TRUE(write_window_state(file, { .width = 1000, .height = 700 }));
    auto read = read_window_state(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->x, std::nullopt);
    EXPECT_EQ(read->y, std::nullopt);
}

TEST(WindowStateFile, UnusableFilesReadAsNothingSaved)
{
    TempFolder temp;
    auto file = temp.path() / window_state_file_name;
    EXPECT_FALSE(read_window_state(file));
    // Each text must read as nothing: empty, not JSON, an array, no "main" entry, a zero width, a
    // width given as a string, a missing height, and a width far too large.
    for (std::string text : { "", "not json", "[]", R"({"other":{"width":10,"height":10}})", R"({"main":{"width":0,"height":800}})",
             R"({"main":{"width":"1280","height":800}})", R"({"main":{"width":1280}})", R"({"main":{"width":99999999,"height":800}})" }) {
        // The temporary stream truncates, writes and closes before the read that follows.
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_FALSE(read_window_state(file)) << text;
    }
    // A position with only one coordinate counts as none.
    std::ofstream(file, std::ios::trunc) << R"({"main":{"width":1100,"height":700,"x":5}})";
    auto read = read_window_state(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->x, std::nullopt);
}

TEST(WindowStateFile, AFolderInTheWayFailsWithText)
{
    TempFolder temp;
    // A plain file named blocked sits where the write needs a folder.
    std::ofstream(temp.path() / "blocked") << "x";
    auto written = write_window_state(temp.path() / "blocked" / window_state_file_name, {});
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().empty());
}

TEST(WindowStateFile, AStateFileThatCannotBeReadIsNothingSaved)
{
    TempFolder temp;
    auto folder_in_place = temp.path() / window_state_file_name;
    // A folder with the state file's name must read as nothing saved.
    fs::create_directories(folder_in_place);
    EXPECT_FALSE(read_window_state(folder_in_place));
    auto unreadable = temp.path() / "unreadable.json";
    std::ofstream(unreadable) << R"({"main":{"width":1100,"height":700}})";
    // Without permissions the file still opens for a privileged user, so the read below runs as an
    // unprivileged one. When none is available, the test is skipped with the reason given.
    fs::permissions(unreadable, fs::perms::none);
    if (auto const missing = veskaro::testing::no_unprivileged_user())
        GTEST_SKIP() << *missing;
    veskaro::testing::hand_over(temp.path());
    // The outcome crosses back as a string. A failure to run fails the test with its text.
    auto const read = veskaro::testing::run_unprivileged([&] { return read_window_state(unreadable) ? std::string("read") : std::string("nothing"); });
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "nothing");
}

TEST(WindowStateFile, AWriteLeftUnfinishedIsRemovedAndTheNextWriteReplacesTheFile)
{
    TempFolder temp;
    auto file = temp.path() / window_state_file_name;
    ASSERT_TRUE(write_window_state(file, { .width = 1000, .height = 700 }));
    // Cut-off JSON left under the temporary name, as an interrupted write would leave it.
    std::ofstream(unfinished_write_path(file)) << R"({"main":{"wid)";
    remove_unfinished_write(file);
    EXPECT_FALSE(fs::exists(unfinished_write_path(file)));
    ASSERT_TRUE(write_window_state(file, { .width = 1200, .height = 750 }));
    EXPECT_EQ(read_window_state(file)->width, 1200);
    // Only the state file itself remains in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}
