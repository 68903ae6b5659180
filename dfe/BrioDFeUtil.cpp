/*
 * Plain text searches over XML, with no parser involved.
 */
#include "dfe/BrioDFeUtil.h"

#include "dfe/BrioDFeException.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

std::string ObterURIReferencia(const std::string& xml) {
    if (xml.size() < 6) return {};
    const size_t id = xml.find("Id=", 5);
    if (id == std::string::npos) return {};
    // With Id= found at 5, the search starts on its equals sign at 7; quotes at 8 and 11 then give
    // substr(9, 2).
    const size_t abre = xml.find('"', id + 2);
    if (abre == std::string::npos) throw EBrioDFeException("Não encontrei inicio do URI: aspas inicial");
    const size_t fecha = xml.find('"', abre + 1);
    if (fecha == std::string::npos) throw EBrioDFeException("Não encontrei inicio do URI: aspas final");
    return xml.substr(abre + 1, fecha - abre - 1);
}

bool XmlEstaAssinado(const std::string& xml) {
    // Relies on ContainsText ignoring case, since XML signatures spell the tag Signature.
    return rtl::ContainsText(xml, "<signature");
}

}  // namespace dfe
