#pragma once

// A shell whose forum is a fake one on 127.0.0.1: a version checker, a search and cover images
// that each test fills in.

#include "app_fixture.hpp"

#include "f95/fake_forum.hpp"

#include <core/f95/feed_entry.hpp>

#include <functional>
#include <map>
#include <mutex>

namespace veskaro::testing {

struct ForumCover {
    std::string content_type;
    std::string body;
    int status = 200;
    bool cut_off = false; // the connection drops after half the body
    std::function<void()> before_answer = {}; // runs on the forum's thread once the cover is asked for
};

// What the fake forum answers. Every search answers all entries; the checker answers the
// versions of the ids asked for that it knows.
class ForumData {
public:
    void set_version(std::int64_t id, nlohmann::json version)
    {
        std::lock_guard lock(m_mutex);
        m_versions[id] = std::move(version);
    }
    void set_entries(std::vector<FeedEntry> entries)
    {
        std::lock_guard lock(m_mutex);
        m_entries = std::move(entries);
    }
    void set_cover(std::string path, ForumCover cover)
    {
        std::lock_guard lock(m_mutex);
        m_covers[std::move(path)] = std::move(cover);
    }
    // The checker answers this status once it has answered `after` batches.
    void fail_checker_with(int status, int after = 0)
    {
        std::lock_guard lock(m_mutex);
        m_checker_status = status;
        m_checker_answers_left = after;
    }
    void fail_search_with(int status)
    {
        std::lock_guard lock(m_mutex);
        m_search_status = status;
    }

    // Runs on the server's thread as each search request arrives, before it is answered.
    void on_search(std::function<void()> hook)
    {
        std::lock_guard lock(m_mutex);
        m_on_search = std::move(hook);
    }

    void answer(httplib::Request const& request, httplib::Response& response)
    {
        std::lock_guard lock(m_mutex);
        if (request.path == "/sam/latest_alpha/latest_data.php" && m_on_search)
            m_on_search();
        if (request.path == "/sam/checker.php") {
            if (m_checker_status != 200 && m_checker_answers_left-- <= 0) {
                response.status = m_checker_status;
                return;
            }
            nlohmann::json msg = nlohmann::json::object();
            for (auto const id : requested_thread_ids(request.get_param_value("threads"))) {
                if (auto found = m_versions.find(id); found != m_versions.end())
                    msg[std::to_string(id)] = found->second;
            }
            response.set_content(nlohmann::json { { "status", "ok" }, { "msg", msg } }.dump(), "application/json");
        } else if (request.path == "/sam/latest_alpha/latest_data.php") {
            if (m_search_status != 200) {
                response.status = m_search_status;
                return;
            }
            nlohmann::json data = nlohmann::json::array();
            for (auto const& entry : m_entries)
                data.push_back(nlohmann::json::parse(feed_entry_to_json(entry).dump()));
            response.set_content(nlohmann::json { { "status", "ok" }, { "msg", { { "data", data } } } }.dump(), "application/json");
        } else if (auto cover = m_covers.find(request.path); cover != m_covers.end()) {
            if (cover->second.before_answer)
                cover->second.before_answer();
            response.status = cover->second.status;
            if (!cover->second.cut_off) {
                response.set_content(cover->second.body, cover->second.content_type);
                return;
            }
            auto const half = cover->second.body.substr(0, cover->second.body.size() / 2);
            response.set_content_provider(cover->second.body.size(), cover->second.content_type,
                [half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0)
                        sink.write(half.data(), half.size());
                    return offset == 0;
                });
        } else {
            response.status = 404;
        }
    }

private:
    std::mutex m_mutex;
    std::map<std::int64_t, nlohmann::json> m_versions;
    std::vector<FeedEntry> m_entries;
    std::map<std::string, ForumCover> m_covers;
    int m_checker_status = 200;
    int m_checker_answers_left = 0;
    int m_search_status = 200;
    std::function<void()> m_on_search;
};

// Built before the shell, so the shell's client can be aimed at it.
struct ForumHolder {
    ForumData data;
    FakeForum forum { [this](httplib::Request const& request, httplib::Response& response) { data.answer(request, response); } };
};

class ForumShellTest : protected ForumHolder, public ShellTest {
protected:
    ForumShellTest()
        : ShellTest(test_config(forum, std::chrono::milliseconds(2)))
    {
    }

    // A forum entry whose cover lies on the fake forum at "/cover/{id}".
    FeedEntry entry(std::uint64_t id, std::string title, std::string version = "1.0")
    {
        return FeedEntry { .thread_id = id, .title = std::move(title), .creator = "Dev", .version = std::move(version),
            .cover = forum.base() + "/cover/" + std::to_string(id), .ts = 1'700'000'000, .prefixes = { 7 } };
    }

    // The forum requests seen whose path starts so.
    std::size_t requests_to(std::string_view path) const
    {
        std::size_t count = 0;
        for (auto const& target : forum.targets())
            count += target.starts_with(path) ? 1 : 0;
        return count;
    }
};

}
