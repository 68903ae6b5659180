#include "core/uEmissaoNFCe.h"

#include <cmath>
#include <exception>
#include <filesystem>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/danfe/BrioNFeDANFCeFortes.h"
#include "nfe/services/NFeWebServices.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/report/Relatorio.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

void Status(const std::string& texto) { DmQuendor->PAFECF->ExibeMensagem(0, texto); }
void Erro(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtError, ui::mbOK); }

// Codes from 200 on are the authority's rejections; below are receipts, processing and
// service states (an unavailable service is not a rejection of the document).
bool Rejeicao(int cStat) { return cStat >= 200; }

// The key the authority names in a duplicity with another key (539, "[chNFe:<44 digits>]"):
// the document of this number it already authorised, when a till stopped after sending it
// and before storing the result. Empty when the text names none.
std::string ChaveDuplicada(const std::string& motivo) {
    const auto p = motivo.find("chNFe:");
    if (p == std::string::npos) return {};
    std::string d;
    for (size_t i = p + 6; i < motivo.size() && d.size() < 44; ++i) {
        if (motivo[i] >= '0' && motivo[i] <= '9')
            d += motivo[i];
        else if (motivo[i] != ' ')
            break;
    }
    return d.size() == 44 ? d : std::string();
}

// An authorisation whose protocol another order holds: said, and stored nowhere; the
// document's file, into which the component wrote that protocol, gets back the text the data
// base holds from before the sending. True when it was such an answer.
bool ProtocoloDeOutraVenda(int idPedido, nfe::NotaFiscal& n) {
    TDmQuendor& q = *DmQuendor;
    const std::string outro = q.ProtocoloDeOutroPedido(n.NFe().procNFe.nProt, n.NFe().infNFe.ID, idPedido);
    if (outro.empty()) return false;
    const std::string arquivo = rtl::FileExists(n.NomeArq) ? n.NomeArq : n.CalcularNomeArquivoCompleto();
    std::string xml;
    if (rtl::FileExists(arquivo) && q.LocalizaXMLBanco(xml, n.NFe().infNFe.ID)) rtl::WriteFileBytes(arquivo, xml);
    Erro(outro);
    return true;
}

// Records on the order the document the authority already holds for its number and loads
// it for the receipt; false when it is not authorised there or its text is not stored.
bool RecuperaAutorizada(int idPedido, const std::string& chave) {
    TDmQuendor& q = *DmQuendor;
    nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
    // Only a document no other order holds, of this order's total.
    TConsulta outro({"select first 1 p.id from pedido p", "where (p.chave_nfe = :pChave or p.chave_nfe = :pId)",
                     "and p.id <> :pIDPedido"});
    outro.P("pChave").SetAsString(chave);
    outro.P("pId").SetAsString("NFe" + chave);
    outro.P("pIDPedido").SetAsInteger(idPedido);
    outro.q.Open();
    if (!outro.q.IsEmpty()) return false;
    std::string xml;
    if (!q.LocalizaXMLBanco(xml, chave)) return false;
    nfe::TNotasFiscais& notas = comp.NotasFiscais();
    notas.Clear();
    if (!notas.LoadFromString(xml) || !q.Dados_Pedido(idPedido, 0) ||
        std::abs(notas[0].NFe().Total.ICMSTot.vNF.ToDouble() - q.CdsPedidos.FieldByName("VALOR_TOTAL").AsFloat()) >
            0.005 ||
        !q.TestaNotaJaEnviada(idPedido, chave)) {
        notas.Clear();
        return false;
    }
    notas.Clear();
    notas.LoadFromString(xml);  // the query cleared the collection; the receipt shows its protocol
    const nfe::TProcNFe& consulta = comp.WebServices().Consulta().protNFe();
    nfe::TProcNFe& prot = notas[0].NFe().procNFe;
    prot.chNFe = consulta.chNFe;
    prot.nProt = consulta.nProt;
    prot.cStat = consulta.cStat;
    prot.dhRecbto = consulta.dhRecbto;
    return true;
}

// The receipt of the issued and stored document by GERENCIAL_NFCE. One that cannot be
// printed is shown, and the sale still closes (it can be printed again from the lists).
void Imprime(int idPedido) {
    TDmQuendor& q = *DmQuendor;
    try {
        if (q.sGerencal_NFCe == "S") {
            Status("Emitindo o Gerencial da NFCe. Aguarde...");
            q.EmitereGerecialNFCe(idPedido, "QrCod_temp.bmp");
        } else if (q.sGerencal_NFCe == "N") {
            nfe::NotaFiscal& nota = paf::DmBrio->BrioNFe1->NotasFiscais()[0];
            nfe::TBrioNFeDANFCeFortes& danfe = *paf::DmBrio->BrioNFeDANFCeFortes1;
            const bool pdf = danfe.Impressora == "PDF" ||
                             (danfe.Impressora.empty() && !danfe.MostrarPreview && !report::ImpressoraDisponivel(""));
            if (!pdf) {
                nota.Imprimir();
                return;
            }
            if (!danfe.PathPDF().empty()) rtl::ForceDirectories(danfe.PathPDF());
            const std::string arquivo = danfe.ArquivoPDF(nota.NFe());
            nota.ImprimirPDF();
            if (!rtl::FileExists(arquivo)) throw rtl::Exception("não foi possível gravar o arquivo " + arquivo);
            // The file's name: the whole path does not fit the sale screen's caption.
            Status("DANFE da NFCe gravado em " + rtl::ExtractFileName(arquivo));
        }
    } catch (const std::exception& e) {
        Erro(std::string("Erro ao imprimir o DANFE da NFCe: ") + e.what());
    }
}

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
            if (ProtocoloDeOutraVenda(idPedido, n)) return false;  // the order stays pending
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
        const int lote_ = comp.WebServices().Enviar().cStat;
        const int doc = comp.NotasFiscais().Count() ? comp.NotasFiscais()[0].NFe().procNFe.cStat : 0;
        const std::string duplicada =
            doc == 539 ? ChaveDuplicada(comp.NotasFiscais()[0].NFe().procNFe.xMotivo) : std::string();
        if (!duplicada.empty() && RecuperaAutorizada(idPedido, duplicada)) {
            Imprime(idPedido);
            return true;
        }
        Erro(e.what());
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
    Imprime(idPedido);
    return true;
}

namespace {

// Sends one loaded document again and stores its authorisation on the order; `arquivo` names
// the XML file stored with it (empty: the file name the component gives the document).
bool EnviaCarregada(int idPedido, const std::string& arquivo) {
    TDmQuendor& q = *DmQuendor;
    nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
    nfe::NotaFiscal& n = comp.NotasFiscais()[0];
    // The document goes as it was issued and printed: a new issue time would change its
    // signature and the digest the consumer's QR code carries.
    const std::string lote = rtl::FormatDateTime("hhnn", rtl::Now());
    comp.WebServices().Enviar().Clear();
    if (!comp.Enviar(lote, false, false)) return false;
    const nfe::TProcNFe& prot = n.NFe().procNFe;
    if (ProtocoloDeOutraVenda(idPedido, n)) return false;
    q.GravaArquivoXML(n.NFe().infNFe.ID, n.XMLOriginal());
    q.GravaChaveNFEPedido(prot.chNFe, prot.nProt, comp.WebServices().Enviar().Recibo(), lote,
                          arquivo.empty() ? n.NomeArq : arquivo, std::to_string(prot.cStat), q.sFormas, idPedido,
                          prot.dhRecbto, prot.dhRecbto);
    return true;
}

rtl::TDateTime DataHora(const db::TDataSet& ds, const char* data, const char* hora) {
    const db::TField& d = ds.FieldByName(data);
    const db::TField& h = ds.FieldByName(hora);
    const rtl::TDateTime dia = d.IsNull() ? 0 : std::floor(d.AsDateTime());
    const rtl::TDateTime tempo = h.IsNull() ? 0 : h.AsDateTime() - std::floor(h.AsDateTime());
    return dia + tempo;
}

}  // namespace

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
        return EnviaCarregada(idPedido, {});
    } catch (const std::exception& e) {
        Erro(e.what());
        return false;
    }
}

bool EnviarNFCeArquivo(int idPedido, const std::string& chave, const std::string& arquivo) {
    TDmQuendor& q = *DmQuendor;
    nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
    if (!rtl::FileExists(arquivo)) return false;
    try {
        comp.NotasFiscais().Clear();
        if (!comp.NotasFiscais().LoadFromFile(arquivo) || comp.NotasFiscais().Count() == 0) {
            Erro("O arquivo " + arquivo + " não contém uma NFCe.");
            return false;
        }
        const std::string id = comp.NotasFiscais()[0].NFe().infNFe.ID;
        if (SomenteNumeros(id) != SomenteNumeros(chave)) {
            // Another document's file would store another sale's authorisation on this order.
            Erro("O arquivo escolhido é da NFCe " + id + ", não da NFCe " + chave + ".");
            return false;
        }
        if (q.TestaNotaJaEnviada(idPedido, chave)) return true;
        comp.NotasFiscais().Clear();
        comp.NotasFiscais().LoadFromFile(arquivo);
        return EnviaCarregada(idPedido, arquivo);
    } catch (const std::exception& e) {
        Erro(e.what());
        return false;
    }
}

bool RegerarXMLNFCe(int idPedido, const std::string& chave) {
    TDmQuendor& q = *DmQuendor;
    nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
    const std::string digitos = SomenteNumeros(chave);
    if (digitos.size() != 44) {
        Erro("Chave da NFCe inválida: " + chave);
        return false;
    }
    // The key holds the emission type (35th digit) and the numeric code (36th to 43rd).
    const int tipo = digitos[34] - '0';
    const int formaAntes = q.sFormas;
    if (tipo != 9) q.sFormas = tipo;
    const bool gerada = q.GerarNFe(idPedido, false, true, tipo == 9);
    q.sFormas = formaAntes;
    if (!gerada) return false;
    try {
        nfe::NotaFiscal& n = comp.NotasFiscais()[0];
        db::TDataSet& p = q.CdsPedidos;
        n.NFe().Ide.cNF = std::stoi(digitos.substr(35, 8));
        n.NFe().Ide.dEmi = DataHora(p, "DATA_ENTREGA", "HORA_ENTREGA");
        n.NFe().Ide.dSaiEnt = DataHora(p, "DATA_PEDIDO", "HORA_PEDIDO");
        if (tipo == 9) n.NFe().Ide.dhCont = n.NFe().Ide.dEmi;
        comp.NotasFiscais().Assinar();
        if (SomenteNumeros(n.NFe().infNFe.ID) != digitos) {
            Erro("O XML gerado tem a chave " + n.NFe().infNFe.ID + ", diferente da chave da NFCe " + chave +
                 ". Ele não foi guardado.");
            comp.NotasFiscais().Clear();
            return false;
        }
        n.GravarXML();
        comp.NotasFiscais().Validar();
        q.GravaArquivoXML(n.NFe().infNFe.ID, n.XMLOriginal());
        return true;
    } catch (const std::exception& e) {
        Erro(e.what());
        return false;
    }
}
