#pragma once
// Helpers of the signing path: the Id of the element to sign, and whether a text is signed.
#include <string>

namespace dfe {

// The value of the first Id attribute at or after the sixth character; EBrioDFeException
// when its quotes are missing.
std::string ObterURIReferencia(const std::string& xml);
bool XmlEstaAssinado(const std::string& xml);

}  // namespace dfe
