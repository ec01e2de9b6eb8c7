// The page reads each command's answer through the types in web/src/types.ts, written by hand: the
// real answers must carry exactly the keys those types name, no fewer and no more, at every depth.

#include "app_fixture.hpp"

#include <core/store/store.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro::testing {
namespace {

namespace fs = std::filesystem;

// Strips spaces, tabs, line ends and semicolons from both ends. Text made only of those gives an
// empty string.
std::string trim(std::string_view text)
{
    auto const first = text.find_first_not_of(" \t\r\n;");
    if (first == std::string_view::npos)
        return {};
    auto const last = text.find_last_not_of(" \t\r\n;");
    return std::string(text.substr(first, last - first + 1));
}

// Splits at a separator outside braces and brackets.
std::vector<std::string> split_top(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    // Depth counts all three bracket kinds alike, so a separator inside a nested object, array or
    // parenthesis is skipped. Mismatched brackets are not detected.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '{' || c == '[' || c == '(')
            ++depth;
        else if (c == '}' || c == ']' || c == ')')
            --depth;
        else if (c == separator && depth == 0) {
            parts.push_back(trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(trim(text.substr(start)));
    // Empty parts, left by a trailing or doubled separator, are dropped, so "a; b;" gives two
    // parts.
    std::erase(parts, std::string());
    return parts;
}

// The field's type expression as written, and whether its key may be absent from an object.
struct Field {
    std::string type;
    bool optional = false;
};
using Shape = std::map<std::string, Field>;

// "{ a: T; b?: U }" or the body of an interface: its fields.
Shape parse_fields(std::string_view body)
{
    Shape shape;
    for (auto const& member : split_top(body, ';')) {
        // Only the first colon splits name from type, so a type holding colons, such as an inline
        // object, stays whole. A member without a colon is skipped.
        auto const colon = member.find(':');
        if (colon == std::string::npos)
            continue;
        auto name = trim(std::string_view(member).substr(0, colon));
        // A trailing ? marks the key as optional and is removed from the stored name.
        bool const optional = name.ends_with('?');
        if (optional)
            name.pop_back();
        shape[name] = Field { trim(std::string_view(member).substr(colon + 1)), optional };
    }
    return shape;
}

// The named types of types.ts: an interface, or a union of its alternatives as written.
struct Types {
    // Interfaces are parsed into shapes at once, while aliases keep their text and are parsed only
    // when a check reaches them.
    std::map<std::string, Shape> interfaces;
    std::map<std::string, std::string> aliases;
};

// The text without its comments, which may hold the separators the fields are read by.
std::string without_comments(std::string const& text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 2, "/*") == 0) {
            auto const end = text.find("*/", at + 2);
            at = end == std::string::npos ? text.size() : end + 2;
        } else if (text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
            if (at == std::string::npos)
                at = text.size();
        } else {
            out.push_back(text[at++]);
        }
    }
    return out;
}

Types read_types(fs::path const& file)
{
    std::ifstream in(file);
    std::stringstream whole;
    whole << in.rdbuf();
    std::string const text = without_comments(whole.str());
    Types types;
    // Each export followed by interface or type is read; any other export is passed over by
    // searching on from after it.
    for (std::size_t at = 0; (at = text.find("export ", at)) != std::string::npos;) {
        at += 7;
        bool const is_interface = text.compare(at, 10, "interface ") == 0;
        bool const is_alias = text.compare(at, 5, "type ") == 0;
        if (!is_interface && !is_alias)
            continue;
        at += is_interface ? 10 : 5;
        // The name ends at a space or =, so both "type Phase =" and "interface Inner {" give the
        // bare name.
        auto const name_end = text.find_first_of(" =", at);
        std::string const name = text.substr(at, name_end - at);
        if (is_interface) {
            auto const open = text.find('{', name_end);
            // An interface's body ends at the first } at the start of a line, so braces of nested
            // inline objects must be indented to be kept inside it.
            auto const close = text.find("\n}", open);
            types.interfaces[name] = parse_fields(std::string_view(text).substr(open + 1, close - open - 1));
            at = close;
        } else {
            auto const equals = text.find('=', name_end);
            // An alias ends at the first semicolon followed by a line end. Its line breaks become
            // spaces, so a union written over several lines splits as one.
            auto const end = text.find(";\n", equals);
            std::string body = text.substr(equals + 1, end - equals - 1);
            std::ranges::replace(body, '\n', ' ');
            types.aliases[name] = trim(body);
            at = end;
        }
    }
    return types;
}

class KeyCheck {
public:
    explicit KeyCheck(Types types)
        : m_types(std::move(types))
    {
    }

    // What in the value does not fit the type expression: one line a fault.
    std::vector<std::string> faults(Json const& value, std::string const& type, std::string const& where)
    {
        std::vector<std::string> found;
        check(value, type, where, found);
        return found;
    }

private:
    // The object shapes a type expression allows, inline ones and named ones through aliases.
    void shapes_of(std::string const& type, std::vector<Shape>& shapes, std::vector<std::string>& arrays)
    {
        // Each | alternative is read as an inline object, an array of an element type, an
        // interface, or an alias followed recursively. Anything else, such as string, null or a
        // literal, adds nothing.
        for (auto const& alternative : split_top(type, '|')) {
            if (alternative.starts_with('{'))
                shapes.push_back(parse_fields(std::string_view(alternative).substr(1, alternative.size() - 2)));
            else if (alternative.ends_with("[]"))
                arrays.push_back(alternative.substr(0, alternative.size() - 2));
            else if (auto const named = m_types.interfaces.find(alternative); named != m_types.interfaces.end())
                shapes.push_back(named->second);
            else if (auto const alias = m_types.aliases.find(alternative); alias != m_types.aliases.end())
                shapes_of(alias->second, shapes, arrays);
        }
    }

    static bool keys_fit(Json const& object, Shape const& shape)
    {
        // Every required key must be present; optional ones may be missing.
        for (auto const& [key, field] : shape) {
            if (!field.optional && !object.contains(key))
                return false;
        }
        // Any key the shape does not name makes it fail, which catches extra keys in answers.
        for (auto const& [key, member] : object.items()) {
            auto const field = shape.find(key);
            if (field == shape.end())
                return false;
            // A key typed as one string literal tells the alternatives apart (`kind`, `state`).
            auto const& type = field->second.type;
            // For a type such as "idle" in quotes, the quotes are cut off and the member must
            // equal the string idle. {"state":"ready"} without version thus fits neither Phase
            // alternative.
            if (type.starts_with('"') && type.find('|') == std::string::npos && member != Json(type.substr(1, type.size() - 2)))
                return false;
        }
        return true;
    }

    void check(Json const& value, std::string const& type, std::string const& where, std::vector<std::string>& found)
    {
        std::vector<Shape> shapes;
        std::vector<std::string> arrays;
        shapes_of(type, shapes, arrays);
        // An array is checked element by element against the first array type in the union. With
        // no array alternative it is not checked at all.
        if (value.is_array()) {
            if (arrays.empty())
                return;
            for (std::size_t i = 0; i < value.size(); ++i)
                check(value[i], arrays.front(), where + "[" + std::to_string(i) + "]", found);
            return;
        }
        // Scalars, null included, are not compared here; only object keys are.
        if (!value.is_object())
            return;
        if (shapes.empty()) {
            found.push_back(where + ": an object where the page expects " + type);
            return;
        }
        // The first shape whose keys fit checks the members; later shapes are not tried, even if a
        // member then reports a fault.
        for (auto const& shape : shapes) {
            if (!keys_fit(value, shape))
                continue;
            for (auto const& [key, member] : value.items())
                check(member, shape.at(key).type, where + "." + key, found);
            return;
        }
        found.push_back(where + ": keys of " + value.dump() + " fit no shape of " + type);
    }

    Types m_types;
};

class AnswerKeys : public ShellTest {
protected:
    // A game in a folder of its own with one RPG Maker MZ save, installed at 0.9.
    void seed_located_game(std::int64_t id)
    {
        seed_game(id, "Lighthouse");
        auto const folder = temp.path() / "Lighthouse";
        fs::create_directories(folder / "save");
        std::ofstream(folder / "save/file1.rmmzsave") << "slot one";
        std::ofstream(folder / "Game.exe") << "MZ";
        auto library = lock_library(app().state);
        ASSERT_TRUE(library);
        ASSERT_TRUE(set_game_location(library->database(), id, GameLocation { folder, folder / "Game.exe", LocalEngine::RpgMakerMz }));
        ASSERT_TRUE(set_installed_version(library->database(), id, "0.9"));
    }

    // The answer of one call, checked against the page's type for it.
    Json expect_answer_fits(std::string const& command, Json const& args, std::string const& type)
    {
        auto const answer = call(command, args);
        EXPECT_TRUE(answer) << command << ": " << answer.error();
        if (!answer)
            return nullptr;
        auto const value = Json::parse(answer->dump());
        // A null answer would pass every check, so it is flagged on its own.
        EXPECT_FALSE(value.is_null()) << command << " answered null: nothing to compare";
        for (auto const& fault : check.faults(value, type, command))
            ADD_FAILURE() << fault;
        return value;
    }

    // types.ts is found two folders above the fixtures folder, in web/src.
    KeyCheck check { read_types(fs::path(VESKARO_TEST_FIXTURES).parent_path().parent_path() / "web/src/types.ts") };
};

TEST_F(AnswerKeys, EachAnswerCarriesTheKeysOfThePagesType)
{
    seed_game(5, "Five", "2.0");
    // Marks game 5 installed at 1.0 against its 2.0 latest version, so the library answer carries
    // a card of an installed game to check.
    ASSERT_TRUE(call("mark_installed", Json::parse(R"({"id":5,"version":"1.0"})")));
    // The types the page's bridge (web/src/api.ts) reads each answer as.
    expect_answer_fits("library", Json::object(), "GameCard[]");
    expect_answer_fits("check_state", Json::object(), "CheckState");
    expect_answer_fits("app_info", Json::object(), "AppInfo");
    expect_answer_fits("update_status", Json::object(), "UpdateStatus");
    expect_answer_fits("set_update_auto", Json::parse(R"({"on":false})"), "UpdateStatus");
    expect_answer_fits("browser_link", Json::object(), "LinkStatus");
    expect_answer_fits("set_browser_link", Json::parse(R"({"on":false})"), "LinkStatus");
    expect_answer_fits("saves", Json::parse(R"({"id":5})"), "SavesView");
    expect_answer_fits("add_found", Json::parse(R"({"entry":{"threadId":77,"title":"Seventy","creator":"Maker","version":"0.3","cover":"","ts":1700000000,"prefixes":[7]}})"), "AddResult");
}

TEST_F(AnswerKeys, TheSavesAnswersCarryTheKeysOfThePagesTypes)
{
    seed_located_game(8);
    // The backup is made before listing saves, so backups is not empty, and its id feeds
    // restore_backup below.
    auto const backup = expect_answer_fits("back_up_now", Json { { "id", 8 } }, "Backup | null");
    auto const saves = expect_answer_fits("saves", Json { { "id", 8 } }, "SavesView");
    // Each list holds something, so that its elements' keys were compared too.
    EXPECT_FALSE(saves["saves"].empty()) << saves;
    EXPECT_FALSE(saves["backups"].empty()) << saves;
    expect_answer_fits("restore_backup", Json { { "id", 8 }, { "backupId", backup["id"] } }, "RestoreResult");
}

TEST(AnswerKeyCheck, FindsMissingExtraAndNestedKeys)
{
    Types types;
    types.interfaces["Inner"] = parse_fields("\n  a: number;\n  b?: string | null;\n");
    types.interfaces["Outer"] = parse_fields("inner: Inner | null; list: Inner[]; phase: Phase");
    types.aliases["Phase"] = R"({ state: "idle" } | { state: "ready"; version: string })";
    KeyCheck check(types);
    // Both valid objects pass: the first fills the ready alternative and an array element, the
    // second uses null, an empty list and idle.
    EXPECT_TRUE(check.faults(Json::parse(R"({"inner":{"a":1},"list":[{"a":1,"b":"x"}],"phase":{"state":"ready","version":"1"}})"), "Outer", "x").empty());
    EXPECT_TRUE(check.faults(Json::parse(R"({"inner":null,"list":[],"phase":{"state":"idle"}})"), "Outer", "x").empty());
    // Each is wrong in one way, in turn: phase missing, an extra key, a required key missing
    // inside inner, an unknown key in an array element, and a ready phase lacking version.
    for (auto const* wrong : {
             R"({"inner":{"a":1},"list":[]})",
             R"({"inner":{"a":1},"list":[],"phase":{"state":"idle"},"more":1})",
             R"({"inner":{"b":"x"},"list":[],"phase":{"state":"idle"}})",
             R"({"inner":null,"list":[{"a":1,"c":2}],"phase":{"state":"idle"}})",
             R"({"inner":null,"list":[],"phase":{"state":"ready"}})",
         })
        EXPECT_FALSE(check.faults(Json::parse(wrong), "Outer", "x").empty()) << wrong;
}

}
}
