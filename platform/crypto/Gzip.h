#pragma once
// gzip members (zlib) and the strict Base64 that carries them in the authorities' replies.
#include <cstddef>
#include <string>
#include <string_view>

namespace crypto {

// Upper bound of what one compressed document may inflate to.
constexpr std::size_t kGzipLimitePadrao = 16u * 1024u * 1024u;

// One gzip member of the bytes.
std::string GzipCompress(std::string_view bytes);
// Inflates one gzip member; rtl::Exception on a damaged member, trailing garbage or an
// inflated size above `limite` bytes.
std::string GzipDecompress(std::string_view gzip, std::size_t limite = kGzipLimitePadrao);
// Base64 of the standard alphabet with its padding; blanks and line breaks are skipped,
// anything else outside the alphabet raises rtl::Exception.
std::string Base64DecodeStrict(std::string_view text);

}  // namespace crypto
