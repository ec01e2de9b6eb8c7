#pragma once

// What the tray shows, kept apart from AppIndicator so that it can be read back in tests (the
// indicator itself has no tooltip: the tooltip is shown as its title).

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace veskaro::platform {

// The item with this id anywhere in the tree (submenus included); none for "" or an unknown id.
std::optional<TrayItem> find_tray_item(std::vector<TrayItem> const& items, std::string const& id);

class TrayModel {
public:
    void set_tooltip(std::string tooltip);
    void set_menu(std::vector<TrayItem> items);
    void set_attention(bool attention);

    std::string tooltip() const;
    std::vector<TrayItem> menu() const;
    bool attention() const;

private:
    mutable std::mutex m_mutex;
    std::string m_tooltip { "Veskaro" };
    std::vector<TrayItem> m_menu;
    bool m_attention { false };
};

}
