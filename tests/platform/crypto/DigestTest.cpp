/*
 * Checks the digest and Base64 helpers against known values, then ties the variants together: the
 * one-byte, file and raw forms must agree with the plain hexadecimal digest of the same content.
 * Digests are expected in upper case. The file cases write into a temporary folder made for the
 * test and removed at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/crypto/Digest.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

using namespace crypto;

namespace {

TEST(Digest, KnownMd5Values) {
    EXPECT_EQ(MD5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(MD5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(MD5Hex("JOS?"), "6538FEDC9D1BFEF6DF1060DABB92B93C");
}

TEST(Digest, OneBytePerCharacterForm) {
    // Each character above 127 counts as one '?', whatever its UTF-8 length.
    EXPECT_EQ(MD5HexOneByte("JOSÉ"), MD5Hex("JOS?"));
    EXPECT_EQ(MD5HexOneByte("JOSÉ"), "6538FEDC9D1BFEF6DF1060DABB92B93C");
    EXPECT_NE(MD5Hex("JOSÉ"), MD5Hex("JOS?"));
    EXPECT_EQ(MD5HexOneByte("abc"), MD5Hex("abc"));
}

TEST(Digest, FileDigest) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "digestXXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so tmpl has to be a writable string, and
    // the paths below are built after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string path = tmpl + "/f.bin";
    rtl::WriteFileBytes(path, "abc");
    EXPECT_EQ(MD5FileHex(path), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_THROW(MD5FileHex(tmpl + "/none"), rtl::EInOutError);
    EXPECT_THROW(MD5FileHex(tmpl), rtl::EInOutError);  // a folder
    rtl::WriteFileBytes(path, "");
    EXPECT_EQ(MD5FileHex(path), "D41D8CD98F00B204E9800998ECF8427E");
    // A file of several of the reader's pieces, its last one short: the known digest of a million "a".
    rtl::WriteFileBytes(path, std::string(1000000, 'a'));
    EXPECT_EQ(MD5FileHex(path), "7707D6AE4E027C70EEA2A935C2296F21");
    std::filesystem::remove_all(tmpl);
}

TEST(Digest, ShaFamily) {
    EXPECT_EQ(SHA1Hex("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(SHA256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(SHA1Raw("abc").size(), 20u);
    EXPECT_EQ(HexOf(SHA1Raw("abc")), SHA1Hex("abc"));
    // The explicit length keeps the leading zero byte, which would otherwise end the literal; it
    // must come out as the digits 00.
    EXPECT_EQ(HexOf(std::string("\x00\xff\x1a", 3)), "00FF1A");
}

TEST(Base64, EncodeAndDecode) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {std::string("\x00\xff\xfe", 3), "AP/+"}};
    for (const auto& [raw, text] : cases) {
        EXPECT_EQ(Base64Encode(raw), text);
        EXPECT_EQ(Base64Decode(text), raw);
    }
    EXPECT_EQ(Base64Decode("TW\r\nFu\n"), "Man");  // line breaks inside
    std::string all;
    // The counter is an int because an 8-bit one could not reach 256 and end the loop.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

}  // namespace
