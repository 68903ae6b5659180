/*
 * Finds the public page where an NFC-e can be consulted by its key, for one state and one
 * environment. A constant table holds the pages and the single function searches it from the top,
 * so there is no shared state and no order of calls. A pair without a row gives an empty string,
 * which the caller has to handle.
 */
#include "nfe/services/NFePaginasConsulta.h"

namespace nfe {

namespace {

// Plain pointers to literals let the whole table be constexpr, so it needs no setup at run time.
struct TPagina {
    const char* UF;
    const char* Ambiente;  // "P" production, "H" homologation
    const char* URL;
};

// Each pair of state and environment occurs once. States with the same page for both environments
// still need two rows, because the search compares both columns. CE and ES have only an "H" row,
// so asking for their production page gives empty text.
constexpr TPagina kPaginas[] = {
    {"AC", "P", "http://www.sefaznet.ac.gov.br/nfce/consulta"},
    {"AC", "H", "http://www.sefaznet.ac.gov.br/nfce/consulta"},
    {"AL", "P", "http://www.sefaz.al.gov.br/nfce/consulta"},
    {"AL", "H", "http://www.sefaz.al.gov.br/nfce/consulta"},
    {"AP", "P", "http://www.sefaz.ap.gov.br/nfce/consulta"},
    {"AP", "H", "http://www.sefaz.ap.gov.br/nfce/consulta"},
    {"AM", "P", "http://www.sefaz.am.gov.br/nfce/consulta"},
    {"AM", "H", "http://www.sefaz.am.gov.br/nfce/consulta"},
    {"BA", "P", "http://www.sefaz.ba.gov.br/nfce/consulta"},
    {"BA", "H", "http://hinternet.sefaz.ba.gov.br/nfce/consulta"},
    {"CE", "H", "http://www.sefaz.ce.gov.br/nfce/consulta"},
    {"DF", "P", "http://www.fazenda.df.gov.br/nfce/consulta"},
    {"DF", "H", "http://www.fazenda.df.gov.br/nfce/consulta"},
    {"ES", "H", "http://www.sefaz.es.gov.br/nfce/consulta"},
    {"GO", "P", "http://www.sefaz.go.gov.br/nfce/consulta"},
    {"GO", "H", "http://www.nfce.go.gov.br/post/ver/214413/consulta-nfc-e-homologacao"},
    {"MA", "P", "http://www.sefaz.ma.gov.br/nfce/consulta"},
    {"MA", "H", "http://www.sefaz.ma.gov.br/nfce/consulta"},
    {"MS", "P", "http://www.dfe.ms.gov.br/nfce/consulta"},
    {"MS", "H", "http://www.dfe.ms.gov.br/nfce/consulta"},
    {"MT", "P", "http://www.sefaz.mt.gov.br/nfce/consultanfce"},
    {"MT", "H", "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce"},
    {"PA", "P", "http://www.sefa.pa.gov.br/nfce/consulta"},
    {"PA", "H", "http://www.sefa.pa.gov.br/nfce/consulta"},
    {"PB", "P", "http://www.sefaz.pb.gov.br/nfce/consulta"},
    {"PB", "H", "http://www.sefaz.pb.gov.br/nfcehom"},
    {"PE", "P", "http://nfce.sefaz.pe.gov.br/nfce/consulta"},
    {"PE", "H", "http://nfce.sefaz.pe.gov.br/nfce/consulta"},
    {"PR", "P", "http://www.fazenda.pr.gov.br/nfce/consulta"},
    {"PR", "H", "http://www.fazenda.pr.gov.br/nfce/consulta"},
    {"RJ", "P", "http://www.fazenda.rj.gov.br/nfce/consulta"},
    {"RJ", "H", "http://www.fazenda.rj.gov.br/nfce/consulta"},
    {"RN", "P", "http://www.set.rn.gov.br/nfce/consulta"},
    {"RN", "H", "http://www.set.rn.gov.br/nfce/consulta"},
    {"RO", "P", "http://www.sefin.ro.gov.br/nfce/consulta"},
    {"RO", "H", "http://www.sefin.ro.gov.br/nfce/consulta"},
    {"RR", "P", "http://www.sefaz.rr.gov.br/nfce/consulta"},
    {"RR", "H", "http://www.sefaz.rr.gov.br/nfce/consulta"},
    {"RS", "P", "http://www.sefaz.rs.gov.br/nfce/consulta"},
    {"RS", "H", "http://www.sefaz.rs.gov.br/nfce/consulta"},
    {"SP", "P", "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"},
    {"SP", "H", "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"},
};

}  // namespace

// The comparison is exact, so UF must come in capitals as in the table: "SP" is found, "sp" is
// not.
std::string PaginaConsultaChaveNFCe(const std::string& UF, dfe::TpcnTipoAmbiente Ambiente) {
    // Every value other than taProducao counts as homologation. Being a std::string, amb is
    // compared with the table by content and not by pointer.
    const std::string amb = Ambiente == dfe::taProducao ? "P" : "H";
    for (const TPagina& p : kPaginas)
        if (UF == p.UF && amb == p.Ambiente) return p.URL;
    return {};
}

}  // namespace nfe
