/*
 * Writes the items of Evento, in order, as evento groups inside one envEvento message. The caller
 * fills Versao, idLote and the items first; GerarXML stores the Id it computes back in each item.
 * A bad Id, document or key adds an alert without stopping the loop, so the message is built to
 * its end even when the result is false.
 */
#include "nfe/messages/pcnCCeNFe.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnEventoNFe.h"
#include "nfe/messages/pcnMensagem.h"
#include "nfe/model/pcnProcNFe.h"

namespace nfe::cce {

using namespace dfe;

void TDetEvento::SetxCondUso(const std::string& valor) {
    // the same default text as the general detail
    nfe::TDetEvento geral;
    // The general detail's setter settles the final text, so it is read back instead of storing
    // valor directly.
    geral.SetxCondUso(valor);
    FxCondUso = geral.xCondUso();
}

TCCeNFe::TCCeNFe() : FGerador(std::make_unique<TGerador>()) {}
TCCeNFe::~TCCeNFe() = default;

bool TCCeNFe::GerarXML() {
    TGerador& g = *FGerador;
    nfe::mensagem::AbrirRaiz(g, "envEvento", Versao);
    g.wCampo(tcInt, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
    for (int i = 0; i < FEvento.Count(); ++i) {
        TInfEvento& ev = FEvento[i].InfEvento;
        const std::string seq =
            ev.nSeqEvento < 10 ? "0" + std::to_string(ev.nSeqEvento) : std::to_string(ev.nSeqEvento);
        // Replaces whatever the caller put in id: 2 letters, the 6-digit event code, the 44 digits
        // of the key and a sequence padded to 2 digits (3 becomes 03) give 54 characters.
        ev.id = "ID110110" + ExtrairDigitos(ev.chNFe) + seq;
        g.wGrupo("evento xmlns=\"" + std::string(NAME_SPACE) + "\" versao=\"" + Versao + "\"");
        g.wGrupo("infEvento Id=\"" + ev.id + "\"");
        // A key with too few digits shows up here as a short Id.
        if (ev.id.size() < 54) g.wAlerta("HP07", "ID", "", "ID de carta de correção inválido");
        g.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, ev.cOrgao, "");
        g.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteToStr(ev.tpAmb), "Identificação do Ambiente");
        // Punctuation is dropped first because the digit count picks the element: 14 for CNPJ, 11
        // for CPF.
        const std::string d = ExtrairDigitos(ev.CNPJ);
        if (d.size() == 14) {
            g.wCampo(tcStr, "HP10", "CNPJ", 14, 14, 1, d, "CNPJ(MF)");
            if (!CNPJValido(d)) g.wAlerta("HP10", "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
        } else if (d.size() == 11) {
            g.wCampo(tcStr, "HP11", "CPF", 11, 11, 1, d, "CPF");
            if (!CPFValido(d)) g.wAlerta("HP11", "CPF", "CPF", ERR_MSG_INVALIDO);
        }
        g.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, ev.chNFe, "Chave do DFe");
        if (!ValidarChave(ExtrairDigitos(ev.chNFe))) g.wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
        // The offset depends on the state behind cOrgao and on the event's own date, so a wrong
        // cOrgao also alters the moment stated.
        g.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1,
                 FormatarDataHoraXML(ev.dhEvento) + ObterFusoHorarioUF(CodigoParaUF(ev.cOrgao), ev.dhEvento), "");
        g.wCampo(tcInt, "HP14", "tpEvento", 6, 6, 1, ZerosAEsquerda(ev.tpEvento, 6), "");
        g.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, ev.nSeqEvento, "");
        g.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, ev.versaoEvento, "");
        g.wGrupo("detEvento versao=\"" + Versao + "\"");
        g.wCampo(tcStr, "HP19", "descEvento", 5, 60, 1, ev.detEvento.descEvento, "");
        g.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, ev.detEvento.xCorrecao, "");
        g.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, ev.detEvento.xCondUso(), "");
        g.wGrupo("/detEvento");
        g.wGrupo("/infEvento");
        g.wGrupo("/evento");
    }
    g.wGrupo("/envEvento");
    return g.ListaDeAlertas().Count() == 0;
}

}  // namespace nfe::cce
