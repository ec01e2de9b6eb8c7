// Times the after-playing backup of a game whose saves did not change (it reads the files'
// metadata, computes the fingerprint, finds the newest backup's equal and takes nothing) against
// a walk that only stats the same files. 2,000 save files in 20 folders, ten backups in the vault.
// The skip should stay within twice the walk's time.

#include "bench_support.hpp"

#include "core/saves/take_backup.hpp"

#include <ftw.h>

#include <cstdio>

namespace fs = std::filesystem;
using namespace veskaro;

namespace {

constexpr int file_count = 2000;

std::size_t walked = 0;

int count_entry(char const*, struct stat const*, int, struct FTW*)
{
    ++walked;
    return 0;
}

}

int main()
{
    auto const root = bench::make_scratch_folder();
    auto const game = root / "Game";
    for (int i = 0; i < file_count; ++i)
        bench::write_bytes(game / "game/saves" / ("slot" + std::to_string(i % 20)) / ("save" + std::to_string(i) + ".save"), 1024,
            static_cast<unsigned>(i));

    BackupJob job {
        .vault = root / "vault",
        .game_id = 1,
        .context = { .game_dir = game, .engine = LocalEngine::Unknown, .locations = { in_game_location("saves", "game/saves") } },
        .reason = BackupReason::Manual,
    };
    for (std::int64_t i = 1; i <= 10; ++i) {
        job.now = [i] { return i; };
        if (auto const taken = take_backup(job); !taken || !*taken) {
            std::printf("backup failed\n");
            return 1;
        }
    }

    job.reason = BackupReason::AfterPlaying;
    if (auto const skipped = take_backup(job); !skipped || *skipped) {
        std::printf("the unchanged saves were not skipped\n");
        return 1;
    }
    auto const paired = bench::paired_seconds(21, [&] { (void)take_backup(job); }, [&] { ::nftw((game / "game/saves").c_str(), count_entry, 32, 0); });
    std::printf("skip of %d unchanged files against a walk that stats them\n", file_count);
    double const ratio = bench::print_paired(paired, "skip", "stat walk");
    std::printf("median ratio %.2f (target at most 2)\n", ratio);
    std::error_code error;
    fs::remove_all(root, error);
    return 0;
}
