#pragma once

// The names under which the vault writes a file beside its final place before renaming it there
// (`temporary_name`, <base/atomic_file.hpp>). They are short, so a save of the longest name the file system allows still gets one, and
// recognisable, so the files a killed run left behind are never taken for saves and are removed
// the next time that folder is written or backed up.

#include <base/atomic_file.hpp>

#include <string>
#include <string_view>

namespace veskaro {

// Whether a file name is one of ours: the form of `temporary_name`, "<prefix><pid>-<counter>".
[[nodiscard]] bool is_temporary_name(std::string_view name);

// Whether a file of that name is left over from a process that is gone: one of ours whose
// process is neither this one nor any other that still runs.
[[nodiscard]] bool is_stale_temporary(std::string_view name);

// Removes the stale temporaries in the open folder (not below it). Links are not followed, and
// only regular files are removed.
void remove_stale_temporaries(int folder);

}
