#pragma once
// What the request and reply messages of the services share: the root of a
// request and the typed reads of a reply's fields.
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"
#include "dfe/pcnLeitor.h"
#include "platform/rtl/SysUtils.h"

namespace nfe::mensagem {

// Empties the writer's text and opens `tag` with the NF-e namespace and `versao`.
void AbrirRaiz(dfe::TGerador& g, const std::string& tag, const std::string& versao);

// Makes the whole text the current group and extracts the first `tag` at level 1.
bool ExtrairRaiz(dfe::TLeitor& l, const std::string& tag);
bool Extrair(dfe::TLeitor& l, int nivel, const std::string& tag, int item = 1);

// Fields of the reader's current group.
std::string Str(dfe::TLeitor& l, const std::string& tag);
int Int(dfe::TLeitor& l, const std::string& tag);
rtl::TDateTime DatHor(dfe::TLeitor& l, const std::string& tag);
rtl::TDateTime Dat(dfe::TLeitor& l, const std::string& tag);
std::string Atributo(dfe::TLeitor& l, const std::string& nome);
// An absent or unknown code is production.
dfe::TpcnTipoAmbiente TpAmb(dfe::TLeitor& l);

// The fields that begin every reply: versao, tpAmb, verAplic, cStat, xMotivo, cUF.
template <class TResposta>
void LerCabecalho(dfe::TLeitor& l, TResposta& r) {
    r.versao = Atributo(l, "versao");
    r.tpAmb = TpAmb(l);
    r.verAplic = Str(l, "verAplic");
    r.cStat = Int(l, "cStat");
    r.xMotivo = Str(l, "xMotivo");
    r.cUF = Int(l, "cUF");
}

// The fields of an infProt.
template <class TProtocolo>
void LerProtocolo(dfe::TLeitor& l, TProtocolo& p) {
    p.tpAmb = TpAmb(l);
    p.verAplic = Str(l, "verAplic");
    p.chNFe = Str(l, "chNFe");
    p.dhRecbto = DatHor(l, "dhRecbto");
    p.nProt = Str(l, "nProt");
    p.digVal = Str(l, "digVal");
    p.cStat = Int(l, "cStat");
    p.xMotivo = Str(l, "xMotivo");
}

// The bytes of a gzip member carried in Base64, as the authorities send compressed documents;
// rtl::Exception on bad Base64, a damaged member or one that inflates beyond the size cap.
std::string DescompactarBase64(const std::string& base64);

// "yyyymmddhhnnss" of now, the prefix of requests saved without a key.
std::string DataHoraArquivo();

}  // namespace nfe::mensagem
