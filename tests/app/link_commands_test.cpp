/*
 * Drives the browser-link commands of the shell. browser_link answers whether the link is on, its
 * error, its port and the extension folder. set_browser_link starts or stops the local server and
 * records the choice under the meta key browser_link_off, which is absent while the link is on.
 * The subclasses use the fixture's before_setup hook to prepare things before the app starts: one
 * stores that key, another holds the port.
 */
#include "link_testing.hpp"

#include "app/link/server.hpp"

#include <core/store/library.hpp>

#include <fstream>

namespace veskaro::testing {
namespace {

class LinkCommands : public LinkShellTest {
protected:
    // The helpers parse the answer back into Json and return a null Json when the command failed,
    // after recording that failure.
    Json status()
    {
        auto answer = call("browser_link");
        EXPECT_TRUE(answer) << answer.error();
        return answer ? Json::parse(answer->dump()) : Json();
    }

    Json switch_to(bool on)
    {
        auto answer = call("set_browser_link", Json { { "on", on } });
        EXPECT_TRUE(answer) << answer.error();
        return answer ? Json::parse(answer->dump()) : Json();
    }

    std::optional<std::string> setting()
    {
        auto library = lock_library(app().state);
        EXPECT_TRUE(library);
        // The raw meta value: nullopt means the key is absent, which is the state while the link
        // is on.
        auto value = meta_get(library->database(), "browser_link_off");
        EXPECT_TRUE(value);
        return value ? *value : std::nullopt;
    }

    std::filesystem::path add_extension()
    {
        // Creates the extension folder with a manifest under the temp root's resources folder,
        // where status is then expected to find it.
        auto folder = temp.path() / "resources" / "extension";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "manifest.json") << "{}";
        return folder;
    }

    // The text names the port and ends with the system's wording of the bind failure.
    std::string error_text() { return "Another program is using port " + std::to_string(port) + ", so the extension can't reach Veskaro (Address already in use)."; }
};

TEST_F(LinkCommands, ANewLibraryStartsTheLinkAtSetUp)
{
    EXPECT_TRUE(port_answers(port));
    // A fresh library starts with the link on, with no error and no extension folder.
    EXPECT_EQ(status().dump(), R"({"on":true,"error":null,"port":)" + std::to_string(port) + R"(,"extensionDir":null})");
}

TEST_F(LinkCommands, SwitchingOffClosesThePortAndOnOpensItAgainAtOnce)
{
    // A request first, so that a closed connection lingers and the port must be bound again past it.
    EXPECT_EQ(post("/v1/hello").status_line, "HTTP/1.1 200 OK");

    auto off = switch_to(false);
    EXPECT_EQ(off["on"], false);
    EXPECT_EQ(off["error"], nullptr);
    // Switching off stores "1" and closes the port.
    EXPECT_EQ(setting(), "1");
    EXPECT_FALSE(port_answers(port));

    auto on = switch_to(true);
    EXPECT_EQ(on["on"], true);
    EXPECT_EQ(on["error"], nullptr);
    // Switching on removes the key and binds the port again straight away.
    EXPECT_EQ(setting(), std::nullopt);
    EXPECT_EQ(post("/v1/hello").status_line, "HTTP/1.1 200 OK");

    // A second quick off and on cycle still binds without an error.
    EXPECT_EQ(switch_to(false)["on"], false);
    EXPECT_EQ(switch_to(true)["error"], nullptr);
    EXPECT_EQ(post("/v1/hello").status_line, "HTTP/1.1 200 OK");
}

TEST_F(LinkCommands, SwitchingOnWhileRunningKeepsTheRunningServer)
{
    // The task pointer is copied out under the guard, so before and after can be compared as
    // identities.
    auto before = app().link.task.with([](std::shared_ptr<LinkTask>& task) { return task; });
    ASSERT_TRUE(before);
    EXPECT_EQ(switch_to(true)["on"], true);
    auto after = app().link.task.with([](std::shared_ptr<LinkTask>& task) { return task; });
    EXPECT_EQ(before, after);
    // Switching on while the server already runs keeps the same task, and that task has not
    // finished.
    EXPECT_FALSE(after->finished());
}

TEST_F(LinkCommands, AFailedWriteChangesNeitherSettingNorServer)
{
    {
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        // Dropping the meta table makes the write fail; the server must keep running.
        ASSERT_TRUE(library->database().execute("DROP TABLE meta"));
    }
    auto answer = call("set_browser_link", Json { { "on", false } });
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("library database: ")) << answer.error();
    EXPECT_TRUE(port_answers(port));
}

TEST_F(LinkCommands, TheExtensionFolderIsShownAndOpened)
{
    auto missing = call("open_extension_folder");
    ASSERT_FALSE(missing);
    // Without the folder the command refuses with this text instead of asking the opener.
    EXPECT_EQ(missing.error(), "The extension's files aren't in Veskaro's folder. Reinstall Veskaro.");

    auto folder = add_extension();
    EXPECT_EQ(status()["extensionDir"], folder.string());
    auto opened = call("open_extension_folder");
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->dump(), "null");
    // The opener is asked exactly once, with the folder's path.
    EXPECT_EQ(fake.fakes.opener.opened(), std::vector<std::string> { folder.string() });

    fake.fakes.opener.fail_with("no file manager");
    auto failed = call("open_extension_folder");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Couldn't open the folder: no file manager");
}

class LinkSwitchedOff : public LinkCommands {
protected:
    LinkSwitchedOff()
    {
        // Runs before setup: it stores the key with an empty value, so the key's presence alone
        // keeps the link off.
        before_setup = [this] {
            auto data = temp.path() / "data";
            std::filesystem::create_directories(data);
            auto library = open_library(data / "library.sqlite3");
            ASSERT_TRUE(library);
            ASSERT_TRUE(meta_set(*library, "browser_link_off", ""));
        };
    }
};

TEST_F(LinkSwitchedOff, NoServerStartsAtSetUp)
{
    EXPECT_FALSE(port_answers(port));
    auto answer = status();
    EXPECT_EQ(answer["on"], false);
    EXPECT_EQ(answer["error"], nullptr);
}

class LinkPortTaken : public LinkCommands {
protected:
    LinkPortTaken()
    {
        // Holding the port before setup makes the server's bind fail.
        before_setup = [this] { holder = std::make_unique<PortHolder>(port); };
    }
    void wait_for_error()
    {
        // The bind error arrives after setup has finished, so status is polled up to 200 times at
        // 10 ms, about two seconds.
        for (int attempt = 0; attempt < 200 && status()["error"].is_null(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::unique_ptr<PortHolder> holder;
};

TEST_F(LinkPortTaken, TheBindFailureIsTheStatusErrorUntilSwitchedOff)
{
    ASSERT_TRUE(holder->holding());
    wait_for_error();
    EXPECT_EQ(status()["error"], error_text());

    auto on = switch_to(true);
    EXPECT_EQ(on["on"], true);
    // Switching on while the port is still taken keeps reporting the same error.
    EXPECT_EQ(on["error"], error_text());

    auto off = switch_to(false);
    EXPECT_EQ(off["on"], false);
    // Switching off clears the error even though the port is still held.
    EXPECT_EQ(off["error"], nullptr);

    holder.reset();
    // Once the holder is gone, switching on binds and serves requests.
    auto again = switch_to(true);
    EXPECT_EQ(again["error"], nullptr);
    EXPECT_EQ(post("/v1/hello").status_line, "HTTP/1.1 200 OK");
}

}
}
