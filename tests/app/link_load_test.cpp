#include "link_testing.hpp"

#include "forum_fixture.hpp"

#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <future>

namespace veskaro::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Floods open hundreds of sockets at once: the soft limit may be lower than that.
void raise_descriptor_limit()
{
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

std::vector<std::unique_ptr<RawClient>> connect_clients(std::uint16_t port, int count)
{
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<RawClient>(port));
        EXPECT_TRUE(clients.back()->connected()) << i;
    }
    return clients;
}

class LinkLoad : public LinkShellTest {
protected:
    // A good request of the extension, answered and timed.
    void expect_quick_answer(std::string_view path, std::string_view body = "{}")
    {
        auto const start = Clock::now();
        auto const answer = post(path, body);
        auto const took = Clock::now() - start;
        EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK") << path;
        EXPECT_LT(took, std::chrono::seconds(1)) << path;
    }
};

// Slow peers send a header line every half second: never slow enough for the read deadline, so
// only the deadline of the whole head ends them.
class SlowFlood : public LinkLoad {
protected:
    void adjust(LinkOptions& options) override
    {
        options.read_deadline = std::chrono::milliseconds(1500);
        options.request_deadline = std::chrono::milliseconds(4000);
    }
};

TEST_F(SlowFlood, FiveHundredSlowPeersKeepNoGoodRequestWaitingAndEndAtTheHeadDeadline)
{
    raise_descriptor_limit();
    auto const flood_start = Clock::now();
    auto slow = connect_clients(port, 500);
    for (auto& client : slow)
        client->send("POST /v1/hello HTTP/1.1\r\n");

    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread feeder([&] {
        std::unique_lock lock(mutex);
        while (!wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return stop; })) {
            for (auto& client : slow)
                client->send("X-Slow: 1\r\n");
        }
    });

    for (int i = 0; i < 3; ++i)
        expect_quick_answer("/v1/hello");
    // The good requests were answered while every slow peer was still connected.
    EXPECT_LT(Clock::now() - flood_start, std::chrono::milliseconds(4000));

    for (auto& client : slow)
        EXPECT_EQ(client->read_all(), "");
    auto const ended = Clock::now() - flood_start;
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    feeder.join();
    EXPECT_GE(ended, std::chrono::milliseconds(3900));
    EXPECT_LT(ended, std::chrono::milliseconds(8000));
}

TEST_F(LinkLoad, ThreeHundredIdlePeersKeepNoGoodRequestWaiting)
{
    raise_descriptor_limit();
    auto idle = connect_clients(port, 300);
    expect_quick_answer("/v1/hello");
    expect_quick_answer("/v1/library");
}

// At the cap the oldest peer still reading its request makes room; the read deadline is far
// off, so only the cap can close a peer here.
class ConnectionCap : public LinkLoad {
protected:
    void adjust(LinkOptions& options) override
    {
        options.read_deadline = std::chrono::seconds(60);
        options.request_deadline = std::chrono::seconds(60);
        options.max_connections = 20;
    }
};

TEST_F(ConnectionCap, TheOldestIdlePeersAreDroppedForNewOnes)
{
    auto idle = connect_clients(port, 30);
    expect_quick_answer("/v1/hello");
    // The eleven oldest made room for the nineteen newer ones and the good request; the others
    // stay connected.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(idle[static_cast<std::size_t>(i)]->read_all(), "") << i;
    for (int i = 11; i < 30; ++i)
        EXPECT_FALSE(idle[static_cast<std::size_t>(i)]->closed_by_peer()) << i;
}

// The forum's search answers only once the test lets it, as a forum that takes long would.
class SlowAdd : public LinkLoad {
protected:
    void adjust(LinkOptions& options) override { options.add_by_link = link_add_by_link; }
    void adjust_setup(SetupOptions& options) override { options.forum = test_config(forum, std::chrono::milliseconds(0)); }

    void TearDown() override
    {
        open_gate();
        LinkLoad::TearDown();
    }

    void open_gate()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    void wait_for_searches(int count)
    {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_searches >= count; }));
    }

    ForumData data;
    FakeForum forum { [this](httplib::Request const& request, httplib::Response& response) {
        if (request.path == "/sam/latest_alpha/latest_data.php")
            hold_search();
        data.answer(request, response);
    } };

private:
    // Counts the search and holds it until the gate opens.
    void hold_search()
    {
        std::unique_lock lock(m_mutex);
        ++m_searches;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_searches = 0;
    bool m_open = false;
};

TEST_F(SlowAdd, AddsWaitingOnTheForumHoldUpNoRouteThatReads)
{
    std::vector<FeedEntry> entries;
    for (std::uint64_t id = 1; id <= 6; ++id)
        entries.push_back(FeedEntry { .thread_id = id, .title = "Game " + std::to_string(id), .version = "1.0", .prefixes = { 7 } });
    data.set_entries(entries);

    std::vector<std::future<RawAnswer>> adds;
    for (int id = 1; id <= 6; ++id) {
        auto const body = R"({"url": "https://f95zone.to/threads/game-)" + std::to_string(id) + "." + std::to_string(id) + R"(/"})";
        adds.push_back(std::async(std::launch::async, [this, body] { return post("/v1/add", body); }));
    }
    wait_for_searches(1);

    expect_quick_answer("/v1/hello");
    expect_quick_answer("/v1/library");
    expect_quick_answer("/v1/show", R"({"id": 1})");

    open_gate();
    for (auto& add : adds) {
        auto const answer = add.get();
        EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK") << answer.body;
        EXPECT_NE(answer.body.find(R"("added":true)"), std::string::npos) << answer.body;
    }
}

}
}
