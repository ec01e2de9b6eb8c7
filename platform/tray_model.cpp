/*
 * Holds the tray's tooltip, menu and attention flag behind one mutex, so each setter and getter
 * sees a whole value from any thread; getters return copies.
 */
#include "platform/tray_model.hpp"

namespace veskaro::platform {

std::optional<TrayItem> find_tray_item(std::vector<TrayItem> const& items, std::string const& id)
{
    // Separators carry empty ids, so "" would match one; it matches nothing instead. The search is
    // depth-first: an item's submenu before its later siblings.
    if (id.empty())
        return std::nullopt;
    for (auto const& item : items) {
        if (item.id == id)
            return item;
        if (auto found = find_tray_item(item.children, id))
            return found;
    }
    return std::nullopt;
}

void TrayModel::set_tooltip(std::string tooltip)
{
    std::lock_guard lock(m_mutex);
    m_tooltip = std::move(tooltip);
}

void TrayModel::set_menu(std::vector<TrayItem> items)
{
    std::lock_guard lock(m_mutex);
    m_menu = std::move(items);
}

void TrayModel::set_attention(bool attention)
{
    std::lock_guard lock(m_mutex);
    m_attention = attention;
}

std::string TrayModel::tooltip() const
{
    std::lock_guard lock(m_mutex);
    return m_tooltip;
}

std::vector<TrayItem> TrayModel::menu() const
{
    std::lock_guard lock(m_mutex);
    return m_menu;
}

bool TrayModel::attention() const
{
    std::lock_guard lock(m_mutex);
    return m_attention;
}

}
