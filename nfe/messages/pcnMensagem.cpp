/*
 * Thin helpers over the XML writer and reader that the message classes share. A reader's Arquivo
 * holds the whole text and its Grupo the part being read: extraction narrows the group, and the
 * typed field reads then work on it, so a caller extracts first and reads afterwards.
 */
#include "nfe/messages/pcnMensagem.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/model/pcnProcNFe.h"
#include "platform/crypto/Gzip.h"

namespace nfe::mensagem {

using namespace dfe;

// Only the opening tag is written; the caller closes it with wGrupo("/" + tag).
void AbrirRaiz(TGerador& g, const std::string& tag, const std::string& versao) {
    g.ArquivoFormatoXML.clear();
    g.wGrupo(tag + " xmlns=\"" + NAME_SPACE + "\" versao=\"" + versao + "\"");
}

bool ExtrairRaiz(TLeitor& l, const std::string& tag) {
    l.Grupo = l.Arquivo;
    return Extrair(l, 1, tag);
}

// Items count from 1, so callers raise `item` until the result is false.
bool Extrair(TLeitor& l, int nivel, const std::string& tag, int item) {
    return !l.rExtrai(nivel, tag, "", item).empty();
}

std::string Str(TLeitor& l, const std::string& tag) { return VarToStr(l.rCampo(tcStr, tag)); }
int Int(TLeitor& l, const std::string& tag) { return static_cast<int>(l.rCampo(tcInt, tag).AsInteger()); }
rtl::TDateTime DatHor(TLeitor& l, const std::string& tag) { return l.rCampo(tcDatHor, tag).AsDateTime(); }
rtl::TDateTime Dat(TLeitor& l, const std::string& tag) { return l.rCampo(tcDat, tag).AsDateTime(); }
std::string Atributo(TLeitor& l, const std::string& nome) { return VarToStr(l.rAtributo(nome)); }

TpcnTipoAmbiente TpAmb(TLeitor& l) {
    bool ok = true;
    const TpcnTipoAmbiente t = StrToTipoAmbiente(ok, Str(l, "tpAmb"));
    return ok ? t : taProducao;
}

std::string DescompactarBase64(const std::string& base64) {
    return crypto::GzipDecompress(crypto::Base64DecodeStrict(base64));
}

// In this format "nn" is the minutes, since "mm" is the month.
std::string DataHoraArquivo() { return rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now()); }

}  // namespace nfe::mensagem
