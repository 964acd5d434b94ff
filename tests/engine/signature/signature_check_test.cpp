// Signing and checking, without the network: the message, the signature file, keys and the
// verdicts a launcher acts on.
#include "signature/signature_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <random>

#include "base/errors.h"
#include "signature/content_hash.h"
#include "signature/public_key.h"
#include "signature/secret_key.h"
#include "signature/signature_file.h"
#include "signature/signed_message.h"
#include "temp_dir.h"

namespace {

std::string Hex(const ContentHash& hash) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : hash) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Flips one bit of the byte at `index` (negative: from the end).
std::string Flipped(std::string text, long index, unsigned char bit = 1) {
    // For a negative index the sum wraps round in unsigned arithmetic and lands in the right
    // place: with 10 bytes and -1 it gives 9. The index must lie inside the text, so an empty text
    // is not allowed.
    const std::size_t at = index >= 0 ? index : text.size() + index;
    text[at] = static_cast<char>(text[at] ^ bit);
    return text;
}

// The base64 character at `index` replaced by another one of the alphabet: still a well-formed
// line, but a different signature.
std::string OtherBase64Char(std::string text, std::size_t index) {
    // Switching to 'B' when the character is already 'A' guarantees a real change, whatever random
    // key or signature the test drew. The index must not hit the padding: '=' would become 'A' and
    // alter the form of the line.
    text[index] = text[index] == 'A' ? 'B' : 'A';
    return text;
}

}  // namespace

TEST(ContentHash, KnownValueAndStreamingInAnyPieces) {
    // The well-known SHA-256 value for "abc" ties HashContent to that algorithm, not only to
    // itself.
    EXPECT_EQ(Hex(HashContent("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string bytes(300000, '\0');
    std::mt19937 rng(3);
    for (char& c : bytes) c = static_cast<char>(rng());
    const ContentHash whole = HashContent(bytes);
    ContentHasher hasher;
    hasher.Update("something that is forgotten", 27);
    hasher.Restart();
    // The pieces grow 1, 4, 13, 40 and so on, so calls start at uneven offsets, and std::min cuts
    // the twelfth and last to the 167146 bytes left after 132854. The position must advance before
    // the piece grows, otherwise bytes would be skipped.
    for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1)
        hasher.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(hasher.Final(), whole);
    EXPECT_EQ(hasher.Final(), HashContent(""));  // Final starts over
}

TEST(SignedMessage, PathAndHashCannotBeShiftedIntoEachOther) {
    const ContentHash h = HashContent("x");
    EXPECT_NE(SignedMessage("svl.evp", h), SignedMessage("ipl.evp", h));
    EXPECT_NE(SignedMessage("dat/a", h), SignedMessage("dat/a ", h));
    EXPECT_NE(SignedMessage("", h), SignedMessage("a", h));
    const std::string m = SignedMessage("dat/p1.7z", h);
    // The explicit length keeps the zero byte that ends the tag; built from the literal alone, the
    // string would stop after ten characters.
    EXPECT_EQ(m.substr(0, 11), std::string("zorv-sig-1\0", 11));
    // This adds up to 56: the 11-byte tag, four more bytes, the nine characters of "dat/p1.7z" and
    // the 32-byte hash.
    EXPECT_EQ(m.size(), 11 + 4 + 9 + 32u);
}

TEST(PublicKeyText, RoundTripWithOrWithoutPrefixAndStrictOtherwise) {
    const SecretKey secret = SecretKey::Generate();
    const PublicKey key = secret.Public();
    const std::string text = PublicKeyText(key);
    ASSERT_EQ(text.rfind("zorv1:", 0), 0u);
    // Six characters of prefix, then the base64 of 32 bytes: ten groups of three bytes give 40
    // characters, and the last two bytes give three more and one '='.
    EXPECT_EQ(text.size(), 6 + 44u);
    std::string why;
    PublicKey back;
    ASSERT_TRUE(ParsePublicKey(text, back, why)) << why;
    EXPECT_EQ(back, key);
    ASSERT_TRUE(ParsePublicKey("  " + text.substr(6) + "\n", back, why)) << why;
    EXPECT_EQ(back, key);

    // These are the 44 characters after the prefix. The one at index 42 is the last to carry key
    // bits, four of its six; the lower two must be zero. 'B' has the value 1 and so sets a bit
    // that belongs to no byte.
    const std::string body = text.substr(6);
    for (const std::string& bad : {
             std::string(), std::string("zorv1:"), body.substr(0, 43),  // one character short
             body + "A",                                                // one too many
             body.substr(0, 20) + " " + body.substr(20),                // a space inside
             "zorv2:" + body,                                           // another format
             body.substr(0, 42) + "B=",   // stray bits before the padding
             std::string(43, '*') + "=",  // outside the alphabet
         }) {
        EXPECT_FALSE(ParsePublicKey(bad, back, why)) << bad;
    }
    // Stray bits: only 'A', 'E', 'I', ... may stand before the single '=' of 32 bytes.
    EXPECT_FALSE(ParsePublicKey(body.substr(0, 42) + "Z=", back, why));
}

TEST(PublicKeyText, ListOfKeysSeparatedBySemicolons) {
    const PublicKey a = SecretKey::Generate().Public();
    const PublicKey b = SecretKey::Generate().Public();
    PublisherKeys keys;
    std::string why;
    ASSERT_TRUE(ParsePublicKeyList("", keys, why));
    EXPECT_TRUE(keys.empty());
    // The blank after the separator and the closing semicolon must not produce an empty key, and
    // the order of the keys is kept.
    ASSERT_TRUE(ParsePublicKeyList(PublicKeyText(a) + "; " + PublicKeyText(b) + ";", keys, why));
    EXPECT_EQ(keys, (PublisherKeys{a, b}));
    keys = {a};
    EXPECT_FALSE(ParsePublicKeyList(PublicKeyText(a) + ";nonsense", keys, why));
    EXPECT_NE(why.find("nonsense"), std::string::npos);
    EXPECT_EQ(keys, PublisherKeys{a});  // unchanged on failure
}

TEST(SignatureFile, OneStrictLine) {
    const SecretKey key = SecretKey::Generate();
    const std::string line = SignFile(key, "svl.evp", HashContent("list"));
    // The tag and its space take 11 characters, the key id 16, a space one, the base64 of a
    // 64-byte signature 88 and the newline one. So the id starts at 11, the signature fills 28 to
    // 115 and the newline is at 116; the offsets below and in the verdict table rely on this.
    ASSERT_EQ(line.size(), 117u);
    EXPECT_EQ(line.substr(0, 11), "zorv-sig-1 ");
    EXPECT_EQ(line.substr(11, 16), KeyId(key.Public()));
    SignatureFile parsed;
    EXPECT_TRUE(ParseSignatureFile(line, parsed));
    EXPECT_TRUE(ParseSignatureFile(line.substr(0, 116) + "\r\n", parsed));
    const std::string body = line.substr(0, 116);
    // Flipping 0x20 turns a letter of the id into upper case and a digit into a control character;
    // neither is lower-case hex. The last entry has the length of a real line (28 + 88 + 1 = 117),
    // so its zero bytes must be refused for what they are, not for the length.
    for (const std::string& bad : {
             std::string(),
             body,                                         // no line end
             line + "\n",                                  // a second line
             line + line,                                  // two signatures
             " " + line,                                   // leading space
             "zorv-sig-2" + line.substr(10),               // another version
             Flipped(line, 11, 0x20),                      // upper-case digit in the key id
             line.substr(0, 27) + "  " + line.substr(28),  // two spaces
             body.substr(0, 115) + "\n",                   // signature one character short
             body + "=\n",                                 // one too long
             std::string(100000, 'a'),                     // big
             std::string("zorv-sig-1 0123456789abcdef ") + std::string(88, '\0') + "\n",
         }) {
        EXPECT_FALSE(ParseSignatureFile(bad, parsed)) << bad.substr(0, 130);
    }
}

// The verdicts a launcher acts on, one row per way a signature can fail (or hold).
TEST(VerifySignature, Table) {
    const SecretKey oldKey = SecretKey::Generate();
    const SecretKey newKey = SecretKey::Generate();
    const SecretKey strangerKey = SecretKey::Generate();
    const std::string content = "7z archive bytes \x01\x02\x03 and more";
    const ContentHash hash = HashContent(content);
    const std::string good = SignFile(oldKey, "dat/p1.7z", hash);
    const PublisherKeys both{oldKey.Public(), newKey.Public()};

    // Path and hash describe what was received, and sig is what came with it. In `good`, 40 and 60
    // lie inside the signature, and 112 is its 85th character, the last to carry six full bits.
    // Changing that one keeps the base64 well formed, so the verdict is Mismatch and not
    // Malformed.
    struct Row {
        const char* name;
        PublisherKeys keys;
        std::string path;
        ContentHash hash;
        // No value means that there is no signature file, which gives Missing; an empty string is
        // a file without content, which gives Malformed. The two must stay distinct.
        std::optional<std::string> sig;
        // The closing row pins how the key is chosen: both keys are accepted, so trying each in
        // turn would find the old one and answer Good. Mismatch requires that the id in the line
        // alone selects the key.
        SignatureStatus expected;
    } rows[] = {
        {"good", {oldKey.Public()}, "dat/p1.7z", hash, good, SignatureStatus::Good},
        {"one byte of the content changed",
         {oldKey.Public()},
         "dat/p1.7z",
         HashContent(Flipped(content, 5)),
         good,
         SignatureStatus::Mismatch},
        {"last byte of the content changed",
         {oldKey.Public()},
         "dat/p1.7z",
         HashContent(Flipped(content, -1, 0x80)),
         good,
         SignatureStatus::Mismatch},
        {"one byte of the content missing",
         {oldKey.Public()},
         "dat/p1.7z",
         HashContent(content.substr(1)),
         good,
         SignatureStatus::Mismatch},
        {"one character of the signature changed",
         {oldKey.Public()},
         "dat/p1.7z",
         hash,
         OtherBase64Char(good, 40),
         SignatureStatus::Mismatch},
        {"last full signature character changed",
         {oldKey.Public()},
         "dat/p1.7z",
         hash,
         OtherBase64Char(good, 112),
         SignatureStatus::Mismatch},
        {"a signature character outside the alphabet",
         {oldKey.Public()},
         "dat/p1.7z",
         hash,
         good.substr(0, 60) + "*" + good.substr(61),
         SignatureStatus::Malformed},
        {"signature of another archive",
         {oldKey.Public()},
         "dat/p2.7z",
         hash,
         good,
         SignatureStatus::Mismatch},
        {"archive signature shown for a list",
         {oldKey.Public()},
         "vsl.evp",
         hash,
         good,
         SignatureStatus::Mismatch},
        {"no signature",
         {oldKey.Public()},
         "dat/p1.7z",
         hash,
         std::nullopt,
         SignatureStatus::Missing},
        {"empty signature file",
         {oldKey.Public()},
         "dat/p1.7z",
         hash,
         std::string(),
         SignatureStatus::Malformed},
        {"signed by a key not accepted",
         {newKey.Public()},
         "dat/p1.7z",
         hash,
         good,
         SignatureStatus::UnknownKey},
        {"signed by a stranger", both, "dat/p1.7z", hash, SignFile(strangerKey, "dat/p1.7z", hash),
         SignatureStatus::UnknownKey},
        {"two keys, the old one signed", both, "dat/p1.7z", hash, good, SignatureStatus::Good},
        {"two keys, the new one signed", both, "dat/p1.7z", hash,
         SignFile(newKey, "dat/p1.7z", hash), SignatureStatus::Good},
        {"the old key's signature under the new key's id", both, "dat/p1.7z", hash,
         good.substr(0, 11) + KeyId(newKey.Public()) + good.substr(27), SignatureStatus::Mismatch},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VerifySignature(row.keys, row.path, row.hash, row.sig), row.expected) << row.name;
}

TEST(SecretKeyFile, CreatedPrivateNeverOverAnythingAndReadBack) {
    TempDir dir;
    const SecretKey key = SecretKey::Generate();
    key.WriteFile(dir / "publisher.key");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "publisher.key").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const SecretKey back = SecretKey::ReadFile(dir / "publisher.key");
    EXPECT_EQ(back.Public(), key.Public());
    const std::string text = ReadFile(dir / "publisher.key");
    EXPECT_EQ(text.rfind("zorv-secret-key-1\n", 0), 0u);

    // Never over an existing file, nor through a link (even a dangling one).
    EXPECT_THROW(SecretKey::Generate().WriteFile(dir / "publisher.key"), FileError);
    // The refused write must leave the old bytes too; truncating the file before failing would
    // destroy the existing key.
    EXPECT_EQ(ReadFile(dir / "publisher.key"), text);
    std::filesystem::create_symlink(dir / "elsewhere", dir / "link.key");
    EXPECT_THROW(key.WriteFile(dir / "link.key"), FileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    // The target is a sound key file with mode 0600, so the link itself is the only ground for
    // refusal.
    std::filesystem::create_symlink(dir / "publisher.key", dir / "link2.key");
    EXPECT_THROW(SecretKey::ReadFile(dir / "link2.key"), FileError);

    // Readable by others, damaged, or no key file at all: refused.
    const auto write = [&](const char* name, const std::string& bytes, mode_t mode) {
        // The chmod follows the write because it sets the exact mode, whatever the umask made of
        // the new file. With 0600, the cases below can be refused only for their content.
        WriteFile(dir / name, bytes);
        ::chmod((dir / name).c_str(), mode);
        return dir / name;
    };
    EXPECT_THROW(SecretKey::ReadFile(write("open.key", text, 0640)), FileError);
    // The first 18 of these 50 characters are the complete header line, so the refusal has to come
    // from the shortened part after it.
    EXPECT_THROW(SecretKey::ReadFile(write("short.key", text.substr(0, 50), 0600)), FileError);
    EXPECT_THROW(SecretKey::ReadFile(write("empty.key", "", 0600)), FileError);
    // This file has the right permissions but no secret-key header line. In the damaged key that
    // follows, 18 skips that header and 80 counts on from there.
    EXPECT_THROW(SecretKey::ReadFile(write("public.key", PublicKeyText(key.Public()) + "\n", 0600)),
                 FileError);
    // The public half no longer the seed's: signatures would never verify.
    EXPECT_THROW(SecretKey::ReadFile(write("damaged.key", OtherBase64Char(text, 18 + 80), 0600)),
                 FileError);
    EXPECT_THROW(SecretKey::ReadFile(dir / "none.key"), FileError);
}
