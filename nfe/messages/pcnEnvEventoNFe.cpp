/*
 * Writes a batch of events as envEvento XML, names its file and reads a saved event back. GerarXML
 * opens the batch and sends each item to GerarEvento, which forms the id, writes the common fields
 * and then the detail fields chosen by tpEvento. Both directions share FEvento: the readers append
 * to it, so an event that was read is part of the next batch written. Invalid values become alerts
 * in the generator, while an event lacking its authority, code or description ends the writing
 * with EventoException.
 */
#include "nfe/messages/pcnEnvEventoNFe.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"
#include "nfe/messages/pcnRetEnvEventoNFe.h"
#include "nfe/model/pcnProcNFe.h"
#include "platform/rtl/Classes.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

namespace {

// Date and time with the offset of the state of the authority `cOrgao`.
std::string DataHoraComFuso(rtl::TDateTime dataHora, int cOrgao) {
    return FormatarDataHoraXML(dataHora) + ObterFusoHorarioUF(CodigoParaUF(cOrgao), dataHora);
}

// The author (or an EPEC recipient): CPF with 11 digits, CNPJ with 14, nothing otherwise.
void GerarDocumento(TGerador& g, const std::string& idCNPJ, const std::string& idCPF, const std::string& documento) {
    // Punctuation is dropped before the length decides: "12.345.678/0001-95" leaves 14 digits and
    // takes the CNPJ branch.
    const std::string d = ExtrairDigitos(documento);
    if (d.size() == 11) {
        g.wCampo(tcStr, idCPF, "CPF", 11, 11, 1, d, "CPF");
        if (!CPFValido(d)) g.wAlerta(idCPF, "CPF", "CPF", ERR_MSG_INVALIDO);
    } else if (d.size() == 14) {
        g.wCampo(tcStr, idCNPJ, "CNPJ", 14, 14, 1, d, "CNPJ(MF)");
        if (!CNPJValido(d)) g.wAlerta(idCNPJ, "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
    }
}

}  // namespace

TEventoNFe::TEventoNFe() : FGerador(std::make_unique<TGerador>()) {}
TEventoNFe::~TEventoNFe() = default;

bool TEventoNFe::GerarXML() {
    TGerador& g = *FGerador;
    AbrirRaiz(g, "envEvento", Versao);
    g.wCampo(tcInt, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
    for (int i = 0; i < FEvento.Count(); ++i) GerarEvento(FEvento[i].InfEvento);
    g.wGrupo("/envEvento");
    return g.ListaDeAlertas().Count() == 0;
}

// Changes the event it is given, as the new id is stored in ev. An EventoException raised after
// the groups are opened leaves unfinished XML in the generator.
void TEventoNFe::GerarEvento(TInfEvento& ev) {
    TGerador& g = *FGerador;
    // The sequence takes at least two digits in the id, so 1 becomes "01"; the nSeqEvento field
    // further down is written without the zero.
    const std::string seq = ev.nSeqEvento < 10 ? "0" + std::to_string(ev.nSeqEvento) : std::to_string(ev.nSeqEvento);
    ev.id = "ID" + ev.TipoEvento() + ExtrairDigitos(ev.chNFe) + seq;
    g.wGrupo("evento xmlns=\"" + std::string(NAME_SPACE) + "\" versao=\"" + Versao + "\"");
    g.wGrupo("infEvento Id=\"" + ev.id + "\"");
    // The full length is 54: "ID" (2), event code (6), key (44) and sequence (2). A key with a
    // digit missing gives 53 and is reported here.
    if (ev.id.size() < 54) g.wAlerta("HP07", "ID", "", "ID de Evento inválido");
    // Resolved once and used for both the cOrgao field and the time offset of dhEvento, so the two
    // agree.
    const int orgao = ev.cOrgao();
    g.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, orgao, "");
    g.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteToStr(ev.tpAmb), "Identificação do Ambiente");
    GerarDocumento(g, "HP10", "HP11", ev.CNPJ);
    g.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, ev.chNFe, "Chave do DFe");
    if (!ValidarChave(ExtrairDigitos(ev.chNFe))) g.wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
    g.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1, DataHoraComFuso(ev.dhEvento, orgao), "");
    g.wCampo(tcInt, "HP14", "tpEvento", 6, 6, 1, ev.TipoEvento(), "");
    g.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, ev.nSeqEvento, "");
    g.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, ev.versaoEvento(), "");
    g.wGrupo("detEvento versao=\"" + Versao + "\"");
    g.wCampo(tcStr, "HP19", "descEvento", 5, 60, 1, ev.DescEvento(), "");
    const TDetEvento& d = ev.detEvento;
    // Adds the fields that belong to one kind of event. The order of the calls is the order of the
    // elements in the XML, so new fields have to go in at their exact place.
    switch (ev.tpEvento) {
        case teCCe:
            g.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao, "");
            g.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso(), "");
            break;
        case teCancelamento:
            g.wCampo(tcStr, "HP20", "nProt", 15, 15, 1, d.nProt, "");
            g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust, "");
            break;
        case teManifDestOperNaoRealizada:
            g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust, "");
            break;
        case tePedProrrog1:
        case tePedProrrog2:
            g.wCampo(tcStr, "P19", "nProt", 15, 15, 1, d.nProt, "");
            // Each requested item becomes a group of its own, with the item number as an attribute
            // and the quantity inside.
            for (int i = 0; i < d.itemPedido.Count(); ++i) {
                g.wGrupo("itemPedido numItem=\"" + std::to_string(d.itemPedido[i].numItem) + "\"");
                g.wCampo(tcDe2, "P22", "qtdeItem", 1, 15, 1, d.itemPedido[i].qtdeItem, "***");
                g.wGrupo("/itemPedido");
            }
            break;
        case teCanPedProrrog1:
        case teCanPedProrrog2:
            g.wCampo(tcStr, "P19", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado, "");
            g.wCampo(tcStr, "P20", "nProt", 15, 15, 1, d.nProt, "");
            break;
        // The braces give the constants and the lambda below their own scope; without them the
        // jump to default would cross their initialisation and not compile.
        case teEPECNFe: {
            g.wCampo(tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor, "");
            g.wCampo(tcStr, "P21", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor), "");
            g.wCampo(tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic, "");
            // The emission time takes the offset of the author's authority, which may differ from
            // the cOrgao used for dhEvento.
            g.wCampo(tcStr, "P23", "dhEmi", 1, 50, 1, DataHoraComFuso(d.dhEmi, d.cOrgaoAutor), "");
            g.wCampo(tcStr, "P24", "tpNF", 1, 1, 1, TipoNFeToStr(d.tpNF), "");
            g.wCampo(tcStr, "P25", "IE", 2, 14, 1, d.IE, "");
            // The UF "EX" alone is enough to choose idEstrangeiro, even when a CNPJCPF is filled.
            const bool estrangeiro = !d.dest.idEstrangeiro.empty() || d.dest.UF == "EX";
            auto documento = [&] {
                if (estrangeiro)
                    g.wCampo(tcStr, "P30", "idEstrangeiro", 5, 20, 1, d.dest.idEstrangeiro, "");
                else
                    GerarDocumento(g, "P28", "P29", d.dest.CNPJCPF);
            };
            const std::string digitos = ExtrairDigitos(ev.chNFe);
            // The model sits at offset 20 of the key, after state (2), year and month (4) and CNPJ
            // (14). The length test comes first because substr throws when the offset lies beyond
            // the end. For model 55 the totals go inside dest, vST included; for other models they
            // follow it.
            if (digitos.size() >= 22 && digitos.substr(20, 2) == "55") {
                g.wGrupo("dest");
                g.wCampo(tcStr, "P27", "UF", 2, 2, 1, d.dest.UF, "");
                documento();
                if (!d.dest.IE.empty()) g.wCampo(tcStr, "P31", "IE", 2, 14, 1, d.dest.IE, "");
                g.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
                g.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
                g.wCampo(tcDe2, "P34", "vST", 1, 15, 1, d.vST, "Valor TOTAL Icms substituição Tributária");
                g.wGrupo("/dest");
            } else {
                // Outside model 55 the recipient is optional: the group is written when there is a
                // UF together with some document.
                if (!d.dest.UF.empty() && (!d.dest.CNPJCPF.empty() || !d.dest.idEstrangeiro.empty())) {
                    g.wGrupo("dest");
                    g.wCampo(tcStr, "P27", "UF", 2, 2, 1, d.dest.UF, "");
                    documento();
                    g.wGrupo("/dest");
                }
                g.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
                g.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
            }
            break;
        }
        // Kinds without fields of their own, such as teManifDestConfirmacao, end with descEvento.
        default:
            break;
    }
    g.wGrupo("/detEvento");
    g.wGrupo("/infEvento");
    g.wGrupo("/evento");
}

std::string TEventoNFe::ObterNomeArquivo(TpcnTpEvento tpEvento) const {
    // The key of the first event stands for the whole batch in the EPEC and extension names; the
    // other names use idLote. The kind comes from the argument and is not compared with the events
    // in the list.
    const std::string chave = FEvento.Count() > 0 ? FEvento[0].InfEvento.chNFe : std::string{};
    switch (tpEvento) {
        case teCCe: return std::to_string(idLote) + "-cce.xml";
        case teCancelamento: return std::to_string(idLote) + "-can-eve.xml";
        case teManifDestConfirmacao:
        case teManifDestCiencia:
        case teManifDestDesconhecimento:
        case teManifDestOperNaoRealizada: return std::to_string(idLote) + "-man-des.xml";
        case teEPECNFe: return chave + "-ped-epec.xml";
        case tePedProrrog1:
        case tePedProrrog2: return chave + "-ped-prorr.xml";
        case teCanPedProrrog1:
        case teCanPedProrrog2: return chave + "-can-prorr.xml";
        default: throw EventoException("Obter nome do arquivo de Evento não Implementado!");
    }
}

bool TEventoNFe::LerXML(const std::string& CaminhoArquivo) {
    rtl::TStringList arquivo;
    arquivo.LoadFromFile(CaminhoArquivo);
    return LerXMLFromString(arquivo.Text());
}

// Parses with TRetEventoNFe and copies the result into a new item. The item is added whatever
// LerXml returned, so each call that gets this far lengthens the list by one.
bool TEventoNFe::LerXMLFromString(const std::string& AXML) {
    TRetEventoNFe r;
    r.Leitor().Arquivo = AXML;
    const bool ok = r.LerXml();
    TInfEventoCollectionItem& item = FEvento.Add();
    TInfEvento& ev = item.InfEvento;
    const TInfEvento& lido = r.InfEvento;
    // This id lasts until the next GerarXML, which forms it anew.
    ev.id = lido.id;
    // The getter resolves the code before it is stored: with none read and a key starting with 35,
    // the item gets 35. EventoException passes to the caller when neither gives a code.
    ev.SetcOrgao(lido.cOrgao());
    ev.tpAmb = lido.tpAmb;
    ev.CNPJ = lido.CNPJ;
    ev.chNFe = lido.chNFe;
    ev.dhEvento = lido.dhEvento;
    ev.tpEvento = lido.tpEvento;
    ev.nSeqEvento = lido.nSeqEvento;
    // The whole detail is assigned first, since it would overwrite the two adjustments that
    // follow: an empty xCondUso becomes the standard text, and the item list is emptied.
    ev.detEvento = lido.detEvento;
    ev.detEvento.SetxCondUso(lido.detEvento.xCondUso());
    ev.detEvento.itemPedido.Clear();
    // The first answer is the one taken; without any, RetInfEvento keeps its defaults, such as
    // cStat 0.
    if (r.retEvento.Count() > 0) {
        const TRetInfEvento& a = r.retEvento[0].RetInfEvento;
        TRetInfEvento& d = item.RetInfEvento;
        d.Id = a.Id;
        d.tpAmb = a.tpAmb;
        d.verAplic = a.verAplic;
        d.cOrgao = a.cOrgao;
        d.cStat = a.cStat;
        d.xMotivo = a.xMotivo;
        d.chNFe = a.chNFe;
        d.tpEvento = a.tpEvento;
        d.xEvento = a.xEvento;
        d.nSeqEvento = a.nSeqEvento;
        d.CNPJDest = a.CNPJDest;
        d.emailDest = a.emailDest;
        d.dhRegEvento = a.dhRegEvento;
        d.nProt = a.nProt;
        d.XML = a.XML;
    }
    return ok;
}

}  // namespace nfe
