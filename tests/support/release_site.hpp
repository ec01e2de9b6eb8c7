#pragma once

// A fake release site on 127.0.0.1 (a free port) serving "latest.json" and an installer, and
// minisign key pairs made at run time with Debian's `minisign` tool, so that no secret key is
// ever part of the sources.

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace veskaro::testing {

inline std::string base64_of(std::string_view bytes)
{
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating zero
    return text;
}

inline std::string read_text(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void write_text(std::filesystem::path const& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs a program from PATH with its output thrown away; throws when it fails.
inline void run_tool(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int const error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " " + arguments[1] + " failed");
}

// One key pair in its own folder.
class MinisignKeys {
public:
    explicit MinisignKeys(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        run_tool({ "minisign", "-G", "-W", "-f", "-p", public_file().string(), "-s", secret_file().string() });
    }

    // The whole public-key file in base64: the program's configured form (152 characters).
    [[nodiscard]] std::string key_file_base64() const { return base64_of(read_text(public_file())); }

    // The key line of the public-key file alone, as `minisign -G` prints it (56 characters).
    [[nodiscard]] std::string key_line() const
    {
        auto const text = read_text(public_file());
        auto const start = text.find('\n') + 1;
        return text.substr(start, text.find('\n', start) - start);
    }

    // The text of the file's .minisig signature with this trusted comment.
    [[nodiscard]] std::string sign(std::filesystem::path const& file, std::string const& trusted_comment, bool legacy = false) const
    {
        auto const signature = m_folder / (file.filename().string() + ".minisig");
        std::vector<std::string> arguments { "minisign", "-S", "-s", secret_file().string(), "-m", file.string(), "-x", signature.string(), "-t", trusted_comment };
        if (legacy)
            arguments.emplace_back("-l");
        run_tool(std::move(arguments));
        return read_text(signature);
    }

private:
    [[nodiscard]] std::filesystem::path public_file() const { return m_folder / "key.pub"; }
    [[nodiscard]] std::filesystem::path secret_file() const { return m_folder / "key.sec"; }

    std::filesystem::path m_folder;
};

// Serves "/latest.json" and "/installer" as the test sets them up.
class FakeReleaseSite {
public:
    FakeReleaseSite()
    {
        m_server.Get("/latest.json", [this](httplib::Request const&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            response.status = m_feed_status;
            response.set_content(m_feed, "application/json");
        });
        m_server.Get("/installer", [this](httplib::Request const&, httplib::Response& response) { serve_installer(response); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing until the server runs, so a site stopped at once would hang.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~FakeReleaseSite()
    {
        m_server.stop();
        m_thread.join();
    }

    FakeReleaseSite(FakeReleaseSite const&) = delete;
    FakeReleaseSite& operator=(FakeReleaseSite const&) = delete;

    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    [[nodiscard]] std::string feed_url() const { return base() + "/latest.json"; }
    [[nodiscard]] std::string installer_url() const { return base() + "/installer"; }

    void set_feed(std::string body, int status = 200)
    {
        std::lock_guard lock(m_mutex);
        m_feed = std::move(body);
        m_feed_status = status;
    }

    // A feed announcing `version` whose download is this site's installer with the signature.
    void announce(std::string const& version, std::string const& signature_file, std::string const& notes = "Fixes and more")
    {
        nlohmann::ordered_json feed;
        feed["version"] = version;
        feed["notes"] = notes;
        feed["pub_date"] = "2026-12-01T10:00:00Z";
        feed["platforms"]["linux-x86_64"] = { { "url", installer_url() }, { "signature", base64_of(signature_file) } };
        feed["platforms"]["linux-aarch64"] = feed["platforms"]["linux-x86_64"];
        set_feed(feed.dump());
    }

    // The installer's bytes, sent in chunks of `chunk` bytes, with or without a Content-Length.
    void set_installer(std::string bytes, bool announce_length = true, int status = 200, std::size_t chunk = 10)
    {
        std::lock_guard lock(m_mutex);
        m_installer = std::move(bytes);
        m_announce_length = announce_length;
        m_installer_status = status;
        m_chunk = chunk;
    }

    [[nodiscard]] int installer_requests() const { return m_installer_requests.load(); }

private:
    void serve_installer(httplib::Response& response)
    {
        ++m_installer_requests;
        std::lock_guard lock(m_mutex);
        response.status = m_installer_status;
        if (m_installer_status != 200) {
            response.set_content("no such file", "text/plain");
            return;
        }
        auto bytes = std::make_shared<std::string>(m_installer);
        auto const chunk = m_chunk;
        if (m_announce_length) {
            response.set_content_provider(bytes->size(), "application/octet-stream", [bytes, chunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(bytes->data() + offset, std::min(chunk, length));
            });
        } else {
            response.set_chunked_content_provider("application/octet-stream", [bytes, chunk](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= bytes->size()) {
                    sink.done();
                    return true;
                }
                return sink.write(bytes->data() + offset, std::min(chunk, bytes->size() - offset));
            });
        }
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_feed = "{}";
    int m_feed_status = 200;
    std::string m_installer;
    bool m_announce_length = true;
    int m_installer_status = 200;
    std::size_t m_chunk = 10;
    std::atomic<int> m_installer_requests { 0 };
};

// A test installer: a script that writes "installed" to `marker` when it runs, padded with
// comment lines to at least `size` bytes.
inline std::string installer_script(std::filesystem::path const& marker, std::size_t size = 1000)
{
    std::string script = "#!/bin/sh\necho installed > '" + marker.string() + "'\n";
    while (script.size() < size)
        script += "# padding so the download comes in many chunks\n";
    return script;
}

}
