/*
 * Checks the SHA-256 class against well-known digests, feeding each input in pieces. One object
 * serves all cases, so Final has to leave it ready for the next message, and Restart has to forget
 * bytes already taken in.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
std::string Hex(const Sha256::Digest& digest) {
    std::string text;
    char pair[3];
    for (const auto byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}
}  // namespace

TEST(Sha256, KnownDigestsPieceByPieceAndAfresh) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    Sha256 sha;
    // Piece sizes run 1, 4, 13, 40 and so on, cut to what is left: "abc" goes in as 1 and 2 bytes.
    // The empty input gets no Update at all.
    for (const auto& c : cases) {
        // In uneven pieces, and the same object again for the next case.
        for (std::size_t at = 0, piece = 1; at < c.input.size(); at += piece, piece = piece * 3 + 1)
            sha.Update(c.input.data() + at, std::min(piece, c.input.size() - at));
        EXPECT_EQ(Hex(sha.Final()), c.digest) << c.input.substr(0, 10);
    }
    sha.Update("junk", 4);
    sha.Restart();
    sha.Update("abc", 3);
    EXPECT_EQ(Hex(sha.Final()), cases[1].digest);
}
