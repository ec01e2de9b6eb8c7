/*
 * Drives the app's self-update flow against a fake release site and checks what the user would
 * see. The SelfUpdate fixture points the updater at the site, trusts only its own test keys, and
 * lets publish() serve a signed installer script that writes a marker file when it runs. Tests run
 * a check to its end, then read the recorded "app:update" phases, the command answers, the stored
 * meta keys, the notifier and the tray menu. phases() clears the recorded events, so each call
 * sees only what happened since the previous one. WhatsNewTest looks only at how a stored note is
 * answered and marked as seen.
 */
#include "app_fixture.hpp"

#include "app/await.hpp"
#include "app/events.hpp"
#include "app/tray/tray.hpp"
#include "app/update/self_update.hpp"
#include "app/update/update_status.hpp"
#include "app/update/whats_new.hpp"

#include "support/release_site.hpp"

#include <thread>

namespace veskaro::testing {
namespace {

// These sentences are compared whole against the failed phase's "error" field, so any change in
// wording must be made here as well.
constexpr char const* UNEXPECTED_TEXT = "Veskaro's site answered with something unexpected. Veskaro tries again later.";
constexpr char const* UNREACHABLE_TEXT = "Couldn't reach Veskaro's site. Check your connection; Veskaro tries again later.";
constexpr char const* UNSIGNED_TEXT = "A download didn't carry Veskaro's signature, so it was thrown away and nothing was installed.";

class SelfUpdate : public ShellTest {
protected:
    // Each test gets a fresh shell; the settings below change the app's own updater settings
    // through a reference, before any check runs.
    void SetUp() override
    {
        ShellTest::SetUp();
        auto& config = app().self_update.updater;
        config.feed_url = site.feed_url();
        config.public_key = keys.key_file_base64();
        config.allow_http = true;
        config.timeout = std::chrono::seconds(5);
        // The folder must exist: AnInstallThatCantStartKeepsTheUpdateWaiting points temp_root at a
        // missing folder and restart then fails.
        config.temp_root = temp.path() / "tmp";
        std::filesystem::create_directories(config.temp_root);
        // The user is elsewhere unless a test says otherwise.
        fake.fakes.window.set_state(false, false);
    }

    // Serves the installer signed for `signed_version` and announces `version`.
    void publish(std::string const& version, std::string const& signed_version, bool announce_length = true)
    {
        // The file is written first because keys.sign signs the file on disk, so the bytes served
        // and the bytes signed are the same.
        write_text(installer_file, installer);
        // With announce_length false no size is sent, so the download can show no percent (see
        // WithoutAnAnnouncedSizeThereIsOneDownloadingPhase).
        site.set_installer(installer, announce_length);
        // The trusted text "version:<signed_version>" ties the signature to a version; passing a
        // signed_version other than version gives the version-mismatch failure.
        site.announce(version, keys.sign(installer_file, "version:" + signed_version));
    }

    // The phases that "app:update" carried since the last call, compact.
    std::vector<std::string> phases()
    {
        std::vector<std::string> seen;
        // Only update events count, and each payload is dumped compactly so it can be compared
        // with raw strings such as CHECKING.
        for (auto const& event : fake.fakes.events.sent()) {
            if (event.name == APP_UPDATE_EVENT)
                seen.push_back(event.payload["phase"].dump());
        }
        fake.fakes.events.clear();
        return seen;
    }

    // One look at the feed as a task makes it: the blocking check, then its announcement.
    void check() { run_to_end(check_app_update_in_task(app())); }

    // The answer is parsed again into a plain Json so its fields can be indexed.
    Json status() { return Json::parse(call("update_status")->dump()); }
    std::optional<std::string> meta(char const* key) { return read_meta(app(), key); }

    MinisignKeys keys { temp.path() / "keys" };
    FakeReleaseSite site;
    // installer_script writes "installed\n" here when it runs, so this file shows whether anything
    // was installed.
    std::filesystem::path marker = temp.path() / "marker";
    std::filesystem::path installer_file = temp.path() / "installer";
    std::string installer = installer_script(marker);
};

// Compared as dumped strings, so key order and spacing must match exactly.
constexpr char const* CHECKING = R"({"state":"checking"})";
constexpr char const* READY_110 = R"({"state":"ready","version":"1.1.0","notes":"Fixes and more"})";

// The announced version equals the current 1.0.0, so the check ends at "latest" without ever
// asking for the installer.
TEST_F(SelfUpdate, NothingNewerEndsLatest)
{
    publish("1.0.0", "1.0.0");
    check();
    EXPECT_EQ(phases(), (std::vector<std::string> { CHECKING, R"({"state":"latest"})" }));
    EXPECT_FALSE(app().self_update.busy.load());

    auto const answer = status();
    EXPECT_EQ(answer["phase"].dump(), R"({"state":"latest"})");
    EXPECT_EQ(answer["current"], "1.0.0");
    EXPECT_EQ(answer["auto"], true);
    ASSERT_TRUE(answer["checkedAt"].is_number_integer());
    EXPECT_NEAR(answer["checkedAt"].get<double>(), static_cast<double>(now_unix_secs()), 5);
    // checkedAt is kept in meta as decimal seconds, and status reports that same number.
    EXPECT_EQ(std::to_string(answer["checkedAt"].get<std::int64_t>()), meta(UPDATE_CHECKED_KEY));
    EXPECT_EQ(site.installer_requests(), 0);
}

// A newer signed version is downloaded, announced as ready, notified once and offered first in the
// tray.
TEST_F(SelfUpdate, ANewerVersionDownloadsWithProgressAndWaits)
{
    publish("1.1.0", "1.1.0");
    check();

    auto const seen = phases();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], CHECKING);
    // The first downloading phase comes before any size is known, so its percent is null.
    EXPECT_EQ(seen[1], R"({"state":"downloading","version":"1.1.0","percent":null})");
    EXPECT_EQ(seen.back(), READY_110);
    // The chunks may arrive together, so some percents can be skipped; those shown rise to 100,
    // from 0 when the size is known before the first chunk.
    int last = -1;
    // Only the phases between the first downloading one and the final ready one are checked. For
    // example, [checking, downloading null, 0, 37, 100, ready] checks 0, 37 and 100.
    for (std::size_t i = 2; i + 1 < seen.size(); ++i) {
        auto const phase = Json::parse(seen[i]);
        EXPECT_EQ(phase["state"], "downloading");
        EXPECT_GT(phase["percent"].get<int>(), last) << seen[i];
        last = phase["percent"].get<int>();
    }
    // This also fails when no percent phase arrived, because last then stays -1.
    EXPECT_EQ(last, 100);

    EXPECT_EQ(status()["phase"].dump(), READY_110);
    // The told version is stored, which is what keeps the second check below from notifying again.
    EXPECT_EQ(meta(UPDATE_TOLD_KEY), "1.1.0");
    auto const shown = fake.fakes.notifier.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Veskaro 1.1.0 is ready");
    EXPECT_EQ(shown[0].body, "Choose Restart to update in Veskaro's window or tray menu. Your library stays as it is.");
    auto const menu = fake.fakes.tray.menu();
    ASSERT_GE(menu.size(), 3u);
    EXPECT_EQ(menu[0].id, "update");
    EXPECT_EQ(menu[0].label, "Restart to update to 1.1.0");
    EXPECT_TRUE(menu[0].enabled);
    // An empty id marks the separator between the update item and the open item.
    EXPECT_EQ(menu[1].id, "");
    EXPECT_EQ(menu[2].id, TRAY_OPEN_ID);

    // The same version again: nothing is downloaded, and the user is not told twice.
    check();
    // With 1.1.0 already waiting, the second check emits only the ready phase, with no checking or
    // downloading, and the installer request count stays at one.
    EXPECT_EQ(phases(), std::vector<std::string> { READY_110 });
    EXPECT_EQ(site.installer_requests(), 1);
    EXPECT_EQ(fake.fakes.notifier.shown().size(), 1u);
}

TEST_F(SelfUpdate, WithoutAnAnnouncedSizeThereIsOneDownloadingPhase)
{
    publish("1.1.0", "1.1.0", false);
    check();
    EXPECT_EQ(phases(), (std::vector<std::string> { CHECKING, R"({"state":"downloading","version":"1.1.0","percent":null})", READY_110 }));
}

TEST_F(SelfUpdate, EachFailureShowsItsSentence)
{
    // The inner site ends at the closing brace, so closed_feed names a URL that nothing answers;
    // this gives the unreachable case.
    std::string closed_feed;
    {
        FakeReleaseSite gone;
        closed_feed = gone.feed_url();
    }
    // A second key pair that the updater does not trust.
    MinisignKeys other(temp.path() / "other-keys");
    // Written once up front so that other.sign can sign the file in the case that does not call
    // publish.
    write_text(installer_file, installer);

    struct Case {
        char const* what;
        std::function<void()> arrange;
        std::string text;
    };
    // The cases run in order against the same site, so each builds on what the one before left
    // behind.
    std::vector<Case> const cases {
        { "a feed that is not JSON", [&] { site.set_feed("<html>down for maintenance</html>"); }, UNEXPECTED_TEXT },
        { "a feed answering 500", [&] { site.set_feed("{}", 500); }, UNEXPECTED_TEXT },
        { "an unreachable feed", [&] { app().self_update.updater.feed_url = closed_feed; }, UNREACHABLE_TEXT },
        { "a missing installer", [&] {
                publish("1.1.0", "1.1.0");
                // A 404 for the installer after a valid announcement counts as unreachable, not as
                // an unexpected answer.
                site.set_installer("", true, 404);
            }, UNREACHABLE_TEXT },
        { "an installer changed after signing", [&] {
                publish("1.1.0", "1.1.0");
                // The served bytes now differ from the file that was signed.
                site.set_installer(installer + "echo more\n");
            }, UNSIGNED_TEXT },
        { "a signature from another key", [&] {
                site.set_installer(installer);
                site.announce("1.1.0", other.sign(installer_file, "version:1.1.0"));
            }, UNSIGNED_TEXT },
        { "a signature for another version", [&] { publish("1.1.0", "1.0.9"); }, "Couldn't update: the signature is for version 1.0.9, not 1.1.0" },
        { "a release without this system's download", [&] { site.set_feed(R"({"version":"1.1.0","notes":null,"platforms":{}})"); },
            "Couldn't update: version 1.1.0 has no download for linux-x86_64" },
    };
    for (auto const& [what, arrange, text] : cases) {
        // Reset each time because the unreachable case changed feed_url.
        app().self_update.updater.feed_url = site.feed_url();
        arrange();
        check();
        auto const seen = phases();
        ASSERT_FALSE(seen.empty()) << what;
        EXPECT_EQ(seen.front(), CHECKING) << what;
        EXPECT_EQ(Json::parse(seen.back()), Json({ { "state", "failed" }, { "error", text } })) << what;
        EXPECT_FALSE(app().self_update.busy.load()) << what;
        // A failed run must leave busy cleared and no update waiting.
        EXPECT_FALSE(pending_update_info(app().self_update)) << what;
    }
    // No update item was added to the tray, and the marker shows that no installer ever ran.
    EXPECT_EQ(fake.fakes.tray.menu().front().id, TRAY_OPEN_ID);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(SelfUpdate, AnOlderWaitingUpdateStaysOffered)
{
    publish("1.1.0", "1.1.0");
    check();
    phases();

    // Nothing newer: the phase stays, and the time of the answer is renewed.
    write_meta(app(), UPDATE_CHECKED_KEY, "5");
    publish("1.0.0", "1.0.0");
    check();
    // With 1.1.0 waiting and nothing newer announced, no phase is sent at all.
    EXPECT_TRUE(phases().empty());
    EXPECT_NE(meta(UPDATE_CHECKED_KEY), "5");

    // A newer download that fails goes back to the waiting one, and its failure is not shown.
    publish("1.2.0", "1.2.0");
    // 1.2.0 is announced with a valid signature, but its installer is served altered, so its
    // signature check fails.
    site.set_installer(installer + "echo more\n");
    check();
    auto const seen = phases();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), R"({"state":"downloading","version":"1.2.0","percent":null})");
    EXPECT_EQ(seen.back(), READY_110);
    for (auto const& phase : seen)
        EXPECT_EQ(phase.find("failed"), std::string::npos) << phase;

    // So does a failure before any download.
    site.set_feed("not a feed");
    check();
    EXPECT_EQ(phases(), std::vector<std::string> { READY_110 });
    EXPECT_EQ(pending_update_info(app().self_update)->version, "1.1.0");
    EXPECT_EQ(fake.fakes.tray.menu().front().label, "Restart to update to 1.1.0");
}

TEST_F(SelfUpdate, AWatchedWindowIsNotInterruptedButTheVersionCountsAsTold)
{
    // The window state this test treats as watched: no notification is shown, yet the told key is
    // still written.
    fake.fakes.window.set_state(true, true);
    publish("1.1.0", "1.1.0");
    check();
    EXPECT_TRUE(fake.fakes.notifier.shown().empty());
    EXPECT_EQ(meta(UPDATE_TOLD_KEY), "1.1.0");

    // As after a run that ended without installing: the next one downloads the version again,
    // tells nobody, and still offers it in the tray.
    app().self_update.update.with([](std::optional<PendingUpdate>& waiting) { waiting.reset(); });
    fake.fakes.window.set_state(false, false);
    show_tray_update(app(), std::nullopt);
    check();
    // One installer request for each of the two runs.
    EXPECT_EQ(site.installer_requests(), 2);
    EXPECT_TRUE(fake.fakes.notifier.shown().empty());
    EXPECT_EQ(fake.fakes.tray.menu().front().label, "Restart to update to 1.1.0");
}

TEST_F(SelfUpdate, ACheckWhileOneRunsChangesNothing)
{
    publish("1.1.0", "1.1.0");
    // busy is already set, so this check leaves at once: no phase, no request, and busy stays set
    // because this check never took it.
    app().self_update.busy.store(true);
    check();
    EXPECT_TRUE(phases().empty());
    EXPECT_TRUE(app().self_update.busy.load());
    EXPECT_EQ(site.installer_requests(), 0);
    app().self_update.busy.store(false);
}

// check_for_update waits while busy is set, then answers with the status. No real check ran, so
// the phase is still idle.
TEST_F(SelfUpdate, CheckForUpdateAnswersOnlyAfterTheRunningCheckEnds)
{
    app().self_update.busy.store(true);
    ReplyWaiter waiter;
    auto const started = std::chrono::steady_clock::now();
    shell.on_command("check_for_update", Json::object(), waiter.reply());
    // Clears the flag after 500 ms; the elapsed time checked below shows that the reply waited for
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    app().self_update.busy.store(false);
    auto const answer = waiter.get();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_EQ(Json::parse(answer->dump())["phase"].dump(), R"({"state":"idle"})");

    publish("1.1.0", "1.1.0");
    // With nothing running, the command runs its own check and answers with the result.
    auto const after = call("check_for_update");
    ASSERT_TRUE(after);
    EXPECT_EQ(Json::parse(after->dump())["phase"].dump(), READY_110);
}

TEST_F(SelfUpdate, SetUpdateAutoSwitchesTheSettingAndStartsACheck)
{
    publish("1.0.0", "1.0.0");
    // Turning the setting off stores "1" under UPDATE_AUTO_OFF_KEY and starts no check.
    auto const off = call("set_update_auto", { { "on", false } });
    ASSERT_TRUE(off);
    EXPECT_EQ(Json::parse(off->dump())["auto"], false);
    EXPECT_EQ(meta(UPDATE_AUTO_OFF_KEY), "1");
    EXPECT_TRUE(phases().empty());

    // Turning it on removes the key and starts a check in the background, so the test polls status
    // for up to 10 s.
    auto const on = call("set_update_auto", { { "on", true } });
    ASSERT_TRUE(on);
    EXPECT_EQ(Json::parse(on->dump())["auto"], true);
    EXPECT_FALSE(meta(UPDATE_AUTO_OFF_KEY));
    // The check it started runs on its own.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (status()["phase"]["state"] != "latest" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(status()["phase"]["state"], "latest");
}

TEST_F(SelfUpdate, CheckedAtReadsOnlyASignedDecimal)
{
    struct Case {
        char const* stored;
        Json expected;
    };
    // A leading sign is accepted; trailing space, letters, an empty string, a bare "-" and a value
    // past the std::int64_t range all give null.
    for (auto const& [stored, expected] : std::initializer_list<Case> {
             { "+7", 7 }, { "-5", -5 }, { "1765000000", 1765000000 }, { "7 ", nullptr }, { "abc", nullptr }, { "", nullptr }, { "-", nullptr },
             { "99999999999999999999", nullptr } }) {
        write_meta(app(), UPDATE_CHECKED_KEY, stored);
        EXPECT_EQ(status()["checkedAt"], expected) << stored;
    }
}

TEST_F(SelfUpdate, RestartIsRefusedWhileAGameRunsOrWithoutAWaitingUpdate)
{
    EXPECT_EQ(call("restart_to_update"), CommandResult(std::unexpected(std::string(NO_UPDATE_WAITING_TEXT))));
    EXPECT_FALSE(meta(WHATS_NEW_KEY));

    publish("1.1.0", "1.1.0");
    check();
    // Any entry in running_games, here id 7, makes restart refuse and leaves the exit code unset.
    app().state.running_games.with([](RunningGames& running) { running.insert(7); });
    EXPECT_EQ(call("restart_to_update"), CommandResult(std::unexpected(std::string(GAME_RUNNING_TEXT))));
    EXPECT_FALSE(meta(WHATS_NEW_KEY));
    EXPECT_FALSE(fake.fakes.application.exit_code());

    // From the tray, the refusal comes as a notification.
    on_tray_item(app(), TRAY_UPDATE_ID);
    // The runtime is drained so the tray's work has finished before the notifier is read.
    shell.runtime().drain();
    auto const shown = fake.fakes.notifier.shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "Veskaro can't update yet");
    EXPECT_EQ(shown.back().body, GAME_RUNNING_TEXT);
    EXPECT_TRUE(pending_update_info(app().self_update));
}

TEST_F(SelfUpdate, RestartStartsTheInstallerQuitsAndLeavesWhatsNew)
{
    publish("1.1.0", "1.1.0");
    check();
    // On success the command answers null, sets exit code 0 and stores a fresh "what's new" note
    // before the program ends.
    auto const answer = call("restart_to_update");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(), "null");
    EXPECT_EQ(fake.fakes.application.exit_code(), 0);
    EXPECT_EQ(meta(WHATS_NEW_KEY), R"({"version":"1.1.0","notes":"Fixes and more","fresh":true})");

    // The installer runs apart from the test, so the marker is polled for up to 10 s.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read_text(marker), "installed\n");
    // A second click while the program ends starts nothing more.
    EXPECT_EQ(call("restart_to_update"), CommandResult(std::unexpected(std::string(UPDATE_UNAVAILABLE_TEXT))));

    // Still this version: the note is not for it.
    EXPECT_EQ(call("whats_new")->dump(), "null");
    // The next start runs the new version.
    app().self_update.updater.current_version = "1.1.0";
    EXPECT_EQ(call("whats_new")->dump(), R"({"version":"1.1.0","notes":"Fixes and more","fresh":true})");
    EXPECT_EQ(call("whats_new")->dump(), R"({"version":"1.1.0","notes":"Fixes and more","fresh":false})");
}

TEST_F(SelfUpdate, AnInstallThatCantStartKeepsTheUpdateWaiting)
{
    publish("1.1.0", "1.1.0");
    check();
    // The folder for the installer cannot be made, so restart fails, nothing exits, and the update
    // stays waiting.
    app().self_update.updater.temp_root = temp.path() / "missing";
    auto const answer = call("restart_to_update");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Couldn't start the update: can't make a folder for the installer in ")) << answer.error();
    EXPECT_FALSE(fake.fakes.application.exit_code());
    EXPECT_TRUE(pending_update_info(app().self_update));
}

class WhatsNewTest : public ShellTest {
protected:
    std::string answer() { return call("whats_new")->dump(); }
    std::optional<std::string> seen() { return read_meta(app(), WHATS_NEW_SEEN_KEY); }
};

TEST_F(WhatsNewTest, WithoutANoteTheAnswerIsNull)
{
    EXPECT_EQ(answer(), "null");
    EXPECT_FALSE(seen());
}

TEST_F(WhatsNewTest, TheFirstAnswerInTheNewVersionIsFresh)
{
    // The note matches this run's version 1.0.0, so the first answer is fresh and writes the seen
    // key.
    write_meta(app(), WHATS_NEW_KEY, R"({"version":"1.0.0","notes":null,"fresh":true})");
    EXPECT_EQ(answer(), R"({"version":"1.0.0","notes":null,"fresh":true})");
    EXPECT_EQ(seen(), "1.0.0");
    EXPECT_EQ(answer(), R"({"version":"1.0.0","notes":null,"fresh":false})");

    // A seen key with an older version makes the note fresh again.
    write_meta(app(), WHATS_NEW_SEEN_KEY, "0.9.0");
    EXPECT_EQ(answer(), R"({"version":"1.0.0","notes":null,"fresh":true})");
    EXPECT_EQ(seen(), "1.0.0");
}

TEST_F(WhatsNewTest, ANoteOfAnotherVersionOrUnreadableTextIsNull)
{
    // A note for another version, empty text, cut-off JSON, an array, or fields of the wrong type
    // all answer null and mark nothing as seen.
    for (auto const* stored : { R"({"version":"1.1.0","notes":"x","fresh":true})", "", R"({"version":"1.0.0","notes":)", R"(["1.0.0"])",
             R"({"version":1,"notes":null,"fresh":true})", R"({"version":"1.0.0","notes":3,"fresh":true})" }) {
        write_meta(app(), WHATS_NEW_KEY, stored);
        EXPECT_EQ(answer(), "null") << stored;
    }
    EXPECT_FALSE(seen());
}

}
}
