/*
 * Checks the backup manifest's JSON forms: manifest_text writes an indented form, serialize_backup
 * a compact one, and deserialize_backup must read either back into an equal Backup. Fixed sample
 * backups are compared byte for byte against hand-written texts. A valid base manifest is varied
 * one substring at a time through edited() to show which changes the reader refuses and which it
 * passes over.
 */
#include "core/saves/backup_json.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace veskaro;
using namespace std::string_literals;

namespace {

// Builds the Backup that sample_manifest and sample_compact describe. Each place kind is used
// once, and the second label mixes a tab, quotes, a backslash, two control bytes with no short
// escape, and \b, \f, \r and \n, so one string checks the writer's escaping.
Backup sample_backup()
{
    Backup backup;
    backup.id = "1700000000-manual";
    backup.created = 1700000000;
    backup.reason = BackupReason::Manual;
    backup.version = "1.0/\xCE\xB2";
    backup.files = 3;
    backup.bytes = 2048;
    backup.skipped = 1;
    backup.sources = {
        Source { "Ren'Py, in the game's folder", place::InGame { "game/saves" }, "0", 2, 2048 },
        Source { "Tab\there \"quoted\" back\\slash \x01\x1f\b\f\r\n", place::System { "C:\\Users\\me\\Saves" }, "1", 0, 0 },
        Source { "Unity settings, in the registry", place::Registry { "HKCU\\Software\\Co\\Game" }, "2", 1, 0 },
    };
    backup.fingerprint = "0123456789abcdef";
    return backup;
}

// The exact pretty output uses a two-space indent, a space after each colon and fields in a fixed
// order. Each place holds a kind tag plus one field whose name depends on the kind: relative, path
// or key.
constexpr char const* sample_manifest = R"({
  "id": "1700000000-manual",
  "created": 1700000000,
  "reason": "manual",
  "version": "1.0/β",
  "files": 3,
  "bytes": 2048,
  "skipped": 1,
  "sources": [
    {
      "label": "Ren'Py, in the game's folder",
      "place": {
        "kind": "inGame",
        "relative": "game/saves"
      },
      "storedAs": "0",
      "files": 2,
      "bytes": 2048
    },
    {
      "label": "Tab\there \"quoted\" back\\slash \u0001\u001f\b\f\r\n",
      "place": {
        "kind": "system",
        "path": "C:\\Users\\me\\Saves"
      },
      "storedAs": "1",
      "files": 0,
      "bytes": 0
    },
    {
      "label": "Unity settings, in the registry",
      "place": {
        "kind": "registry",
        "key": "HKCU\\Software\\Co\\Game"
      },
      "storedAs": "2",
      "files": 1,
      "bytes": 0
    }
  ],
  "fingerprint": "0123456789abcdef"
})";

constexpr char const* sample_compact = R"({"id":"1700000000-manual","created":1700000000,"reason":"manual","version":"1.0/β","files":3,"bytes":2048,"skipped":1,"sources":[{"label":"Ren'Py, in the game's folder","place":{"kind":"inGame","relative":"game/saves"},"storedAs":"0","files":2,"bytes":2048},{"label":"Tab\there \"quoted\" back\\slash \u0001\u001f\b\f\r\n","place":{"kind":"system","path":"C:\\Users\\me\\Saves"},"storedAs":"1","files":0,"bytes":0},{"label":"Unity settings, in the registry","place":{"kind":"registry","key":"HKCU\\Software\\Co\\Game"},"storedAs":"2","files":1,"bytes":0}],"fingerprint":"0123456789abcdef"})";

// A valid manifest that the cases below damage or vary one piece at a time.
constexpr char const* base_manifest = R"({"id":"100-manual","created":100,"reason":"manual","version":"1.0","files":1,"bytes":5,"skipped":0,"sources":[{"label":"L","place":{"kind":"inGame","relative":"game/saves"},"storedAs":"0","files":1,"bytes":5}],"fingerprint":"0123456789abcdef"})";

// The Backup that base_manifest reads as; every accepted variation below must compare equal to it.
Backup base_backup()
{
    Backup backup;
    backup.id = "100-manual";
    backup.created = 100;
    backup.reason = BackupReason::Manual;
    backup.version = "1.0";
    backup.files = 1;
    backup.bytes = 5;
    backup.skipped = 0;
    backup.sources = { Source { "L", place::InGame { "game/saves" }, "0", 1, 5 } };
    backup.fingerprint = "0123456789abcdef";
    return backup;
}

struct Edit {
    std::string from;
    std::string to;
};

// Replaces the first occurrence of edit.from in base_manifest with edit.to. If from is not found,
// the current test fails and the base comes back unchanged, so a mistyped edit is reported rather
// than passing silently.
std::string edited(Edit const& edit)
{
    std::string text = base_manifest;
    // Only the first match counts, so from must pick one spot. With its quotes, "manual" matches
    // the reason value and not the id, whose quoted text is "100-manual".
    auto const at = text.find(edit.from);
    EXPECT_NE(at, std::string::npos) << edit.from;
    if (at != std::string::npos)
        text.replace(at, edit.from.size(), edit.to);
    return text;
}

}

// The check on the last character makes plain that no newline follows the closing brace.
TEST(BackupManifest, PrettyFormIsByteExact)
{
    auto const text = manifest_text(sample_backup());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, sample_manifest);
    EXPECT_EQ(text->back(), '}');
}

TEST(BackupManifest, CompactFormIsByteExact)
{
    auto const text = serialize_backup(sample_backup());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, sample_compact);
}

TEST(BackupManifest, BothFormsReadBackUnchanged)
{
    EXPECT_EQ(deserialize_backup(sample_manifest), sample_backup());
    EXPECT_EQ(deserialize_backup(sample_compact), sample_backup());
}

// With nothing set, the writer still lists every field. An unset version is written as null, no
// sources as an empty array, and zero counts as 0. A negative created keeps its sign, and the text
// must round-trip.
TEST(BackupManifest, NoSourcesNoVersionAndNegativeTime)
{
    Backup backup;
    backup.id = "x";
    backup.created = -5;
    backup.reason = BackupReason::BeforeUpdate;
    backup.fingerprint = "cbf29ce484222325";
    auto const text = manifest_text(backup);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "{\n  \"id\": \"x\",\n  \"created\": -5,\n  \"reason\": \"beforeUpdate\",\n  \"version\": null,\n"
                     "  \"files\": 0,\n  \"bytes\": 0,\n  \"skipped\": 0,\n  \"sources\": [],\n"
                     "  \"fingerprint\": \"cbf29ce484222325\"\n}");
    EXPECT_EQ(deserialize_backup(*text), backup);
}

// Both writers answer an error, with this exact message, instead of text when a place path is not
// valid UTF-8.
TEST(BackupManifest, WritersRefuseAPlacePathThatIsNotUnicode)
{
    auto backup = base_backup();
    backup.sources[0].place = place::System { "/saves/\xFF" };
    for (auto const& result : { manifest_text(backup), serialize_backup(backup) }) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, "path contains invalid UTF-8 characters");
    }
}

TEST(BackupManifest, DamagedManifestsAreRefused)
{
    std::string const base = base_manifest;
    // The texts refused here include empty or blank input, a cut-off object, and bytes before or
    // after the single top-level object. Also refused are a non-object at the top, miscased or
    // unknown enum names, and a repeated known field even with an equal value. So are missing
    // required fields and a place field foreign to its kind. Counts that are fractional, negative
    // or equal to 2^64 fail, as does created as an exponent, a fraction, 2^63 or a string. Wrong
    // value types, invalid UTF-8, a lone surrogate escape and a bad or repeated sequence fail too.
    std::string const damaged[] = {
        "",
        "   ",
        base.substr(0, base.size() - 1),
        "\xEF\xBB\xBF" + base,
        "x" + base,
        base + "x",
        base + "\0"s,
        base + "{}",
        base + "/* note */",
        "[" + base + "]",
        edited({ "\"manual\"", "\"Manual\"" }),
        edited({ "\"manual\"", "\"played\"" }),
        edited({ "\"inGame\"", "\"disk\"" }),
        edited({ "\"inGame\"", "\"InGame\"" }),
        edited({ "\"id\":\"100-manual\",", "\"id\":\"100-manual\",\"id\":\"100-manual\"," }),
        edited({ "\"storedAs\":\"0\",", "\"storedAs\":\"0\",\"storedAs\":\"0\"," }),
        edited({ "\"kind\":\"inGame\",", "\"kind\":\"inGame\",\"kind\":\"inGame\"," }),
        edited({ "\"relative\":\"game/saves\"", "\"relative\":\"game/saves\",\"relative\":\"x\"" }),
        edited({ "\"version\":\"1.0\",", "\"version\":\"1.0\",\"version\":null," }),
        edited({ "\"skipped\":0,", "" }),
        edited({ ",\"fingerprint\":\"0123456789abcdef\"", "" }),
        edited({ "\"place\":{\"kind\":\"inGame\",\"relative\":\"game/saves\"},", "" }),
        edited({ "\"relative\":\"game/saves\"", "\"path\":\"game/saves\"" }),
        edited({ "{\"kind\":\"inGame\",\"relative\":\"game/saves\"}", "{\"kind\":\"system\",\"relative\":\"/x\"}" }),
        edited({ "\"files\":1,\"bytes\":5,\"skipped\"", "\"files\":3.0,\"bytes\":5,\"skipped\"" }),
        edited({ "\"files\":1,\"bytes\":5,\"skipped\"", "\"files\":-1,\"bytes\":5,\"skipped\"" }),
        edited({ "\"bytes\":5}", "\"bytes\":-5}" }),
        edited({ "\"bytes\":5}", "\"bytes\":18446744073709551616}" }),
        edited({ "\"created\":100", "\"created\":1e2" }),
        edited({ "\"created\":100", "\"created\":100.5" }),
        edited({ "\"created\":100", "\"created\":9223372036854775808" }),
        edited({ "\"created\":100", "\"created\":\"100\"" }),
        edited({ "\"label\":\"L\"", "\"label\":7" }),
        edited({ "\"id\":\"100-manual\"", "\"id\":null" }),
        edited({ "\"version\":\"1.0\"", "\"version\":5" }),
        edited({ "\"version\":\"1.0\"", "\"version\":[]" }),
        edited({ "\"fingerprint\":\"0123456789abcdef\"", "\"fingerprint\":false" }),
        edited({ "\"label\":\"L\"", "\"label\":\"\xFF\"" }),
        edited({ "\"label\":\"L\"", "\"label\":\"\\ud800\"" }),
        edited({ "\"sources\":[", "\"sources\":[7," }),
        edited({ "\"place\":{\"kind\":\"inGame\",\"relative\":\"game/saves\"}", "\"place\":\"game/saves\"" }),
        edited({ "\"place\":{\"kind\":\"inGame\",\"relative\":\"game/saves\"}", "\"place\":null" }),
        R"({"id":"a","created":1,"reason":"manual","files":0,"bytes":0,"skipped":0,"sources":{},"fingerprint":"f"})",
        R"({"id":"a","created":1,"reason":"manual","files":0,"bytes":0,"skipped":0,"sources":"none","fingerprint":"f"})",
        R"({"id":"a","created":1,"reason":"manual","files":0,"bytes":0,"skipped":0,"sources":null,"fingerprint":"f"})",
        edited({ "\"fingerprint\":\"0123456789abcdef\"", "\"fingerprint\":\"0123456789abcdef\",\"sequence\":-1" }),
        edited({ "\"fingerprint\":\"0123456789abcdef\"", "\"fingerprint\":\"0123456789abcdef\",\"sequence\":\"7\"" }),
        edited({ "\"fingerprint\":\"0123456789abcdef\"", "\"fingerprint\":\"0123456789abcdef\",\"sequence\":null" }),
        edited({ "\"fingerprint\":\"0123456789abcdef\"", "\"sequence\":1,\"fingerprint\":\"0123456789abcdef\",\"sequence\":1" }),
    };
    for (auto const& text : damaged)
        EXPECT_FALSE(deserialize_backup(text).has_value()) << text;
}

TEST(BackupManifest, AcceptedVariationsReadAsTheBase)
{
    std::string const base = base_manifest;
    // 5000 opening and 5000 closing brackets: the reader must skip an unknown value this deep
    // without failing.
    std::string const deep = std::string(5000, '[') + std::string(5000, ']');
    std::string const accepted[] = {
        base,
        " \t\r\n" + base + "\n\r\t ",
        edited({ "{\"id\"", "{\"extra\":{\"a\":[1,{\"b\":null}],\"a\":2},\"extra\":true,\"id\"" }),
        edited({ "{\"label\"", "{\"note\":\"x\",\"note\":[],\"label\"" }),
        edited({ "{\"kind\":\"inGame\",", "{\"more\":{\"deeper\":{\"deepest\":[{}]}},\"kind\":\"inGame\"," }),
        edited({ "{\"kind\":\"inGame\",\"relative\":\"game/saves\"}", "{\"relative\":\"game/saves\",\"kind\":\"inGame\"}" }),
        edited({ "\"relative\":\"game/saves\"", "\"path\":\"/a\",\"relative\":\"game/saves\",\"path\":\"/b\",\"key\":1" }),
        edited({ "\"L\"", "\"\\u004c\"" }),
        edited({ "{\"id\"", "{\"deep\":" + deep + ",\"id\"" }),
        edited({ "\"created\":100", "\"created\":100,\"extra\":1.5e300" }),
    };
    for (auto const& text : accepted) {
        auto const backup = deserialize_backup(text);
        // gtest evaluates the streamed message only when the assertion fails, so error() is called
        // only when there is no value.
        ASSERT_TRUE(backup.has_value()) << text << "\n" << backup.error().message;
        EXPECT_EQ(*backup, base_backup()) << text;
    }
}

TEST(BackupManifest, VersionAbsentOrNullAndNegativeTimeAreAccepted)
{
    auto expected = base_backup();
    expected.version.reset();
    EXPECT_EQ(deserialize_backup(edited({ "\"version\":\"1.0\",", "" })), expected);
    EXPECT_EQ(deserialize_backup(edited({ "\"version\":\"1.0\"", "\"version\":null" })), expected);

    auto const negative = deserialize_backup(edited({ "\"created\":100", "\"created\":-3" }));
    ASSERT_TRUE(negative.has_value());
    EXPECT_EQ(negative->created, -3);
}

// When sequence is set, both forms write it after fingerprint as the last field. The largest
// 64-bit unsigned value, 18446744073709551615, must come back unchanged. When unset, the field is
// left out entirely.
TEST(BackupManifest, TheOrderTakenFollowsTheFingerprintWhenKnown)
{
    auto backup = base_backup();
    backup.sequence = 18446744073709551615u;
    auto const text = manifest_text(backup);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->ends_with("  \"fingerprint\": \"0123456789abcdef\",\n  \"sequence\": 18446744073709551615\n}")) << *text;
    EXPECT_EQ(serialize_backup(backup).value(),
        edited({ "\"fingerprint\":\"0123456789abcdef\"", "\"fingerprint\":\"0123456789abcdef\",\"sequence\":18446744073709551615" }));
    EXPECT_EQ(deserialize_backup(*text), backup);
    // A manifest from before the order was kept reads without one, and is written back as it was.
    EXPECT_EQ(deserialize_backup(base_manifest).value().sequence, std::nullopt);
    EXPECT_EQ(serialize_backup(base_backup()).value(), base_manifest);
}
