#pragma once

// The Linux facilities that need no window: notifications, opening, pickers, the trash.

#include "platform/platform.hpp"

namespace veskaro::platform {

// libnotify; the body is escaped when the notification server reads it as markup. Shown from the
// main thread without waiting; a missing notification service is ignored.
class LibnotifyNotifier final : public Notifier {
public:
    explicit LibnotifyNotifier(std::string application_name);
    ~LibnotifyNotifier() override;
    void notify(std::string const& title, std::string const& body) override;

private:
    bool m_ready;
};

// GIO's default handler for an address or a path; never a shell.
class GioOpener final : public Opener {
public:
    std::expected<void, std::string> open(std::string const& target) override;
};

// GTK's file chooser, run on the main thread; a caller on another thread waits for the answer.
class GtkDialogs final : public Dialogs {
public:
    std::optional<std::filesystem::path> pick_folder(std::string const& title,
        std::optional<std::filesystem::path> const& start) override;
    std::optional<std::filesystem::path> pick_file(std::string const& title, std::vector<FileFilter> const& filters) override;
};

// Closes every picker that is open, as cancelled, so the program's end never waits for the user.
// Main thread only.
void close_open_dialogs();

// The freedesktop trash through g_file_trash.
class GioTrash final : public Trash {
public:
    std::expected<void, std::string> move_to_trash(std::filesystem::path const& path) override;
};

// The address GIO should open for a target: addresses with a scheme stay as they are; paths
// become file:// addresses (relative paths against the working folder).
std::string opener_uri(std::string const& target);

}
