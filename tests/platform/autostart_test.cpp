/*
 * Tests the autostart entry: how autostart_exec_line quotes the program path, and how XdgAutostart
 * writes, removes and reads the desktop entry file. It checks that keys hiding the entry count as
 * off, that a failure gives error text, and how autostart_entry_path is chosen from
 * XDG_CONFIG_HOME or HOME.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/autostart.hpp"
#include "support/temp_folder.hpp"

using veskaro::testing::TempFolder;

using namespace veskaro::platform;
namespace fs = std::filesystem;

namespace {

std::string read(fs::path const& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}

TEST(AutostartExec, QuotesAndEscapesThePath)
{
    struct Case {
        std::string path;
        std::string exec;
    };
    // The path is wrapped in double quotes, and spaces need no escape. A quote, "$" or "`" gets a
    // backslash, and each backslash is then doubled, so one backslash in the path becomes four.
    // "%" is doubled.
    Case const cases[] = {
        { "/usr/bin/veskaro", R"("/usr/bin/veskaro" --background)" },
        { "/opt/My Games/veskaro", R"("/opt/My Games/veskaro" --background)" },
        { "/opt/a\"b/veskaro", R"("/opt/a\\"b/veskaro" --background)" },
        { "/opt/$HOME/veskaro", R"("/opt/\\$HOME/veskaro" --background)" },
        { "/opt/100%/veskaro", R"("/opt/100%%/veskaro" --background)" },
        { "/opt/back\\slash/veskaro", R"("/opt/back\\\\slash/veskaro" --background)" },
        { "/opt/`x`/veskaro", R"("/opt/\\`x\\`/veskaro" --background)" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(autostart_exec_line(c.path), c.exec) << c.path;
}

TEST(Autostart, SwitchesTheEntryOnAndOff)
{
    TempFolder temp;
    auto entry = temp.path() / "autostart" / "com.drovanel.veskaro.desktop";
    // The "autostart" folder does not exist yet, so turning the entry on must create it.
    XdgAutostart autostart(entry, "/opt/veskaro/veskaro");
    EXPECT_FALSE(autostart.is_enabled());
    ASSERT_TRUE(autostart.set_enabled(true));
    EXPECT_TRUE(autostart.is_enabled());
    auto text = read(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/veskaro/veskaro\" --background\n"), std::string::npos);
    // Enabling twice is allowed and keeps one entry on.
    ASSERT_TRUE(autostart.set_enabled(true)); // again: still one entry, still on
    EXPECT_TRUE(autostart.is_enabled());
    ASSERT_TRUE(autostart.set_enabled(false));
    EXPECT_FALSE(fs::exists(entry));
    // Turning off an entry that is already gone still succeeds.
    EXPECT_TRUE(autostart.set_enabled(false)); // already off
}

TEST(Autostart, AnEntryHiddenByTheDesktopCountsAsOff)
{
    TempFolder temp;
    auto entry = temp.path() / "com.drovanel.veskaro.desktop";
    XdgAutostart autostart(entry, "/usr/bin/veskaro");
    for (std::string off : { "Hidden=true", "X-GNOME-Autostart-enabled=false" }) {
        // Truncating rewrites the file for each key, so each check sees only its own key.
        std::ofstream(entry, std::ios::trunc) << "[Desktop Entry]\nType=Application\nExec=veskaro --background\n" << off << "\n";
        EXPECT_FALSE(autostart.is_enabled()) << off;
    }
}

TEST(Autostart, FailsWithTextWhenTheFolderCannotBeMade)
{
    TempFolder temp;
    // A file named "autostart" stands where the folder must be made, so creating it fails.
    std::ofstream(temp.path() / "autostart") << "a file in the way";
    XdgAutostart autostart(temp.path() / "autostart" / "com.drovanel.veskaro.desktop", "/usr/bin/veskaro");
    auto result = autostart.set_enabled(true);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("autostart"), std::string::npos);
}

TEST(Autostart, EntryLivesInTheConfigHome)
{
    TempFolder temp;
    // Keeps HOME so the test can put it back after changing it.
    std::string const home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/";
    ::setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
    // An absolute XDG_CONFIG_HOME is used as the config home.
    EXPECT_EQ(autostart_entry_path(), temp.path() / "autostart" / "com.drovanel.veskaro.desktop");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", temp.path().c_str(), 1);
    // A relative XDG_CONFIG_HOME is ignored, and the entry falls back to HOME/.config.
    EXPECT_EQ(autostart_entry_path(), temp.path() / ".config" / "autostart" / "com.drovanel.veskaro.desktop");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
}
