#pragma once
// Digests over OpenSSL. Hex text is upper case.
#include <string>
#include <string_view>

namespace crypto {

// MD5 of the bytes as given.
std::string MD5Hex(std::string_view bytes);
// MD5 of a UTF-8 text taken one byte per character ("?" above 127).
std::string MD5HexOneByte(std::string_view utf8);
std::string MD5FileHex(const std::string& path);  // rtl::EInOutError when unreadable
std::string SHA1Hex(std::string_view bytes);
std::string SHA256Hex(std::string_view bytes);
std::string SHA1Raw(std::string_view bytes);  // 20 raw bytes
std::string Base64Encode(std::string_view bytes);
std::string Base64Decode(std::string_view text);
std::string HexOf(std::string_view bytes);  // upper case

}  // namespace crypto
