#include "core/uEmissaoNFCe.h"

#include <exception>
#include <filesystem>

#include "core/uDmQuendor.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/services/NFeWebServices.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

void Status(const std::string& texto) { DmQuendor->PAFECF->ExibeMensagem(0, texto); }
void Erro(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtError, ui::mbOK); }

// Codes from 200 on are the authority's rejections; below are receipts, processing and
// service states (an unavailable service is not a rejection of the document).
bool Rejeicao(int cStat) { return cStat >= 200; }

}  // namespace

bool EmitirNFCeFechamento(int idPedido) {
    TDmQuendor& q = *DmQuendor;
    nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
    bool contingencia = false;
    Status("Gerando arquivo XML. Aguarde...");
    if (!q.GerarNFe(idPedido, false, true, false)) return false;

    try {
        nfe::NotaFiscal& n = comp.NotasFiscais()[0];
        comp.NotasFiscais().Assinar();
        n.GravarXML();
        Status("Gravando XML no banco de dadoos. Aguarde...");
        q.GravaArquivoXML(n.NFe().infNFe.ID, n.XMLOriginal());
        Status("Validando a NFCe. Aguarde...");
        comp.NotasFiscais().Validar();
    } catch (const std::exception& e) {
        Erro(e.what());
        return false;
    }

    std::string chave, protocolo, recibo, arquivo, status, lote;
    rtl::TDateTime autorizacao = 0;
    try {
        lote = rtl::FormatDateTime("hhnn", rtl::Now());
        Status("Enviando a NFCe. Aguarde...");
        comp.WebServices().Enviar().Clear();
        if (comp.Enviar(lote, false, false)) {
            nfe::NotaFiscal& n = comp.NotasFiscais()[0];
            const nfe::TProcNFe& prot = n.NFe().procNFe;
            chave = prot.chNFe;
            protocolo = prot.nProt;
            autorizacao = prot.dhRecbto;
            recibo = comp.WebServices().Enviar().Recibo();
            arquivo = n.NomeArq;
            status = std::to_string(prot.cStat);
            n.GravarXML();
            q.GravaArquivoXML(n.NFe().infNFe.ID, n.XMLOriginal());
        } else {
            contingencia = true;
        }
    } catch (const std::exception& e) {
        Erro(e.what());
        const int lote_ = comp.WebServices().Enviar().cStat;
        const int doc = comp.NotasFiscais().Count() ? comp.NotasFiscais()[0].NFe().procNFe.cStat : 0;
        if (Rejeicao(lote_) || Rejeicao(doc)) return false;  // pending: the list offers it again
        contingencia = true;
    }

    if (contingencia) {
        try {
            const std::string primeiro = comp.NotasFiscais()[0].CalcularNomeArquivoCompleto();
            if (rtl::FileExists(primeiro)) std::filesystem::remove(primeiro);
            comp.NotasFiscais().Clear();
            Status("Gerando novo arquivo XML de contingência. Aguarde...");
            if (!q.GerarNFe(idPedido, false, true, true)) return false;  // no document: stays pending
            nfe::NotaFiscal& c = comp.NotasFiscais()[0];
            comp.NotasFiscais().Assinar();
            c.GravarXML();
            Status("Validando novamente a NFCe. Aguarde...");
            comp.NotasFiscais().Validar();
            chave = c.NFe().infNFe.ID;
            protocolo = "CONT.OFFLINE";
            recibo = "CONT.OFFLINE";
            status.clear();
            arquivo.clear();
            autorizacao = 0;
            q.GravaArquivoXML(c.NFe().infNFe.ID, c.XMLOriginal());
        } catch (const std::exception& e) {
            Erro(e.what());
            return false;
        }
    }

    if (chave.empty() || recibo.empty()) return false;
    try {
        q.GravaChaveNFEPedido(chave, protocolo, recibo, lote, arquivo, status, contingencia ? 9 : q.sFormas, idPedido,
                              autorizacao, autorizacao);
    } catch (const std::exception& e) {
        Erro(e.what());
        return false;
    }
    // The document is issued and stored: a receipt that cannot be printed is shown, and the
    // sale still closes (it can be printed again from the lists).
    try {
        if (q.sGerencal_NFCe == "S") {
            Status("Emitindo o Gerencial da NFCe. Aguarde...");
            q.EmitereGerecialNFCe(idPedido, "QrCod_temp.bmp");
        } else if (q.sGerencal_NFCe == "N") {
            comp.NotasFiscais()[0].Imprimir();
        }
    } catch (const std::exception& e) {
        Erro(std::string("Erro ao imprimir o DANFE da NFCe: ") + e.what());
    }
    return true;
}

bool EnviarNFCeContingencia(int idPedido, const std::string& chave, bool* semXML) {
    TDmQuendor& q = *DmQuendor;
    nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
    std::string xml;
    const bool achou = q.LocalizaXMLBanco(xml, chave);
    if (semXML) *semXML = !achou;
    if (!achou) return false;
    try {
        if (q.TestaNotaJaEnviada(idPedido, chave)) return true;
        comp.NotasFiscais().Clear();
        comp.NotasFiscais().LoadFromString(xml);
        nfe::NotaFiscal& n = comp.NotasFiscais()[0];
        n.NFe().Ide.dEmi = rtl::Now();
        const std::string lote = rtl::FormatDateTime("hhnn", rtl::Now());
        if (!comp.Enviar(lote, false, false)) return false;
        const nfe::TProcNFe& prot = n.NFe().procNFe;
        q.GravaArquivoXML(n.NFe().infNFe.ID, xml);
        q.GravaChaveNFEPedido(prot.chNFe, prot.nProt, comp.WebServices().Enviar().Recibo(), lote, n.NomeArq,
                              std::to_string(prot.cStat), q.sFormas, idPedido, prot.dhRecbto, prot.dhRecbto);
        return true;
    } catch (const std::exception& e) {
        Erro(e.what());
        return false;
    }
}
