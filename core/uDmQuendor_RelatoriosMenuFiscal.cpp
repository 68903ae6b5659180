// The management reports of the Menu Fiscal that come from the commerce data:
// the configuration parameters of the state, the control of the nozzles'
// totalizers ("encerrantes") and the dispensings not yet on a coupon.
#include <string>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// Tr3 goes through TruncaDecimais and back to double, so the arithmetic and comparisons below work
// on values already cut by the same rule. N3 and Enc turn numbers into text for printing, and
// their results are not calculated with again.
double Tr3(double v) { return TruncaDecimais(3, v).ToDouble(); }
std::string N3(double v) { return rtl::FormatFloat("0.000", v); }
std::string Enc(double v) { return ZerosEsquerda(N3(v), 11); }
std::string Bico(const std::string& n) { return ZerosEsquerda(rtl::Trim(n), 2); }

}  // namespace

void TDmQuendor::Imprime_ParametrosPAFECF() {
    // Must run before the UF is read, because the field comes from CdsEmpresa.
    Dados_Empresa(IdEmpresa);
    const std::string uf = rtl::UpperCase(rtl::Trim(CdsEmpresa.FieldByName("UF").AsString()));
    std::string perfil = "ND";
    // The UF is already trimmed and in upper case, so " go " still gives W. A state outside these
    // four, or an empty UF, prints ND.
    if (uf == "GO" || uf == "RJ") perfil = "W";
    else if (uf == "MS") perfil = "V";
    else if (uf == "ES") perfil = "Y";
    PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceParametro);
    PAFECF->ImprimeRelatorioGerencial("UF: " + uf);
    PAFECF->ImprimeRelatorioGerencial("PERFIL DE REQUISITO CONFIGURADO: " + perfil);
    PAFECF->FechaRelatorioGerencial(0);
}

// Returns true both when the report is printed and when nothing is pending; false means a
// std::exception was caught here and not passed on.
bool TDmQuendor::AbastecimentosPendentes() {
    try {
        TConsulta c({"select t.tanque_numero,bo.bomba_numero,", "bi.bico_concentrador,p.descricao,a.data,",
                     "a.hora,a.encerrante,a.litros,a.status_abastec", "from abastecimentos a, tanques_abastec t,",
                     "bombas_abastec bo, bicos_abastec bi, produtos p", "where a.num_bico = bi.bico_concentrador",
                     "and bi.id_tanque = t.id", "and bi.id_bomba = bo.id", "and t.id_produto = p.id",
                     "and a.status_abastec = 1"});
        c.q.Open();
        // Tested before the report is opened, so an empty result shows a message and prints no
        // bare heading.
        if (c.q.Eof()) {
            ui::MessageDlg("Não há abastecimentos pendentes!!", ui::TMsgDlgType::mtWarning, ui::mbOK);
            return true;
        }
        PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceAbastec);
        PAFECF->ImprimeRelatorioGerencial("ABASTECIMENTOS PENDENTES");
        for (; !c.q.Eof(); c.q.Next()) {
            const double encerrante = Tr3(c.F("ENCERRANTE").AsFloat());
            const double litros = Tr3(c.F("LITROS").AsFloat());
            // Only the final reading is stored, so the initial one is derived: a reading of
            // 1500.250 with 20.125 litres prints EI 1480.125, EF 1500.250 and V 20.125.
            PAFECF->ImprimeRelatorioGerencial("#AP:B" + Bico(c.F("BICO_CONCENTRADOR").AsString()) + " EI" +
                                              Enc(encerrante - litros) + " EF" + Enc(encerrante) + " V" +
                                              N3(litros) + " ");
        }
        PAFECF->FechaRelatorioGerencial(0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDmQuendor::EmiteControleEncerranteReducaoZ() {
    // With no aggregate in the select, the group by only removes duplicate rows, giving one pass
    // per distinct combination of tank, pump, nozzle, product and active flag.
    TConsulta c({"select t.tanque_numero,bo.bomba_numero,", "bi.bico_concentrador,p.descricao,bi.ativo",
                 "from tanques_abastec t, bombas_abastec bo,", "bicos_abastec bi, produtos p",
                 "where bi.id_tanque = t.id", "and bi.id_bomba = bo.id", "and t.id_produto = p.id",
                 "group by t.tanque_numero,bo.bomba_numero,", "bi.bico_concentrador,p.descricao,bi.ativo"});
    c.q.Open();
    if (c.q.Eof()) return;
    // Comes after the empty test, so a database without nozzles returns quietly even when DmPosto
    // was not created.
    if (!DmPosto) throw rtl::Exception("Módulo do posto não criado");
    TDmPosto& posto = *DmPosto;
    // Two dates drive the report: dataUltZ selects the initial reading and the volumes sold,
    // dataMov the final reading and the discontinuity.
    const rtl::TDateTime dataUltZ = RetornaDataUltimaRedZ();
    const rtl::TDateTime dataMov = paf::DmBrio->BrioECF1->DataMovimento();
    PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceEncerrante);
    PAFECF->ImprimeRelatorioGerencial("CONTROLE DE ENCERRANTES");
    bool perguntaConcentrador = true;
    for (; !c.q.Eof(); c.q.Next()) {
        const std::string bico = rtl::Trim(c.F("BICO_CONCENTRADOR").AsString());
        // Positions CdsBicos on this nozzle; the ID read next depends on it.
        posto.Dados_Bicos(bico);
        const int idBico = posto.CdsBicos.FieldByName("ID").AsInteger();
        // A controller that does not answer for one nozzle is not asked for the next ones.
        double ctrl = 0;
        // Once the flag is cleared, ctrl stays 0 for the remaining nozzles, which also keeps the
        // controller reading from replacing their final reading below.
        if (perguntaConcentrador) {
            ctrl = Tr3(posto.RetornaEncBicoConcentrador(bico));
            if (ctrl == 0) perguntaConcentrador = false;
        }
        const bool movDia = posto.VerificaMovtoBicoAbast(bico, dataMov);
        const bool movZ = posto.VerificaMovimentoBico(bico, dataUltZ) || posto.VerificaMovimentoBicoNF(bico, dataUltZ);
        double ei = Tr3(posto.RetornaEncerranteUltZ(bico, dataUltZ));
        double vespeb = 0, encOut = 0, encIn = 0;
        posto.RetornaDadosVespeb(vespeb, encOut, dataUltZ, idBico, encIn);
        vespeb = Tr3(vespeb);
        encOut = Tr3(encOut);
        encIn = Tr3(encIn);
        // Shifts the initial reading only when it lies on the far side of encIn. With vespeb 100,
        // encIn 1000 and ei 900, ei becomes 1000. With vespeb -50 and ei 1050 it also becomes
        // 1000, but only if ctrl is below 1050.
        if ((vespeb > 0 && ei < encIn) || (vespeb < 0 && ei > encIn && ei > ctrl)) ei += vespeb;
        ei = Tr3(ei);
        // Without movement on the day the final reading equals the initial one, so this has to
        // follow the adjustment of ei.
        double ef = movDia ? Tr3(posto.RetornaEncerranteFim(bico, dataMov)) : ei;
        // For an active nozzle a positive controller reading wins over a different positive final
        // reading: ef 1500.000 with ctrl 1500.250 prints 1500.250.
        if (ctrl != ef && ctrl > 0 && ef > 0 && c.F("ATIVO").AsString() == "S") ef = ctrl;
        const std::string cab = "#CE:B" + Bico(bico) + "  EI";
        double dIn = 0, dOut = 0;
        rtl::TDateTime quebra = 0;
        // A discontinuity splits the nozzle into two lines. With ei 1000, dOut 1200, dIn 0 and ef
        // 300, the first runs from 1000 to 1200 and the second from 0 to 300.
        if (posto.RetornaDadosDescontinuidade(dIn, dOut, dataMov, idBico, quebra)) {
            // In this format nn stands for minutes; only the time of day is passed on to the
            // volume queries.
            const std::string hora = rtl::FormatDateTime("hh:nn:ss", quebra);
            const double v1 = movZ ? posto.RetornaQuantVendidaPeriodo(bico, 0, hora, dataUltZ) : 0;
            const double v2 = movZ ? posto.RetornaQuantVendidaPeriodo(bico, 1, hora, dataUltZ) : 0;
            PAFECF->ImprimeRelatorioGerencial(cab + Enc(ei) + " EF" + Enc(dOut) + " V" + N3(v1));
            PAFECF->ImprimeRelatorioGerencial(cab + Enc(dIn) + " EF" + Enc(ef) + " V" + N3(v2));
        } else {
            // The volume comes from the sales lookup, not from EF minus EI, and is 0 when neither
            // movement check found anything for dataUltZ.
            const double v = movZ ? posto.RetornaQuantVendida(bico, dataUltZ) : 0;
            PAFECF->ImprimeRelatorioGerencial(cab + Enc(ei) + " EF" + Enc(ef) + " V" + N3(v));
        }
    }
    PAFECF->FechaRelatorioGerencial(0);
}
