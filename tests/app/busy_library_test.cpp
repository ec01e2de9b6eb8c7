// While an F95Checker import holds the library lock for its whole merge and three folder changes
// carry saves at once, the runtime's threads stay free: the browser link answers, a game's end is
// noticed, other task commands answer, and quitting ends in time.

#include "link_testing.hpp"

#include "app/events.hpp"

#include "support/checker_db.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

namespace veskaro::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Enough games that merging them holds the library lock for seconds, also on a fast machine.
constexpr std::int64_t IMPORTED_GAMES = 8000;
// How long each folder change takes to carry its saves.
constexpr auto CARRY_TIME = 1200ms;
constexpr std::size_t SAVE_BYTES = 8 << 20;
constexpr std::int64_t PLAYED = 100;
constexpr std::array<std::int64_t, 3> MOVED { 11, 12, 13 };

Millis millis(Clock::duration duration) { return std::chrono::duration_cast<Millis>(duration); }

// Notes when each event was sent, and holds back the notice of carried saves for a while, as
// copying large saves would take: the notice goes out from inside the folder change, on the
// thread that runs it.
class TimedEvents final : public platform::EventSink {
public:
    explicit TimedEvents(FakeEventSink& next)
        : m_next(next)
    {
    }

    void emit(std::string_view event, Json const& payload) override
    {
        if (event == SAVES_CHANGED_EVENT) {
            m_carrying.fetch_add(1);
            std::this_thread::sleep_for(CARRY_TIME);
        }
        {
            std::lock_guard lock(m_mutex);
            m_sent.push_back({ Clock::now(), std::string(event) + " " + payload.dump() });
        }
        m_next.emit(event, payload);
    }

    // How many carries are under way or done.
    [[nodiscard]] int carrying() const { return m_carrying.load(); }

    // When the event with that payload was first sent, waiting for it a while.
    std::optional<Clock::time_point> wait_for(std::string const& line, Clock::duration limit = 20s)
    {
        for (auto const until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(5ms)) {
            std::lock_guard lock(m_mutex);
            auto const found = std::ranges::find(m_sent, line, &Sent::line);
            if (found != m_sent.end())
                return found->at;
        }
        return std::nullopt;
    }

private:
    struct Sent {
        Clock::time_point at;
        std::string line;
    };

    FakeEventSink& m_next;
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
    std::atomic<int> m_carrying { 0 };
};

struct BusyDesktop {
    FakeDesktop fakes;
    TimedEvents events { fakes.events };
    platform::Desktop desktop { fakes.application, events, fakes.notifier, fakes.opener, fakes.dialogs, fakes.trash, fakes.window,
        fakes.autostart, fakes.tray, fakes.files };
};

// Repeats a request every 100 ms on a thread of its own until destroyed, noting the longest wait
// for an answer and how many answers were wrong.
class Probe {
public:
    explicit Probe(std::function<bool()> ask)
        : m_thread([this, ask = std::move(ask)] {
            while (!m_stop.load()) {
                auto const asked = Clock::now();
                bool const right = ask();
                auto const waited = Clock::now() - asked;
                m_longest = std::max(m_longest.load(), millis(waited));
                ++m_asked;
                if (!right)
                    ++m_wrong;
                std::this_thread::sleep_for(100ms);
            }
        })
    {
    }
    ~Probe() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    [[nodiscard]] Millis longest() const { return m_longest.load(); }
    [[nodiscard]] int asked() const { return m_asked.load(); }
    [[nodiscard]] int wrong() const { return m_wrong.load(); }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<Millis> m_longest { 0ms };
    std::atomic<int> m_asked { 0 };
    std::atomic<int> m_wrong { 0 };
    std::thread m_thread;
};

class BusyLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto options = options_for(temp.path() / "data");
        options.link.port = port;
        shell = std::make_unique<Shell>(std::move(options));
        auto set_up = shell->setup(fake.desktop);
        ASSERT_TRUE(set_up) << set_up.error();
        app().state.play.check_interval = 100ms;

        seed(PLAYED, "Night Shift", temp.path() / "Night Shift", write_launcher());
        for (auto const id : MOVED) {
            auto const old_folder = make_game(temp.path() / ("Game " + std::to_string(id) + " 1.0"), true);
            seed(id, "Game " + std::to_string(id), old_folder, old_folder / "Game.exe");
            fake.fakes.dialogs.answer(make_game(temp.path() / ("Game " + std::to_string(id) + " 2.0"), false));
        }
        write_checker_db();
    }

    void TearDown() override
    {
        std::ofstream(temp.path() / "Night Shift" / "stop") << "";
        shell.reset();
    }

    App& app() { return *shell->app(); }

    // A Ren'Py game; with saves, one large save file in its "game/saves".
    static fs::path make_game(fs::path const& folder, bool with_saves)
    {
        fs::create_directories(folder / "renpy");
        fs::create_directories(folder / "game/saves");
        std::ofstream(folder / "Game.exe") << "exe";
        if (with_saves)
            std::ofstream(folder / "game/saves/1-1-LT1.save", std::ios::binary) << std::string(SAVE_BYTES, 's');
        return folder;
    }

    // A game that runs until the test leaves a "stop" file in its folder, or the folder goes (a
    // game outlives the program's end, not the test).
    fs::path write_launcher()
    {
        auto const launch = temp.path() / "Night Shift" / "start.sh";
        fs::create_directories(launch.parent_path());
        std::ofstream(launch) << "while [ ! -e stop ] && [ -e start.sh ]; do sleep 0.02; done\n";
        return launch;
    }

    void seed(std::int64_t id, std::string title, fs::path const& folder, fs::path const& launch)
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(insert_game(library->database(), id, GameDetails { .title = std::move(title), .latest_version = "2.0" }));
        auto const engine = launch.extension() == ".sh" ? LocalEngine::Unknown : LocalEngine::RenPy;
        ASSERT_TRUE(set_game_location(library->database(), id, GameLocation { folder, launch, engine }));
        ASSERT_TRUE(set_installed_version(library->database(), id, "1.0"));
    }

    fs::path checker_path() const { return temp.path() / "checker" / "db.sqlite3"; }

    void write_checker_db()
    {
        fs::create_directories(checker_path().parent_path());
        CheckerDb checker(checker_path());
        checker.exec("BEGIN");
        for (std::int64_t id = 1000; id < 1000 + IMPORTED_GAMES; ++id)
            checker.add({ .id = id, .name = "Imported " + std::to_string(id), .version = "1.0", .notes = "from F95Checker" });
        checker.exec("COMMIT");
    }

    // Sends a command through the hooks; the answer arrives on another thread.
    std::future<platform::CommandResult> send(std::string const& name, Json const& args)
    {
        auto promise = std::make_shared<std::promise<platform::CommandResult>>();
        auto answer = promise->get_future();
        shell->on_command(name, args, [promise](platform::CommandResult result) { promise->set_value(std::move(result)); });
        return answer;
    }

    platform::CommandResult call(std::string const& name, Json const& args)
    {
        auto answer = send(name, args);
        if (answer.wait_for(10s) != std::future_status::ready)
            return std::unexpected(std::string("no reply"));
        return answer.get();
    }

    void start_game()
    {
        ASSERT_EQ(call("play", Json { { "id", PLAYED } }), platform::CommandResult(Json(nullptr)));
    }

    // Asks the link for the library until the answer holds the imported games, and answers how
    // long that last question waited. Comes back once a question waits for the lock, which then
    // only the import's merge can hold.
    std::future<Clock::duration> ask_library_until_imported()
    {
        auto library = std::async(std::launch::async, [this] {
            for (;;) {
                auto const asked = Clock::now();
                auto const answer = exchange(link_request(port, "/v1/library"));
                if (answer.find("Imported 1000") != std::string::npos || answer.empty())
                    return Clock::now() - asked;
            }
        });
        while (app().state.library.waiting() == 0 && library.wait_for(1ms) != std::future_status::ready) {
        }
        return library;
    }

    // Until the three folder changes carry their saves, and a little longer.
    void wait_for_carries()
    {
        for (auto waited = 0ms; fake.events.carrying() < 3 && waited < 20s; waited += 5ms)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(200ms);
    }

    // The program's end as the desktop's loop ends it; answers how long it took.
    Clock::duration quit()
    {
        auto const began = Clock::now();
        shell->hooks().on_exit();
        return Clock::now() - began;
    }

    std::future<platform::CommandResult> start_import() { return send("f95checker_import", Json { { "path", checker_path().string() } }); }

    std::vector<std::future<platform::CommandResult>> start_folder_changes()
    {
        std::vector<std::future<platform::CommandResult>> answers;
        for (auto const id : MOVED)
            answers.push_back(send("locate_game", Json { { "id", id } }));
        return answers;
    }

    bool hello_answers()
    {
        return split_answer(exchange(link_request(port, "/v1/hello"))).status_line == "HTTP/1.1 200 OK";
    }

    std::string exchange(std::string_view request)
    {
        RawClient client(port);
        client.send(request);
        return client.read_all();
    }

    // Two task commands that need no library: a scan of a folder that isn't there and the trash
    // move of an old folder nobody remembered.
    bool task_commands_answer()
    {
        auto const scan = call("scan_folder", Json { { "path", (temp.path() / "nowhere").string() } });
        auto const bin = call("bin_old_folder", Json { { "id", PLAYED } });
        return !scan && scan.error() == (temp.path() / "nowhere").string() + " isn't a folder." && !bin
            && bin.error() == "Veskaro doesn't have an old folder for that game.";
    }

    std::uint16_t port = free_port();
    TempFolder temp;
    BusyDesktop fake;
    std::unique_ptr<Shell> shell;
};

TEST_F(BusyLibrary, TheLinkTheGameWatcherAndTaskCommandsGoOnThroughAnImportAndThreeCarries)
{
    start_game();
    Probe hello([this] { return hello_answers(); });
    Probe commands([this] { return task_commands_answer(); });

    auto const import_began = Clock::now();
    auto imported = start_import();
    auto library = ask_library_until_imported();
    auto const library_asked = Clock::now();
    auto changes = start_folder_changes();

    ASSERT_EQ(imported.wait_for(60s), std::future_status::ready);
    auto const import_took = Clock::now() - import_began;
    auto const import_answer = imported.get();
    ASSERT_TRUE(import_answer) << import_answer.error();
    EXPECT_EQ(Json::parse(import_answer->dump())["added"], IMPORTED_GAMES);
    auto const library_took = library.get();

    // The folder changes carry their saves now; the game ends meanwhile.
    wait_for_carries();
    auto const game_ended = Clock::now();
    std::ofstream(temp.path() / "Night Shift" / "stop") << "";
    auto const noticed = fake.events.wait_for("game:running {\"id\":100,\"running\":false}");
    ASSERT_TRUE(noticed);

    for (auto& change : changes) {
        ASSERT_EQ(change.wait_for(30s), std::future_status::ready);
        auto const answer = change.get();
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(Json::parse(answer->dump())["carried"]["files"], 1);
    }
    auto const changes_took = Clock::now() - library_asked;
    hello.stop();
    commands.stop();

    std::cout << "import held the library for about " << millis(import_took).count() << " ms; the three folder changes ended "
              << millis(changes_took).count() << " ms after they began\n"
              << "/v1/hello: " << hello.asked() << " asked, longest answer " << hello.longest().count() << " ms\n"
              << "task commands: " << commands.asked() << " rounds, longest round " << commands.longest().count() << " ms\n"
              << "/v1/library (waits for the import): " << millis(library_took).count() << " ms\n"
              << "game end noticed after " << millis(*noticed - game_ended).count() << " ms\n";
    // The import must have held the lock long enough for the figures to mean something.
    EXPECT_GT(import_took, 1s);
    EXPECT_GT(hello.asked(), 10);
    EXPECT_EQ(hello.wrong(), 0);
    EXPECT_LT(hello.longest(), 1s);
    EXPECT_EQ(commands.wrong(), 0);
    EXPECT_LT(commands.longest(), 1s);
    EXPECT_LT(*noticed - game_ended, 1s);
}

// The program's end while the import merges, with three folder changes waiting for the lock, and
// while the three carry.
TEST_F(BusyLibrary, QuitEndsWithinTwoSecondsDuringTheImport)
{
    start_game();
    auto imported = start_import();
    auto library = ask_library_until_imported();
    auto changes = start_folder_changes();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(hello_answers());

    auto const quit_took = quit();
    std::cout << "quit during the import: " << millis(quit_took).count() << " ms\n";
    EXPECT_LT(quit_took, 2s);
    // It stopped between games: the games before stay imported.
    ASSERT_EQ(imported.wait_for(1s), std::future_status::ready);
    auto const answer = imported.get();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_LT(Json::parse(answer->dump())["added"].get<std::int64_t>(), IMPORTED_GAMES);
    // The question that waited for the lock has its connection closed only as the runtime goes.
    shell.reset();
    EXPECT_EQ(library.wait_for(5s), std::future_status::ready);
}

TEST_F(BusyLibrary, QuitEndsWithinTwoSecondsDuringTheCarries)
{
    start_game();
    auto changes = start_folder_changes();
    wait_for_carries();
    ASSERT_TRUE(hello_answers());

    auto const quit_took = quit();
    std::cout << "quit during the carries: " << millis(quit_took).count() << " ms\n";
    EXPECT_LT(quit_took, 2s);
}

}
}
