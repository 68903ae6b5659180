/*
 * Computes MD5, SHA-1 and SHA-256 digests through OpenSSL and converts bytes to and from hex and
 * Base64. The digests of in-memory bytes go through Digest, which returns raw bytes that HexOf
 * then turns into text; files are fed to a digest context piece by piece instead. The algorithm
 * objects are looked up on first use and shared by later calls. A failing OpenSSL call raises
 * rtl::Exception.
 */
#include "platform/crypto/Digest.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace crypto {
namespace {

std::string Digest(const EVP_MD* md, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &len, md, nullptr) != 1)
        throw rtl::Exception("Falha ao calcular o resumo criptográfico");
    // The result is binary and may hold zero bytes, so the string is built from the length OpenSSL
    // reports and not up to a terminator.
    return std::string(reinterpret_cast<const char*>(out), len);
}

// The digest's implementation, looked up once (an EVP_md5() handed to EVP_Digest is looked up again on every call).
const EVP_MD* Fetched(const char* name, const EVP_MD* legacy) {
    // The fetched object is kept in the callers' static variables for the life of the process, so
    // it is not freed. When the fetch yields nothing, the built-in object takes its place.
    const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    return md ? md : legacy;
}

const EVP_MD* Md5() {
    static const EVP_MD* md = Fetched("MD5", EVP_md5());
    return md;
}
const EVP_MD* Sha1() {
    static const EVP_MD* md = Fetched("SHA1", EVP_sha1());
    return md;
}
const EVP_MD* Sha256() {
    static const EVP_MD* md = Fetched("SHA256", EVP_sha256());
    return md;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string HexOf(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Without the cast a byte above 127 could be negative where char is signed, and would
        // index outside the table. 0xAF gives 'A' and then 'F'.
        const auto b = static_cast<unsigned char>(c);
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return out;
}

std::string MD5Hex(std::string_view bytes) { return HexOf(Digest(Md5(), bytes)); }
std::string MD5HexOneByte(std::string_view utf8) { return MD5Hex(rtl::OneBytePerChar(utf8)); }
std::string MD5FileHex(const std::string& path) {
    // In the reader's fixed pieces: a program file of tens of megabytes is never held whole.
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), Md5(), nullptr) != 1)
        throw rtl::Exception("Falha ao calcular o resumo criptográfico");
    rtl::ReadFileInParts(path, [&](std::string_view part) {
        if (EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1)
            throw rtl::Exception("Falha ao calcular o resumo criptográfico");
    });
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &len) != 1) throw rtl::Exception("Falha ao calcular o resumo criptográfico");
    return HexOf(std::string_view(reinterpret_cast<const char*>(out), len));
}
std::string SHA1Hex(std::string_view bytes) { return HexOf(Digest(Sha1(), bytes)); }
std::string SHA256Hex(std::string_view bytes) { return HexOf(Digest(Sha256(), bytes)); }
std::string SHA1Raw(std::string_view bytes) { return Digest(Sha1(), bytes); }

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // The test is i + 2 < size and not i < size - 2, because size is unsigned and would wrap
    // around for inputs under two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One or two bytes are left over. "Ma" gives the indexes 19, 22 and 4, so "TWE="; "M" alone
    // gives "TQ==".
    if (rest) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    // Line breaks, blanks and anything outside the alphabet are skipped; '=' ends the data.
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else continue;
        // Old bits simply shift out at the top of acc. At most 12 pending bits matter at a time,
        // so the length of the text is no concern.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Fewer than 8 leftover bits are dropped, so "TQ" decodes to "M" even without its padding.
    return out;
}

}  // namespace crypto
