/*
 * Carries a game's backed-up in-game saves into its current folder, giving none when the game or
 * its save context can't be loaded.
 */
#include "app/saves/carry_saves.hpp"

#include "app/saves/vault.hpp"

namespace veskaro {

std::optional<CarriedSaves> carry_saves(App& app, std::int64_t id, std::optional<std::string> const& only_from,
    std::vector<std::filesystem::path>* left_behind)
{
    auto const game = load_game(app.state, id);
    if (!game)
        return std::nullopt;
    auto const context = save_context(app.state, *game);
    if (!context)
        return std::nullopt;
    auto carried = carry_saves_from_vault(*context, app.state.vault_dir, id, only_from, left_behind);
    // Only a carry that happened tells the page.
    if (carried)
        emit_saves_changed(app, id);
    return carried;
}

}
