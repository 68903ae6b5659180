/*
 * Compresses and inflates single gzip members with zlib, and decodes Base64 while refusing
 * malformed text. Compression runs in one call into a buffer sized beforehand; inflation runs
 * block by block so that the output limit is checked as it grows. Each failure is raised as
 * rtl::Exception, after the zlib state has been released where one was set up.
 */
#include "platform/crypto/Gzip.h"

#include <zlib.h>

#include <cstdint>

#include "platform/rtl/SysUtils.h"

namespace crypto {

namespace {

constexpr int kJanelaGzip = 15 + 16;  // window bits of a gzip wrapper

}  // namespace

std::string GzipCompress(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kJanelaGzip, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw rtl::Exception("Falha ao iniciar a compactação gzip");
    // deflate is called just once, so the buffer must hold the worst case; otherwise it would not
    // reach Z_STREAM_END. The bound is asked for after deflateInit2 because it depends on those
    // settings.
    std::string saida(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    const int r = deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw rtl::Exception("Falha ao compactar o conteúdo gzip");
    return saida;
}

std::string GzipDecompress(std::string_view gzip, std::size_t limite) {
    z_stream z{};
    if (inflateInit2(&z, kJanelaGzip) != Z_OK) throw rtl::Exception("Falha ao iniciar a descompactação gzip");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    z.avail_in = static_cast<uInt>(gzip.size());
    std::string saida;
    char bloco[16384];
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) break;
        const std::size_t n = sizeof bloco - z.avail_out;
        // Checked before the block is appended, so saida never grows past the limit. With a limit
        // of 20000, the first full block of 16384 is kept and a second full one raises the
        // exception.
        if (saida.size() + n > limite) {
            inflateEnd(&z);
            throw rtl::Exception("Conteúdo descompactado maior que o limite de " + std::to_string(limite) + " bytes");
        }
        saida.append(bloco, n);
        if (r == Z_OK && n == 0 && z.avail_in == 0) break;  // input ended before the member did
    }
    // Bytes left after the member's end count as damage, so a second member joined to the first is
    // refused too. Empty input never reaches Z_STREAM_END and fails here as well.
    const bool inteiro = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!inteiro) throw rtl::Exception("Conteúdo gzip inválido ou danificado");
    return saida;
}

std::string Base64DecodeStrict(std::string_view text) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0, simbolos = 0, preenchimento = 0;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
        int v;
        if (c == '=') {
            ++preenchimento;
            continue;
        }
        // Once a '=' has been seen only more padding or blanks may follow, so "TQ==TQ==" is
        // refused.
        if (preenchimento > 0) throw rtl::Exception("Conteúdo Base64 inválido");
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else throw rtl::Exception("Conteúdo Base64 inválido");
        ++simbolos;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Symbols and padding together must fill groups of four: "TQ==" counts 2 + 2 and passes, while
    // "TQ" is refused. Empty text passes and gives an empty string.
    if ((simbolos + preenchimento) % 4 != 0 || preenchimento > 2 || simbolos % 4 == 1)
        throw rtl::Exception("Conteúdo Base64 inválido");
    return out;
}

}  // namespace crypto
