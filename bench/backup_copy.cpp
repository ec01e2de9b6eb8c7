// Times a manual backup of a game with 500 MB of save files (1,000 files of 512 KiB in ten
// folders) against `cp -r` of the same folder. The backup should stay within 1.2 times cp's time.

#include "bench_support.hpp"

#include "core/saves/take_backup.hpp"

#include <cstdio>

namespace fs = std::filesystem;
using namespace veskaro;

namespace {

constexpr int file_count = 1000;
constexpr std::size_t file_size = 512 * 1024;

}

int main()
{
    auto const root = bench::make_scratch_folder();
    auto const game = root / "Game";
    for (int i = 0; i < file_count; ++i)
        bench::write_bytes(game / "game/saves" / ("slot" + std::to_string(i % 10)) / ("save" + std::to_string(i) + ".save"), file_size,
            static_cast<unsigned>(i));

    BackupJob const job {
        .vault = root / "vault",
        .game_id = 1,
        .context = { .game_dir = game, .engine = LocalEngine::Unknown, .locations = { in_game_location("saves", "game/saves") } },
        .reason = BackupReason::Manual,
        .now = [] { return std::int64_t(1000); },
    };
    auto const remove = [](fs::path const& folder) {
        return [folder] {
            std::error_code error;
            fs::remove_all(folder, error);
            ::sync();
        };
    };

    // One untimed run of each fills the page cache the same way for both.
    auto const warm = take_backup(job);
    if (!warm || !*warm) {
        std::printf("backup failed: %s\n", warm ? "nothing taken" : warm.error().c_str());
        return 1;
    }
    remove(job.vault)();
    bench::run_program({ "cp", "-r", (game / "game/saves").string(), (root / "copy").string() });
    remove(root / "copy")();

    auto const copy_saves = [&] { bench::run_program({ "cp", "-r", (game / "game/saves").string(), (root / "copy").string() }); };
    auto const paired = bench::paired_seconds(7, [&] { (void)take_backup(job); }, copy_saves, remove(job.vault), remove(root / "copy"));
    std::printf("backup of %d files, %zu MiB, against cp -r of the same folder\n", file_count, file_count * file_size / (1024 * 1024));
    double const ratio = bench::print_paired(paired, "backup", "cp -r");
    std::printf("median ratio %.2f (target at most 1.2)\n", ratio);
    remove(root)();
    return 0;
}
