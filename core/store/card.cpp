#include "core/store/card.hpp"

#include <base/ascii.hpp>

#include "core/store/json_text.hpp"
#include "core/store/labels.hpp"
#include "core/text/unicode.hpp"
#include "core/util/try.hpp"
#include "core/version/version.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace veskaro {

namespace {

constexpr std::array<std::string_view, 6> standing_texts {
    "notInstalled", "updateAvailable", "newToPlay", "caughtUp", "completed", "abandoned",
};

template<typename Integer>
void append_integer(std::string& out, Integer value)
{
    char buffer[24];
    auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// A standing whose texts point into the versions it was computed from.
struct StandingView {
    StandingKind kind = StandingKind::NotInstalled;
    std::string_view installed;
    std::string_view latest;
    std::string_view version;
};

// The one place the standing's rules live, over the stored versions and status.
StandingView standing_of(std::optional<std::string_view> installed, std::string_view latest,
    std::optional<std::string_view> played, DevStatus status)
{
    if (!installed)
        return { StandingKind::NotInstalled };
    if (!same_version(*installed, latest))
        return { StandingKind::UpdateAvailable, *installed, latest };
    if (!played || !same_version(*played, *installed))
        return { StandingKind::NewToPlay, {}, {}, *installed };
    switch (status) {
    case DevStatus::Completed:
        return { StandingKind::Completed };
    case DevStatus::Abandoned:
        return { StandingKind::Abandoned };
    default:
        return { StandingKind::CaughtUp, {}, {}, *installed };
    }
}

void append_standing(std::string& out, StandingView const& standing)
{
    out += "{\"kind\":";
    append_json_string(out, to_text(standing.kind));
    switch (standing.kind) {
    case StandingKind::UpdateAvailable:
        out += ",\"installed\":";
        append_json_string(out, standing.installed);
        out += ",\"latest\":";
        append_json_string(out, standing.latest);
        break;
    case StandingKind::NewToPlay:
    case StandingKind::CaughtUp:
        out += ",\"version\":";
        append_json_string(out, standing.version);
        break;
    default:
        break;
    }
    out += '}';
}

// Where each column a card shows sits in the library query's rows, looked up by name once.
struct CardColumns {
    int id, title, developer, engine, latest_version, dev_status, thread_updated, cover_file, installed_version,
        played_version, game_dir, launch_path, local_engine, playtime_secs, last_played, notes, rating, labels, muted;

    static DbResult<CardColumns> of(Statement const& row)
    {
        return CardColumns {
            TRY(row.column_index("id")),
            TRY(row.column_index("title")),
            TRY(row.column_index("developer")),
            TRY(row.column_index("engine")),
            TRY(row.column_index("latest_version")),
            TRY(row.column_index("dev_status")),
            TRY(row.column_index("thread_updated")),
            TRY(row.column_index("cover_file")),
            TRY(row.column_index("installed_version")),
            TRY(row.column_index("played_version")),
            TRY(row.column_index("game_dir")),
            TRY(row.column_index("launch_path")),
            TRY(row.column_index("local_engine")),
            TRY(row.column_index("playtime_secs")),
            TRY(row.column_index("last_played")),
            TRY(row.column_index("notes")),
            TRY(row.column_index("rating")),
            TRY(row.column_index("labels")),
            TRY(row.column_index("muted")),
        };
    }
};

void append_optional_text(std::string& out, std::optional<std::string_view> text)
{
    if (text)
        append_json_string(out, *text);
    else
        out += "null";
}

// Writes one row as its card, with the same reading rules as a Game and then a GameCard: texts
// and integers strictly typed, unknown enumeration texts mapped, the rating clamped, the labels
// parsed leniently, and every text decoded lossily as it is escaped. A row that cannot be read
// fails with what the Game's read would answer; the caller drops the whole answer then.
DbResult<void> append_card_row(std::string& out, Statement const& row, CardColumns const& at,
    std::function<bool(std::int64_t)> const& running)
{
    auto const id = TRY(row.integer(at.id));
    auto const dev_status = dev_status_from_text(TRY(row.raw_text(at.dev_status)));
    auto const latest = TRY(row.raw_text(at.latest_version));
    auto const installed = TRY(row.optional_raw_text(at.installed_version));
    auto const played = TRY(row.optional_raw_text(at.played_version));

    out += "{\"id\":";
    append_integer(out, static_cast<std::uint64_t>(id));
    out += ",\"title\":";
    append_json_string(out, TRY(row.raw_text(at.title)));
    out += ",\"developer\":";
    append_json_string(out, TRY(row.raw_text(at.developer)));
    out += ",\"engine\":";
    append_json_string(out, to_text(engine_from_text(TRY(row.raw_text(at.engine)))));
    out += ",\"latestVersion\":";
    append_json_string(out, latest);
    out += ",\"devStatus\":";
    append_json_string(out, to_text(dev_status));
    out += ",\"threadUpdated\":";
    append_optional_text(out, TRY(row.optional_raw_text(at.thread_updated)));
    out += ",\"cover\":";
    append_optional_text(out, TRY(row.optional_raw_text(at.cover_file)));
    out += ",\"standing\":";
    append_standing(out, standing_of(installed, latest, played, dev_status));
    out += ",\"folder\":";
    append_optional_text(out, TRY(row.optional_raw_text(at.game_dir)));
    out += ",\"launch\":";
    append_optional_text(out, TRY(row.optional_raw_text(at.launch_path)));
    out += ",\"localEngine\":";
    auto const local_engine = TRY(row.optional_raw_text(at.local_engine));
    append_optional_text(out, local_engine ? std::optional(to_text(local_engine_from_text(*local_engine))) : std::nullopt);
    out += ",\"playtimeSecs\":";
    append_integer(out, TRY(row.integer(at.playtime_secs)));
    out += ",\"lastPlayed\":";
    if (auto const last_played = TRY(row.optional_integer(at.last_played)))
        append_integer(out, *last_played);
    else
        out += "null";
    out += ",\"running\":";
    out += running && running(id) ? "true" : "false";
    out += ",\"notes\":";
    append_json_string(out, TRY(row.raw_text(at.notes)));
    out += ",\"rating\":";
    append_integer(out, std::clamp<std::int64_t>(TRY(row.integer(at.rating)), 0, 5));
    out += ",\"labels\":";
    append_labels_json(out, TRY(row.raw_text(at.labels)));
    out += ",\"muted\":";
    out += TRY(row.integer(at.muted)) != 0 ? "true" : "false";
    out += '}';
    return {};
}

// A title as the list compares it, SQLite's NOCASE: unsigned bytes with A to Z folded to a to z,
// a prefix before the longer title. Folded once per game, the keys then compare as plain bytes.
void append_title_key(std::string& keys, std::string_view title)
{
    for (char const c : title)
        keys += ascii_lower(c);
}

// One answer's cards in the order they were read, each title's key beside it, before they are put
// in list order.
struct CardsScratch {
    struct Placed {
        std::size_t title_at, title_size, card_at, card_size;
    };
    std::string cards;
    std::string titles;
    std::vector<Placed> placed;

    // Room for a library as large as the last one read, and a little more: a buffer that doubles
    // past tens of megabytes copies all it holds, and is then too large for malloc to keep for
    // the next answer, so each read would fault it in afresh.
    static CardsScratch sized_like_last()
    {
        auto const room = [](std::atomic<std::size_t> const& last) {
            auto const size = last.load(std::memory_order_relaxed);
            return size + size / 8;
        };
        CardsScratch scratch;
        scratch.cards.reserve(room(last_cards));
        scratch.titles.reserve(room(last_titles));
        scratch.placed.reserve(room(last_count));
        return scratch;
    }

    void remember_sizes() const
    {
        last_cards.store(cards.size(), std::memory_order_relaxed);
        last_titles.store(titles.size(), std::memory_order_relaxed);
        last_count.store(placed.size(), std::memory_order_relaxed);
    }

private:
    static inline std::atomic<std::size_t> last_cards { 0 };
    static inline std::atomic<std::size_t> last_titles { 0 };
    static inline std::atomic<std::size_t> last_count { 0 };
};

template<typename T>
nlohmann::ordered_json or_null(std::optional<T> const& value)
{
    if (value)
        return *value;
    return nullptr;
}

// Shared by both forms of game_card: `Source` is Game const& or Game&&, moving texts when it can.
template<typename Source>
GameCard card_of(Source&& game)
{
    GameCard card;
    card.standing = game_standing(game);
    card.id = game.id;
    card.title = std::forward<Source>(game).title;
    card.developer = std::forward<Source>(game).developer;
    card.engine = game.engine;
    card.latest_version = std::forward<Source>(game).latest_version;
    card.dev_status = game.dev_status;
    card.thread_updated = std::forward<Source>(game).thread_updated;
    card.cover = std::forward<Source>(game).cover_file;
    // Paths are kept as the file system's bytes; the page gets them decoded.
    card.folder = game.game_dir ? std::optional(text::lossy_utf8(*game.game_dir)) : std::nullopt;
    card.launch = game.launch_path ? std::optional(text::lossy_utf8(*game.launch_path)) : std::nullopt;
    card.local_engine = game.local_engine;
    card.playtime_secs = game.playtime_secs;
    card.last_played = game.last_played;
    card.running = false;
    card.notes = std::forward<Source>(game).notes;
    card.rating = game.rating;
    card.labels = std::forward<Source>(game).labels;
    card.muted = game.muted;
    return card;
}

}

std::string_view to_text(StandingKind kind)
{
    return standing_texts.at(std::to_underlying(kind));
}

Standing game_standing(Game const& game)
{
    auto const view = standing_of(game.installed_version, game.latest_version, game.played_version, game.dev_status);
    return { view.kind, std::string(view.installed), std::string(view.latest), std::string(view.version) };
}

GameCard game_card(Game const& game)
{
    return card_of(game);
}

GameCard game_card(Game&& game)
{
    return card_of(std::move(game));
}

nlohmann::ordered_json standing_json(Standing const& standing)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["kind"] = to_text(standing.kind);
    switch (standing.kind) {
    case StandingKind::UpdateAvailable:
        json["installed"] = standing.installed;
        json["latest"] = standing.latest;
        break;
    case StandingKind::NewToPlay:
    case StandingKind::CaughtUp:
        json["version"] = standing.version;
        break;
    default:
        break;
    }
    return json;
}

nlohmann::ordered_json card_json(GameCard const& card)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = static_cast<std::uint64_t>(card.id);
    json["title"] = card.title;
    json["developer"] = card.developer;
    json["engine"] = to_text(card.engine);
    json["latestVersion"] = card.latest_version;
    json["devStatus"] = to_text(card.dev_status);
    json["threadUpdated"] = or_null(card.thread_updated);
    json["cover"] = or_null(card.cover);
    json["standing"] = standing_json(card.standing);
    json["folder"] = or_null(card.folder);
    json["launch"] = or_null(card.launch);
    json["localEngine"] = card.local_engine ? nlohmann::ordered_json(to_text(*card.local_engine)) : nullptr;
    json["playtimeSecs"] = card.playtime_secs;
    json["lastPlayed"] = or_null(card.last_played);
    json["running"] = card.running;
    json["notes"] = card.notes;
    json["rating"] = card.rating;
    json["labels"] = card.labels;
    json["muted"] = card.muted;
    return json;
}

DbResult<std::string> library_cards_json(Database& db, std::function<bool(std::int64_t)> const& running)
{
    // Only the columns a card shows, written straight from the row: building a Game and then a
    // GameCard for every row copied each text twice, which cost more than reading the rows.
    // The rows come in id order, which SQLite reads without sorting; the cards are put in list
    // order here: SQLite's own sort of every row spilled to temporary files and cost more than
    // the reading at tens of thousands of games.
    auto statement = TRY(db.prepare(
        "SELECT id, title, developer, engine, latest_version, dev_status, thread_updated, cover_file,\n"
        "        installed_version, played_version, game_dir, launch_path, local_engine, playtime_secs,\n"
        "        last_played, notes, rating, labels, muted\n"
        "    FROM games ORDER BY id"));
    auto const at = TRY(CardColumns::of(statement));

    auto scratch = CardsScratch::sized_like_last();
    while (TRY(statement.step())) {
        auto const title = TRY(statement.raw_text(at.title));
        CardsScratch::Placed placed { scratch.titles.size(), title.size(), scratch.cards.size(), 0 };
        append_title_key(scratch.titles, title);
        TRY_VOID(append_card_row(scratch.cards, statement, at, running));
        placed.card_size = scratch.cards.size() - placed.card_at;
        scratch.placed.push_back(placed);
    }
    // Stable, so games of the same title stay in id order.
    std::ranges::stable_sort(scratch.placed, std::less {}, [&scratch](CardsScratch::Placed const& placed) {
        return std::string_view(scratch.titles).substr(placed.title_at, placed.title_size);
    });
    scratch.remember_sizes();

    std::string out;
    out.reserve(scratch.cards.size() + scratch.placed.size() + 2);
    out += '[';
    for (auto const& placed : scratch.placed) {
        if (out.size() > 1)
            out += ',';
        out.append(scratch.cards, placed.card_at, placed.card_size);
    }
    out += ']';
    return out;
}

DbResult<StandingCounts> standing_counts(Database& db)
{
    // A game that is not installed counts in neither, so only the installed ones are read.
    auto statement = TRY(db.prepare("SELECT installed_version, latest_version, played_version, dev_status"
                                    " FROM games WHERE installed_version IS NOT NULL"));
    StandingCounts counts;
    while (TRY(statement.step())) {
        auto const kind = standing_of(TRY(statement.raw_text(0)), TRY(statement.raw_text(1)),
            TRY(statement.optional_raw_text(2)), dev_status_from_text(TRY(statement.raw_text(3))))
                              .kind;
        counts.updates += kind == StandingKind::UpdateAvailable ? 1 : 0;
        counts.new_to_play += kind == StandingKind::NewToPlay ? 1 : 0;
    }
    return counts;
}

}
