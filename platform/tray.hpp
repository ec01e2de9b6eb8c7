#pragma once

// The tray icon: an AppIndicator (StatusNotifierItem) with the application's menu. AppIndicator
// shows no tooltip, so the tooltip is shown as the indicator's title and kept in the model.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/tray_host.hpp"
#include "platform/tray_model.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace veskaro::platform {

enum class TrayItemKind : std::uint8_t;

// The tray image of either state in the folder.
std::filesystem::path tray_image_path(std::filesystem::path const& folder, bool attention);

// Writes the two tray images (normal and attention: the program's mark, 64×64 PNG) into the folder.
bool write_tray_images(std::filesystem::path const& folder);

class IndicatorTray final : public Tray {
public:
    IndicatorTray(std::filesystem::path image_folder, std::function<void(std::string const& item_id)> on_item);
    ~IndicatorTray() override;
    IndicatorTray(IndicatorTray const&) = delete;
    IndicatorTray& operator=(IndicatorTray const&) = delete;

    void set_tooltip(std::string const& tooltip) override;
    void set_menu(std::vector<TrayItem> const& items) override;
    void set_attention(bool attention) override;
    bool has_host() override { return m_host.has_host(); }

    TrayModel const& model() const { return m_model; }
    void item_chosen(std::string const& id) const;

private:
    struct Entry;

    void rebuild_menu();
    Entry create_entry(TrayItem const& item);
    void update_entry(Entry& entry, TrayItem const& item);
    void update_items(GtkWidget* menu, std::vector<Entry>& shown, std::vector<TrayItem> const& items);

    TrayModel m_model;
    TrayHostWatch m_host;
    AppIndicator* m_indicator { nullptr };
    GtkWidget* m_menu { nullptr };
    std::vector<Entry> m_entries;
    GtkWidget* m_secondary_target { nullptr };
    std::function<void(std::string const&)> m_on_item;
};

}
