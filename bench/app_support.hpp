#pragma once

// The application set up for the benchmarks that run it whole: a scratch data folder, fake
// desktop facilities, a fake forum on 127.0.0.1 with the given gap between requests, and no
// check schedule.

#include "app/shell.hpp"

#include "support/fake_desktop.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace veskaro::bench {

class BenchApp {
public:
    BenchApp(std::filesystem::path const& data, std::string forum_base, std::chrono::milliseconds gap)
        : m_shell(options(data, std::move(forum_base), gap))
    {
    }

    // Whether the set-up went through; says why on the standard error when it did not.
    [[nodiscard]] bool set_up()
    {
        auto set_up = m_shell.setup(m_desktop.desktop);
        if (!set_up)
            std::fprintf(stderr, "%s\n", set_up.error().c_str());
        return set_up.has_value();
    }

    App& app() { return *m_shell.app(); }

private:
    static SetupOptions options(std::filesystem::path const& data, std::string forum_base, std::chrono::milliseconds gap)
    {
        SetupOptions options;
        options.environment.data_dir = data.string();
        options.forum.base = std::move(forum_base);
        options.forum.allow_http = true;
        options.forum.request_gap = gap;
        options.check_schedule = std::nullopt;
        return options;
    }

    // Declared first: the shell keeps a reference to the desktop until it ends.
    testing::FakeDesktop m_desktop;
    Shell m_shell;
};

}
