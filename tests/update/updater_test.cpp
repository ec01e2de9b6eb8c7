/*
 * Runs the updater end to end against a fake release site and a test key pair. Each test publishes
 * an installer script signed with a version tag, then calls check, download and install on fresh
 * Updater objects built from one shared config. Every path the fixture uses lives under one
 * TempFolder, so the keys, the marker, the installer file and the temporary root all go away with
 * it. Failures are judged by the error kind they report. Install is judged by waiting on the child
 * process it returns and reading the marker file the script writes.
 */
#include "core/update/updater.hpp"

#include "support/release_site.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

namespace veskaro::testing {
namespace {

class UpdaterTest : public ::testing::Test {
protected:
    // allow_http lets the plain-HTTP fake site serve the feed. temp_root is only named here and
    // never created, which InstallReportsAFolderItCantUse relies on.
    UpdaterConfig config() const
    {
        UpdaterConfig config;
        config.feed_url = site.feed_url();
        config.public_key = keys.key_line();
        config.allow_http = true;
        config.timeout = std::chrono::seconds(5);
        config.temp_root = temp.path() / "tmp";
        return config;
    }

    // Each call builds a new Updater, so a test may call this several times. A failed create is
    // reported with its message.
    Updater updater() const
    {
        auto made = Updater::create(config());
        EXPECT_TRUE(made) << made.error().message;
        return std::move(*made);
    }

    // Serves the installer script signed for `signed_version` and announces `version`.
    void publish(std::string const& version, std::string const& signed_version, bool announce_length = true)
    {
        write_text(installer_file, installer);
        site.set_installer(installer, announce_length);
        // The signature's trusted text is "version:" plus signed_version, so an announced version
        // that differs from signed_version gives a mismatched release. For example,
        // publish("1.1.0", "1.0.9") announces 1.1.0 but signs for 1.0.9.
        site.announce(version, keys.sign(installer_file, "version:" + signed_version));
    }

    // check gives an expected that holds an optional release, and an empty optional means there is
    // no newer version. If either layer is missing, the EXPECTs record the failure and a default
    // Release is returned.
    Release checked()
    {
        auto release = updater().check();
        EXPECT_TRUE(release) << release.error().message;
        EXPECT_TRUE(release && *release);
        return release && *release ? **release : Release {};
    }

    // Members are initialised in declaration order, and the keys, marker, installer file and
    // script all use temp.path(), so temp must stay first.
    TempFolder temp;
    MinisignKeys keys { temp.path() / "keys" };
    FakeReleaseSite site;
    std::filesystem::path marker = temp.path() / "marker";
    std::filesystem::path installer_file = temp.path() / "installer";
    std::string installer = installer_script(marker);
};

TEST_F(UpdaterTest, TheProgramsOwnConfigurationIsUsable)
{
    EXPECT_EQ(std::string_view(RELEASE_PUBLIC_KEY).size(), 152u);
    EXPECT_TRUE(Updater::create(UpdaterConfig {}));
    auto broken = UpdaterConfig {};
    broken.public_key = "not a key";
    auto const refused = Updater::create(broken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, UpdateError::Kind::Other);
}

TEST_F(UpdaterTest, OnlyANewerVersionIsAnUpdate)
{
    // These rows are equal to, older than, and a pre-release of 1.0.0. check succeeds for each but
    // returns no release, while 1.0.1 below does count as newer.
    for (auto const* version : { "1.0.0", "0.9.9", "1.0.0-rc.1" }) {
        publish(version, version);
        auto const release = updater().check();
        ASSERT_TRUE(release) << release.error().message;
        EXPECT_FALSE(*release) << version;
    }
    publish("1.0.1", "1.0.1");
    EXPECT_EQ(checked().version, "1.0.1");
}

TEST_F(UpdaterTest, DownloadsWithProgressAndVerifies)
{
    publish("1.1.0", "1.1.0");
    std::uint64_t received = 0;
    std::vector<std::optional<std::uint64_t>> totals;
    // The callback gets each chunk's length and the announced total. The lengths must add up to
    // the script size, and every call must report that same size as its total.
    auto const bytes = updater().download(checked(), [&](std::uint64_t length, std::optional<std::uint64_t> total) {
        received += length;
        totals.push_back(total);
    });
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), installer);
    EXPECT_EQ(received, installer.size());
    ASSERT_FALSE(totals.empty());
    EXPECT_TRUE(std::ranges::all_of(totals, [&](auto total) { return total == installer.size(); }));
}

TEST_F(UpdaterTest, ADownloadWithoutAnnouncedSizeHasNoTotal)
{
    // With announce_length false the site sends no size, so no callback call may carry a total.
    publish("1.1.0", "1.1.0", false);
    bool any_total = false;
    auto const bytes = updater().download(checked(), [&](std::uint64_t, std::optional<std::uint64_t> total) { any_total |= total.has_value(); });
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_FALSE(any_total);
}

TEST_F(UpdaterTest, FailuresHaveTheirKinds)
{
    // A non-JSON body and a 503 status both give Unexpected. A well-formed feed with no platform
    // entries gives Other.
    site.set_feed("<html>down for maintenance</html>");
    EXPECT_EQ(updater().check().error().kind, UpdateError::Kind::Unexpected);
    site.set_feed("{}", 503);
    EXPECT_EQ(updater().check().error().kind, UpdateError::Kind::Unexpected);
    site.set_feed(R"({"version":"1.1.0","platforms":{}})");
    EXPECT_EQ(updater().check().error().kind, UpdateError::Kind::Other);

    publish("1.1.0", "1.1.0");
    auto const release = checked();
    // Each failure reuses the release from the earlier check: a 404 on the installer gives
    // Network, and bytes changed after signing give Signature.
    site.set_installer("gone", true, 404);
    EXPECT_EQ(updater().download(release, {}).error().kind, UpdateError::Kind::Network);

    site.set_installer(installer + "# changed after signing\n");
    EXPECT_EQ(updater().download(release, {}).error().kind, UpdateError::Kind::Signature);

    publish("1.1.0", "1.0.9");
    auto const wrong_version = updater().download(checked(), {});
    EXPECT_EQ(wrong_version.error().kind, UpdateError::Kind::Other);
    EXPECT_EQ(wrong_version.error().message, "the signature is for version 1.0.9, not 1.1.0");

    auto unreachable = config();
    // The feed sits on a local address that does not serve it, so check reports the connection
    // failure as Network.
    unreachable.feed_url = "http://127.0.0.1:9/latest.json";
    EXPECT_EQ(Updater::create(unreachable)->check().error().kind, UpdateError::Kind::Network);
}

TEST_F(UpdaterTest, APlainHttpDownloadMustStayOnThisComputer)
{
    // Both platform keys point to a remote plain-HTTP URL. Even with allow_http set, check refuses
    // this at check time with kind Other.
    site.set_feed(R"({"version":"1.1.0","platforms":{"linux-x86_64":{"url":"http://example.com/installer","signature":"c2ln"},"linux-aarch64":{"url":"http://example.com/installer","signature":"c2ln"}}})");
    auto const release = updater().check();
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().kind, UpdateError::Kind::Other);
}

TEST_F(UpdaterTest, InstallStartsTheVerifiedInstallerFromAPrivateFolder)
{
    // install needs temp_root to exist already. InstallReportsAFolderItCantUse shows the error it
    // gives otherwise.
    std::filesystem::create_directories(config().temp_root);
    publish("1.1.0", "1.1.0");
    auto const release = checked();
    auto const bytes = updater().download(release, {});
    ASSERT_TRUE(bytes);

    // install returns the pid of the started installer. waitpid reaps it, and a zero exit plus the
    // marker's text show the script really ran.
    auto const pid = updater().install(release, *bytes);
    ASSERT_TRUE(pid) << pid.error().message;
    int status = 0;
    ASSERT_EQ(waitpid(*pid, &status, 0), *pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_text(marker), "installed\n");

    // install makes exactly one private subfolder under temp_root and writes the installer there
    // under a versioned name. Masking with 07777 drops the file-type bits, so both modes must be
    // exactly 0700.
    std::vector<std::filesystem::path> folders(std::filesystem::directory_iterator(config().temp_root), {});
    ASSERT_EQ(folders.size(), 1u);
    auto const written = folders[0] / "veskaro-1.1.0-installer";
    struct stat folder_info {};
    struct stat file_info {};
    ASSERT_EQ(stat(folders[0].c_str(), &folder_info), 0);
    ASSERT_EQ(stat(written.c_str(), &file_info), 0);
    EXPECT_EQ(folder_info.st_mode & 07777, 0700u);
    EXPECT_EQ(file_info.st_mode & 07777, 0700u);
}

TEST_F(UpdaterTest, InstallRefusesBytesThatDontVerify)
{
    std::filesystem::create_directories(config().temp_root);
    publish("1.1.0", "1.1.0");
    auto const release = checked();
    std::vector<std::uint8_t> changed(installer.begin(), installer.end());
    // Flipping the lowest bit of the last byte breaks the signature. Verification must run before
    // anything is written or started, so there is no marker and temp_root stays empty.
    changed.back() ^= 1;
    auto const pid = updater().install(release, changed);
    ASSERT_FALSE(pid);
    EXPECT_EQ(pid.error().kind, UpdateError::Kind::Signature);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(std::filesystem::is_empty(config().temp_root));
}

TEST_F(UpdaterTest, InstallReportsAFolderItCantUse)
{
    publish("1.1.0", "1.1.0");
    auto const release = checked();
    auto const bytes = updater().download(release, {});
    ASSERT_TRUE(bytes);
    // The temporary root does not exist.
    auto const pid = updater().install(release, *bytes);
    ASSERT_FALSE(pid);
    EXPECT_EQ(pid.error().kind, UpdateError::Kind::Other);
    // The message starts with this fixed text followed by the folder path, so only the prefix is
    // compared.
    EXPECT_TRUE(pid.error().message.starts_with("can't make a folder for the installer in ")) << pid.error().message;
}

}
}
