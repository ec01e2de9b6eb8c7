/*
 * Works out where the program keeps its data from environment values passed in, then builds the
 * shared AppState: the covers folder, the library database, cover clean-up and the forum client.
 * choose_data_dir falls back to user_app_folder, and prepare_app_state calls it first. Set-up
 * stops at the first failure and returns a text for the user. from_process is the only part that
 * reads the real environment. The thumbs folder is left to create_thumbs_dir, which is called
 * later with the built state.
 */
#include "app/setup.hpp"

#include "app/check/cover_cache.hpp"
#include "app/messages.hpp"

#include <core/f95/client.hpp>
#include <core/f95/error.hpp>
#include <core/store/library.hpp>
#include <core/text/unicode.hpp>
#include <core/util/environment.hpp>
#include <core/util/try.hpp>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace veskaro {

namespace {

bool is_set(std::optional<std::string> const& value)
{
    // An empty value counts as unset, so VESKARO_DATA_DIR="" falls through to XDG_DATA_HOME or
    // HOME.
    return value && !value->empty();
}

std::expected<void, std::string> create_folder(std::filesystem::path const& folder)
{
    // The error_code overload reports a failure as a value rather than throwing. A folder that
    // already exists is no error.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected(error.message());
    return {};
}

}

SetupEnvironment SetupEnvironment::from_process()
{
    return {
        .data_dir = environment_value("VESKARO_DATA_DIR"),
        .xdg_data_home = environment_value("XDG_DATA_HOME"),
        .home = environment_value("HOME"),
        .roots = read_roots_environment(),
    };
}

std::expected<std::filesystem::path, std::string> user_app_folder(SetupEnvironment const& environment)
{
    // Only an absolute XDG_DATA_HOME counts, as for the window state's folder: a relative one
    // would move the library with the working folder.
    if (is_set(environment.xdg_data_home) && std::filesystem::path(*environment.xdg_data_home).is_absolute())
        return std::filesystem::path(*environment.xdg_data_home) / APP_IDENTIFIER;
    // With HOME=/home/a and no usable XDG_DATA_HOME, the result is /home/a/.local/share/ joined
    // with APP_IDENTIFIER.
    if (is_set(environment.home))
        return std::filesystem::path(*environment.home) / ".local" / "share" / APP_IDENTIFIER;
    return std::unexpected(std::string("can't find the per-user data folder: neither XDG_DATA_HOME nor HOME is set"));
}

std::expected<std::filesystem::path, std::string> choose_data_dir(SetupEnvironment const& environment)
{
    // The value is used as given, with no check that it is absolute.
    if (is_set(environment.data_dir))
        return std::filesystem::path(*environment.data_dir);
    return user_app_folder(environment);
}

std::expected<std::unique_ptr<AppState>, std::string> prepare_app_state(SetupOptions const& options)
{
    auto data_dir = TRY(choose_data_dir(options.environment));

    // create_directories also makes the data folder and its parents, so the folder exists before
    // open_library puts its file there.
    auto covers_dir = data_dir / "covers";
    if (auto created = create_folder(covers_dir); !created)
        return std::unexpected("can't create " + text::path_to_text(covers_dir) + ": " + created.error());

    auto database = open_library(data_dir / "library.sqlite3");
    if (!database)
        return std::unexpected(db_error_text(database.error().message));
    // A data folder that was moved keeps its covers; a failure here only leaves old paths.
    (void)relocate_cover_paths(*database, covers_dir);
    (void)remove_unkept_covers(*database, covers_dir);

    // The client comes after the library, so a client failure drops the opened database before
    // set-up ends.
    auto client = F95Client::create(options.forum);
    if (!client)
        return std::unexpected(describe_f95_error(client.error()));

    // The state is built with new because std::make_unique can't take designated initializers.
    // Vault and thumbs are only paths here and are not created; home_dir is empty when HOME is
    // unset.
    return std::unique_ptr<AppState>(new AppState {
        .f95 = std::move(*client),
        .covers_dir = covers_dir,
        .data_dir = data_dir,
        .vault_dir = data_dir / "vault",
        .thumbs_dir = data_dir / "thumbs",
        .home_dir = options.environment.home.value_or(""),
        .save_roots = SaveRootsSource(options.environment.roots, data_dir),
        .library = Library(std::move(*database)),
    });
}

std::expected<void, std::string> create_thumbs_dir(AppState const& state)
{
    return create_folder(state.thumbs_dir);
}

bool has_background_arg(std::vector<std::string> const& arguments)
{
    // Only an exact match counts, so "--background=1" does not start hidden.
    return std::ranges::find(arguments, "--background") != arguments.end();
}

}
