/*
 * Builds small XML texts by joining fixed fields around an access key that the caller supplies.
 * ComDigito can complete such a key, one of the three builders places it in a document, and Zip
 * turns that document into text that can travel inside another XML. No state is kept, and the
 * builders insert the key as given, without checking its length or its digit.
 */
#pragma once
// Documents of the national distribution and download built by the tests: summaries,
// events and their compressed form, under keys with a valid check digit.
#include <string>

#include "dfe/pcnAuxiliar.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Gzip.h"

namespace nfetest {

// The 43 digits with their check digit.
inline std::string ComDigito(const std::string& base43) {
    // Filled by the next call through its first argument, then appended as the last digit, so 43
    // digits become 44.
    int dv = 0;
    dfe::DigitoModulo11Chave(dv, base43);
    return base43 + std::to_string(dv);
}

// Compression comes first and Base64 second, so a reader has to decode the text before unpacking
// the gzip data.
inline std::string Zip(const std::string& xml) { return crypto::Base64Encode(crypto::GzipCompress(xml)); }

// Both arguments go in unescaped: a name holding an ampersand must be passed already written as an
// entity, or the XML is no longer well formed.
inline std::string ResNFe(const std::string& chave, const std::string& xNome = "POSTO AGUA BOA LTDA") {
    return "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave +
           "</chNFe><CNPJ>11222333000181</CNPJ><xNome>" + xNome +
           "</xNome><IE>123456789</IE><dhEmi>2026-12-10T10:20:30-03:00</dhEmi><tpNF>1</tpNF><vNF>1500.55</vNF>"
           "<digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><dhRecbto>2026-12-10T10:21:00-03:00</dhRecbto>"
           "<nProt>135260000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

inline std::string ResEvento(const std::string& chave) {
    return "<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><cOrgao>35</cOrgao>"
           "<CNPJ>11222333000181</CNPJ><chNFe>" + chave +
           "</chNFe><dhEvento>2026-12-11T08:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
           "</nSeqEvento><xEvento>Cancelamento</xEvento><dhRecbto>2026-12-11T08:00:05-03:00</dhRecbto>"
           "<nProt>135260000000002</nProt></resEvento>";
}

// With no id given, it is formed from ID, 110111, the key and 01, which for a 44-digit key makes 2
// + 6 + 44 + 2 = 54 characters. Pass an id to get a document whose Id disagrees with its fields.
inline std::string ProcEventoNFe(const std::string& chave, const std::string& id = {}) {
    return "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
           "<infEvento Id=\"" + (id.empty() ? "ID110111" + chave + "01" : id) +
           "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + chave +
           "</chNFe><dhEvento>2026-12-11T08:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
           "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
           "</descEvento><nProt>135260000000001</nProt><xJust>Cliente desistiu da compra</xJust></detEvento>"
           "</infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000003\"><tpAmb>2</tpAmb>"
           "<verAplic>SP_EVENTOS_1.0</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e "
           "vinculado a NF-e</xMotivo><chNFe>" + chave +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1"
           "</nSeqEvento><CNPJDest>58716523000119</CNPJDest><dhRegEvento>2026-12-11T08:00:07-03:00</dhRegEvento>"
           "<nProt>135260000000003</nProt></infEvento></retEvento></procEventoNFe>";
}

}  // namespace nfetest
