#pragma once

// The saves an old folder holds when it is about to go to the trash. The user was told of the
// saves no backup held when the folder was offered; a save written there since (the old version
// played once more) or changed since was never asked about, so it is backed up before the folder
// goes, and the folder stays when that can't be done.

#include "app/app.hpp"

#include <core/local/detect.hpp>
#include <core/store/game.hpp>

#include <expected>
#include <string>

namespace veskaro {

// Backs up the old folder's save folders (those of `found`, the game detection finds in it now, in
// either RPG Maker layout) when they hold a save that no backup has and the user wasn't told of;
// the backup records the version the game had there. Answers why the folder must stay when such a
// save still has no copy. Blocking file work: runs on the blocking pool.
[[nodiscard]] std::expected<void, std::string> back_up_untold_saves(App& app, Game const& game, OldFolderEntry const& entry,
    LocalGame const& found);

}
