#pragma once

// Which running processes belong to a game: those whose program lies inside the game's folder,
// and Wine processes whose Windows program does. Paths are compared by their keys, which ignore
// letter case and the kind of slash.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// A running process as the watch sees it.
struct ProcessEntry {
    pid_t pid = 0;
    // The program file (/proc/<pid>/exe).
    std::string program;
    // For a Wine process, the first argument of its command line: the Windows program it runs.
    std::optional<std::string> command;
};

// Every "/" turned into a backslash, the text lower-cased (full Unicode), and a leading "\\?\"
// removed.
[[nodiscard]] std::string process_path_key(std::string_view path);

// The key of the game's folder, made canonical first, ending in a backslash so that a folder
// never claims a sibling that merely begins with its name.
[[nodiscard]] std::string game_folder_key(std::filesystem::path const& game_dir);

// Whether the program is one of Wine's own (its file name begins with "wine"), whose command line
// names the Windows program it runs.
[[nodiscard]] bool is_wine_program(std::string_view program);

// The Unix path of a Windows program as Wine names it: a Unix path as it is, "Z:\dir\x.exe" as
// "/dir/x.exe", either of them also in quotation marks; none for any other drive.
[[nodiscard]] std::optional<std::string> wine_program_path(std::string_view command);

// Whether the process runs from inside the folder of that key.
[[nodiscard]] bool runs_from_folder(ProcessEntry const& entry, std::string_view folder_key);

// Whether any process but `own_pid` runs from inside the folder of that key.
[[nodiscard]] bool any_runs_from_folder(std::vector<ProcessEntry> const& entries, std::string_view folder_key, pid_t own_pid);

}
