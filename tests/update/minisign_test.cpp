/*
 * Tests parse_minisign_key and verify_minisign against keys and signatures that the minisign tool
 * makes through MinisignKeys. The fixture writes an installer script into a temporary folder and
 * signs that file on demand. Verification reads the in-memory content, so a test can change
 * content after signing. verify passes the expected version. Refusals come back as SignatureFault
 * kinds: Untrusted for changed bytes, another key, a changed comment or a malformed file, and
 * WrongVersion when the trusted comment doesn't name that version.
 */
#include "core/update/minisign.hpp"

#include "support/release_site.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace veskaro::testing {
namespace {

class Minisign : public ::testing::Test {
protected:
    // Views the string's bytes without a copy, so a change to content shows in what verify checks
    // while the signed file on disk stays the same.
    std::span<std::uint8_t const> data() const { return { reinterpret_cast<std::uint8_t const*>(content.data()), content.size() }; }

    std::expected<void, SignatureFault> verify(std::string const& signature, std::string const& version = "1.1.0") const
    {
        // The key is parsed from the base64 of the whole public-key file, the program's configured
        // form.
        auto key = parse_minisign_key(keys.key_file_base64());
        EXPECT_TRUE(key) << key.error();
        return verify_minisign(*key, data(), signature, version);
    }

    std::string sign(std::string const& comment, bool legacy = false) const { return keys.sign(file, comment, legacy); }

    // Members are set up in declaration order. temp must exist before keys creates its folder and
    // before the lambda writes the installer, and content must be ready before file writes it.
    TempFolder temp;
    MinisignKeys keys { temp.path() / "keys" };
    std::string content = installer_script(temp.path() / "marker");
    std::filesystem::path file = [this] {
        write_text(temp.path() / "installer", content);
        return temp.path() / "installer";
    }();
};

TEST_F(Minisign, ReadsTheKeyFileInBase64AndTheBareKeyLine)
{
    auto const file_form = keys.key_file_base64();
    auto const line_form = keys.key_line();
    EXPECT_EQ(file_form.size(), 152u);
    EXPECT_EQ(line_form.size(), 56u);
    auto const from_file = parse_minisign_key(file_form);
    auto const from_line = parse_minisign_key(" " + line_form + "\n");
    ASSERT_TRUE(from_file) << from_file.error();
    ASSERT_TRUE(from_line) << from_line.error();
    EXPECT_EQ(from_file->key_id, from_line->key_id);
    EXPECT_EQ(from_file->public_key, from_line->public_key);

    // Empty text, text that isn't base64, and two well-formed base64 strings must all be refused
    // as keys.
    for (auto const* bad : { "", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IG5vIGtleQo=", "RWQAAAAA" })
        EXPECT_FALSE(parse_minisign_key(bad)) << bad;
}

TEST_F(Minisign, VerifiesPrehashedAndLegacySignatures)
{
    auto const prehashed = sign("version:1.1.0");
    auto const legacy = sign("version:1.1.0", true);
    // The extra flag makes minisign write a legacy signature, so the two texts differ and both
    // forms must verify.
    EXPECT_NE(prehashed, legacy);
    EXPECT_TRUE(verify(prehashed));
    EXPECT_TRUE(verify(legacy));
}

TEST_F(Minisign, RefusesBytesChangedAfterSigning)
{
    auto const signature = sign("version:1.1.0");
    // Flipping the lowest bit of the last byte changes what verify reads but not the file that was
    // signed.
    content.back() ^= 1;
    auto const verified = verify(signature);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().kind, SignatureFault::Kind::Untrusted);
}

TEST_F(Minisign, RefusesASignatureByAnotherKey)
{
    MinisignKeys other(temp.path() / "other");
    auto const verified = verify(other.sign(file, "version:1.1.0"));
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().kind, SignatureFault::Kind::Untrusted);
    EXPECT_EQ(verified.error().message, "the signature was made with another key");
}

TEST_F(Minisign, RefusesATrustedCommentChangedAfterSigning)
{
    auto signature = sign("version:1.0.9");
    // 13 is the length of "version:1.0.9". The swap leaves the signature's lines well formed, so
    // only the check over the trusted comment can catch it.
    signature.replace(signature.find("version:1.0.9"), 13, "version:1.1.0");
    auto const verified = verify(signature);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().kind, SignatureFault::Kind::Untrusted);
}

TEST_F(Minisign, RefusesWhatIsNoSignatureFile)
{
    auto const signature = sign("version:1.1.0");
    std::string with_zero = signature;
    with_zero[5] = '\0';
    auto lines_swapped = signature;
    lines_swapped.replace(0, lines_swapped.find('\n'), "comment");
    // The cases are: bytes that aren't UTF-8, a zero byte inside the first line, a first line
    // replaced so its label is gone, a short hand-made file, and the real signature with its last
    // line cut off.
    for (auto const& bad : { std::string("\xff\xfe binary"), with_zero, lines_swapped, std::string("untrusted comment: x\nRUQ=\ntrusted comment: version:1.1.0\nAAAA\n"),
             signature.substr(0, signature.rfind('\n', signature.size() - 2)) }) {
        auto const verified = verify(bad);
        ASSERT_FALSE(verified);
        EXPECT_EQ(verified.error().kind, SignatureFault::Kind::Untrusted) << verified.error().message;
    }
}

TEST_F(Minisign, RequiresTheTrustedCommentToNameExactlyTheVersion)
{
    struct Case {
        char const* comment;
        bool accepted;
    };
    // A comment passes when a tab- or space-separated field is exactly version:1.1.0 and no field
    // names another version. A longer version, a prefix, a space after the colon or no version
    // field fails.
    for (auto const& [comment, accepted] : std::initializer_list<Case> {
             { "version:1.1.0", true },
             { "timestamp:1765000000\tfile:installer\tversion:1.1.0", true },
             { "version:1.1.0 hashed", true },
             { "version:1.1.0 version:1.1.0", true },
             { "version:1.1.01", false },
             { "version:1.1.0-rc.1", false },
             { "version:1.1.0 version:1.2.0", false },
             { "myversion:1.1.0", false },
             { "version: 1.1.0", false },
             { "timestamp:1765000000\tfile:installer", false },
         }) {
        auto const verified = verify(sign(comment));
        EXPECT_EQ(verified.has_value(), accepted) << comment;
        if (!verified) {
            // The signature itself is valid in each case, so every refusal here must be
            // WrongVersion.
            EXPECT_EQ(verified.error().kind, SignatureFault::Kind::WrongVersion) << comment;
        }
    }
}

}
}
