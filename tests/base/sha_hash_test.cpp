#include "base/sha_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

QString digestOf(int32_t algorithm, const std::string& data) {
    QString text = "unset";
    HashToHex(algorithm, data.data(), data.size(), text);
    return text;
}

// The digest of the openssl command-line tool, an implementation independent of ours.
std::string opensslDigest(int32_t algorithm, const std::string& data) {
    static int counter = 0;
    const std::string path =
        vxtest::Sandbox::current().writeFile("sha/input" + std::to_string(counter++), data);
    const char* name = algorithm == HashAlgorithmSha1     ? "-sha1"
                       : algorithm == HashAlgorithmSha256 ? "-sha256"
                       : algorithm == HashAlgorithmSha384 ? "-sha384"
                                                          : "-sha512";
    const auto result = vxtest::runCommand({"openssl", "dgst", name, "-r", path});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output.substr(0, result.output.find(' '));
}

const int32_t kAll[] = {HashAlgorithmSha1, HashAlgorithmSha256, HashAlgorithmSha384,
                        HashAlgorithmSha512};

}  // namespace

TEST(ShaHash, PublishedVectors) {
    struct Case {
        int32_t algorithm;
        std::string message;
        const char* digest;
    };
    const std::string abc = "abc";
    const std::string m448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string m896 =
        "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
        "nopqrsmnopqrstnopqrstu";
    const Case cases[] = {
        {HashAlgorithmSha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {HashAlgorithmSha1, abc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {HashAlgorithmSha1, m448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {HashAlgorithmSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {HashAlgorithmSha256, abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {HashAlgorithmSha256, m448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {HashAlgorithmSha384, "",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {HashAlgorithmSha384, abc,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {HashAlgorithmSha384, m896,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {HashAlgorithmSha512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
         "63b931bd47417a81a538327af927da3e"},
        {HashAlgorithmSha512, abc,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
         "454d4423643ce80e2a9ac94fa54ca49f"},
        {HashAlgorithmSha512, m896,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a"
         "c7d329eeb6dd26545e96e55b874be909"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digestOf(c.algorithm, c.message), QString::fromLatin1(c.digest))
            << c.algorithm << " of " << c.message.size() << " bytes";
    }
}

// Lengths around the padding limits of both block sizes, checked against openssl.
TEST(ShaHash, BlockBoundaryLengthsMatchOpenssl) {
    if (!vxtest::haveProgram("openssl")) GTEST_SKIP() << "openssl tool not installed";
    const size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 111, 112, 113, 127, 128, 129, 1000};
    for (const int32_t algorithm : kAll) {
        for (const size_t length : lengths) {
            std::string message(length, 'a');
            for (size_t i = 0; i < length; ++i) message[i] = char('a' + i % 26);
            const QString ours = digestOf(algorithm, message);
            EXPECT_EQ(ours.toStdString(), opensslDigest(algorithm, message))
                << algorithm << " of " << length << " bytes";
            EXPECT_EQ(ours.size(), DigestHexLength(algorithm));
            EXPECT_EQ(ours, ours.toLower());
        }
    }
}

TEST(ShaHash, UnevenPiecesAndRandomDataMatchOpenssl) {
    if (!vxtest::haveProgram("openssl")) GTEST_SKIP() << "openssl tool not installed";
    std::mt19937 random(20261217);
    std::string data(70000, '\0');
    for (auto& byte : data) byte = char(random() & 0xFF);
    for (const int32_t algorithm : kAll) {
        HashContext context;
        ASSERT_EQ(HashInit(&context, algorithm), HashResultOk);
        size_t done = 0, piece = 0;
        while (done < data.size()) {
            piece = std::min(data.size() - done, piece * 7 % 300 + 1);
            ASSERT_EQ(HashUpdate(&context, data.data() + done, piece), HashResultOk);
            done += piece;
        }
        QString pieces;
        ASSERT_EQ(HashFinalHex(&context, &pieces), HashResultOk);
        EXPECT_EQ(pieces.toStdString(), opensslDigest(algorithm, data)) << algorithm;
        EXPECT_EQ(pieces, digestOf(algorithm, data));
    }
}

TEST(ShaHash, ResultCodesAndContextLifecycle) {
    HashContext context;
    QString text;
    EXPECT_EQ(HashInit(nullptr, HashAlgorithmSha1), HashResultNoContext);
    EXPECT_EQ(HashUpdate(nullptr, "a", 1), HashResultNoContext);
    EXPECT_EQ(HashFinalHex(nullptr, &text), HashResultNoContext);
    EXPECT_EQ(HashUpdate(&context, "a", 1), HashResultNoState);

    // Final right after init: the digest of the empty message; the context then holds no state.
    ASSERT_EQ(HashInit(&context, HashAlgorithmSha256), HashResultOk);
    ASSERT_EQ(HashFinalHex(&context, &text), HashResultOk);
    EXPECT_EQ(text, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HashUpdate(&context, "a", 1), HashResultNoState);
    EXPECT_EQ(HashFinalHex(&context, &text), HashResultNoState);

    // A context is reusable after a new init.
    ASSERT_EQ(HashInit(&context, HashAlgorithmSha1), HashResultOk);
    ASSERT_EQ(HashUpdate(&context, "abc", 3), HashResultOk);
    EXPECT_EQ(HashUpdate(&context, nullptr, 0), HashResultOk);
    EXPECT_EQ(HashUpdate(&context, nullptr, 5), HashResultNoData);
    ASSERT_EQ(HashFinalHex(&context, &text), HashResultOk);
    EXPECT_EQ(text, "a9993e364706816aba3e25717850c26c9cd0d89d");

    // Unknown id: nothing allocated, one-shot leaves the text alone.
    EXPECT_EQ(HashInit(&context, 268), HashResultUnknownAlgorithm);
    EXPECT_EQ(HashUpdate(&context, "a", 1), HashResultNoState);
    QString untouched = "keep";
    HashToHex(273, "abc", 3, untouched);
    EXPECT_EQ(untouched, "keep");
    EXPECT_EQ(DigestHexLength(273), 0);
}
