#include "core/store/card.hpp"

#include "core/store/json_text.hpp"
#include "core/store/store.hpp"
#include "core/util/try.hpp"
#include "core/version/version.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <utility>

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

void append_optional_string(std::string& out, std::optional<std::string> const& text)
{
    if (text)
        append_json_string(out, *text);
    else
        out += "null";
}

void append_standing(std::string& out, Standing const& standing)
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

void append_card(std::string& out, GameCard const& card)
{
    out += "{\"id\":";
    append_integer(out, static_cast<std::uint64_t>(card.id));
    out += ",\"title\":";
    append_json_string(out, card.title);
    out += ",\"developer\":";
    append_json_string(out, card.developer);
    out += ",\"engine\":";
    append_json_string(out, to_text(card.engine));
    out += ",\"latestVersion\":";
    append_json_string(out, card.latest_version);
    out += ",\"devStatus\":";
    append_json_string(out, to_text(card.dev_status));
    out += ",\"threadUpdated\":";
    append_optional_string(out, card.thread_updated);
    out += ",\"cover\":";
    append_optional_string(out, card.cover);
    out += ",\"standing\":";
    append_standing(out, card.standing);
    out += ",\"folder\":";
    append_optional_string(out, card.folder);
    out += ",\"launch\":";
    append_optional_string(out, card.launch);
    out += ",\"localEngine\":";
    if (card.local_engine)
        append_json_string(out, to_text(*card.local_engine));
    else
        out += "null";
    out += ",\"playtimeSecs\":";
    append_integer(out, card.playtime_secs);
    out += ",\"lastPlayed\":";
    if (card.last_played)
        append_integer(out, *card.last_played);
    else
        out += "null";
    out += ",\"running\":";
    out += card.running ? "true" : "false";
    out += ",\"notes\":";
    append_json_string(out, card.notes);
    out += ",\"rating\":";
    append_integer(out, static_cast<unsigned>(card.rating));
    out += ",\"labels\":[";
    for (std::size_t i = 0; i < card.labels.size(); ++i) {
        if (i > 0)
            out += ',';
        append_json_string(out, card.labels[i]);
    }
    out += "],\"muted\":";
    out += card.muted ? "true" : "false";
    out += '}';
}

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
    card.folder = std::forward<Source>(game).game_dir;
    card.launch = std::forward<Source>(game).launch_path;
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
    if (!game.installed_version)
        return { StandingKind::NotInstalled };
    auto const& installed = *game.installed_version;
    if (!same_version(installed, game.latest_version))
        return { StandingKind::UpdateAvailable, installed, game.latest_version };
    if (!game.played_version || !same_version(*game.played_version, installed))
        return { StandingKind::NewToPlay, {}, {}, installed };
    switch (game.dev_status) {
    case DevStatus::Completed:
        return { StandingKind::Completed };
    case DevStatus::Abandoned:
        return { StandingKind::Abandoned };
    default:
        return { StandingKind::CaughtUp, {}, {}, installed };
    }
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

std::string serialize_game_card(GameCard const& card)
{
    std::string out;
    out.reserve(512);
    append_card(out, card);
    return out;
}

std::string serialize_game_cards(std::span<GameCard const> cards)
{
    std::string out;
    out.reserve(cards.size() * 512 + 2);
    out += '[';
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i > 0)
            out += ',';
        append_card(out, cards[i]);
    }
    out += ']';
    return out;
}

DbResult<std::string> library_cards_json(Database& db, std::function<bool(std::int64_t)> const& running)
{
    // The cards are written into a buffer kept by the thread between calls, then copied out at
    // their exact size: growing a fresh multi-megabyte string on every call goes through new
    // memory each time, and on some machines the page faults alone cost more than the cards.
    thread_local std::string buffer;
    buffer.clear();
    buffer += '[';
    TRY_VOID(for_each_game(db, [&](Game&& game) {
        auto card = game_card(std::move(game));
        card.running = running && running(card.id);
        if (buffer.size() > 1)
            buffer += ',';
        append_card(buffer, card);
    }));
    buffer += ']';
    return std::string(buffer);
}

}
