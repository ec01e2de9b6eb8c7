#pragma once

// Writing into folders without ever following a symbolic link below a trusted starting folder.
// A game's folder comes from a download: a link planted in it must not let a restore write
// somewhere else on the disk.

#include <base/descriptor.hpp>

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace veskaro {

// Opens `below` inside `anchor`. The anchor itself is taken as it is (links followed) and made
// with its missing parents; every component of `below` is opened without following a link and
// made one by one when missing, so a link anywhere below the anchor is refused
// (too_many_symbolic_link_levels).
[[nodiscard]] std::expected<Descriptor, std::error_code> open_folder_below(std::filesystem::path const& anchor,
    std::filesystem::path const& below);

// Copies the regular file `from` into the open folder as `name`, replacing a regular file of that
// name. A link in its place is refused with too_many_symbolic_link_levels, anything else that is
// not a regular file (a folder, a pipe, a device) with is_a_directory. The copy is written
// under a temporary name and renamed into place, so it never writes through a hard link and a
// failed copy leaves the old file whole.
[[nodiscard]] std::expected<void, std::error_code> copy_into_folder(std::filesystem::path const& from, int folder,
    std::string const& name);

// Copies the regular file `from` into the open folder as `name` when nothing of that name is there;
// anything there, a link included, is left alone and the copy fails with `file_exists`. Written
// under a temporary name and renamed, so the name never holds part of a file, not even when the
// program is killed or the disk fills half-way.
[[nodiscard]] std::expected<void, std::error_code> copy_new_into_folder(std::filesystem::path const& from, int folder,
    std::string const& name);

}
