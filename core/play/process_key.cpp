#include "core/play/process_key.hpp"

#include "core/text/unicode.hpp"

#include <algorithm>

namespace veskaro {

std::string process_path_key(std::string_view path)
{
    std::string slashed(path);
    std::ranges::replace(slashed, '/', '\\');
    auto key = text::to_lower(slashed);
    if (key.starts_with("\\\\?\\"))
        key.erase(0, 4);
    return key;
}

std::string game_folder_key(std::filesystem::path const& game_dir)
{
    // Programs are seen by their real paths, so the folder must be too.
    std::error_code error;
    auto folder = std::filesystem::canonical(game_dir, error);
    if (error)
        folder = game_dir;
    auto key = process_path_key(text::path_to_text(folder));
    if (!key.ends_with('\\'))
        key += '\\';
    return key;
}

bool is_wine_program(std::string_view program)
{
    auto const slash = program.rfind('/');
    auto const name = slash == std::string_view::npos ? program : program.substr(slash + 1);
    return name.starts_with("wine");
}

std::optional<std::string> wine_program_path(std::string_view command)
{
    // A Windows command line quotes a program path that holds blanks.
    if (command.starts_with('"')) {
        command.remove_prefix(1);
        command = command.substr(0, command.find('"'));
    }
    if (command.starts_with('/'))
        return std::string(command);
    if (command.size() < 3 || (command[0] != 'Z' && command[0] != 'z') || command[1] != ':' || command[2] != '\\')
        return std::nullopt;
    std::string path(command.substr(2));
    std::ranges::replace(path, '\\', '/');
    return path;
}

namespace {

// The real path of a program Wine runs, as the folder key is made from the game's real folder:
// a game reached through a linked folder is named through the link on Wine's command line.
std::string real_program_path(std::string const& path)
{
    std::error_code error;
    auto real = std::filesystem::canonical(path, error);
    return error ? path : text::path_to_text(real);
}

}

bool runs_from_folder(ProcessEntry const& entry, std::string_view folder_key)
{
    if (process_path_key(entry.program).starts_with(folder_key))
        return true;
    if (!entry.command || !is_wine_program(entry.program))
        return false;
    auto const windows_program = wine_program_path(*entry.command);
    return windows_program && process_path_key(real_program_path(*windows_program)).starts_with(folder_key);
}

bool any_runs_from_folder(std::vector<ProcessEntry> const& entries, std::string_view folder_key, pid_t own_pid)
{
    return std::ranges::any_of(entries, [&](ProcessEntry const& entry) {
        return entry.pid != own_pid && runs_from_folder(entry, folder_key);
    });
}

}
