#pragma once

// The names under which the vault writes a file beside its final place before renaming it there.
// They are short, so a save of the longest name the file system allows still gets one, and
// recognisable, so the files a killed run left behind are never taken for saves and are removed
// the next time that folder is written or backed up.

#include <string>
#include <string_view>

namespace veskaro {

// A new name, unique in this process: ".veskaro-<pid>-<counter>".
[[nodiscard]] std::string temporary_name();

// Whether a file name is one of ours: the form above, or "<name>.tmp-<pid>-<counter>" that
// earlier versions used.
[[nodiscard]] bool is_temporary_name(std::string_view name);

// Whether a file of that name is left over from a process that is gone: one of ours whose
// process is neither this one nor any other that still runs.
[[nodiscard]] bool is_stale_temporary(std::string_view name);

// Removes the stale temporaries in the open folder (not below it). Links are not followed, and
// only regular files are removed.
void remove_stale_temporaries(int folder);

}
