/*
 * Reads the reply to a CSC administration request from the reader's text into the object's fields,
 * one dadosCsc item per code returned. A missing root or an exception gives false.
 */
#include "nfe/messages/pcnRetAdmCSCNFCe.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TRetAdmCSCNFCe::TRetAdmCSCNFCe() : FLeitor(std::make_unique<TLeitor>()) {}
TRetAdmCSCNFCe::~TRetAdmCSCNFCe() = default;

bool TRetAdmCSCNFCe::LerXml() {
    TLeitor& l = *FLeitor;
    try {
        if (!ExtrairRaiz(l, "retAdmCscNFCe")) return false;
        versao = Atributo(l, "versao");
        tpAmb = TpAmb(l);
        bool ok = true;
        indOP = StrToIndOperacao(ok, Str(l, "indOp"));
        if (!ok) indOP = ioConsultaCSC;
        cStat = Int(l, "cStat");
        xMotivo = Str(l, "xMotivo");
        int n = 1;
        for (; Extrair(l, 2, "dadosCsc", n); ++n) {
            TRetdadosCscCollectionItem& item = FdadosCsc.Add();
            item.idCsc = Int(l, "idCsc");
            item.codigoCsc = Str(l, "codigoCsc");
        }
        // n is still 1 only when no dadosCsc was found; an item with default values is then added.
        if (n == 1) FdadosCsc.Add();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
