#include "ecf/BrioECFDadosRZ.h"

#include "platform/rtl/Math.h"

namespace ecf {

TBrioECFDadosRZ::TBrioECFDadosRZ() { Clear(); }

void TBrioECFDadosRZ::SetDataDoMovimento(rtl::TDateTime Value) { fsDataDoMovimento = rtl::DateOf(Value); }

void TBrioECFDadosRZ::Clear() {
    fsICMS.Clear();
    fsISSQN.Clear();
    fsTodasAliquotas.Clear();
    fsTotalizadoresNaoFiscais.Clear();
    fsRelatorioGerencial.Clear();
    fsMeiosDePagamento.Clear();
    DataDaImpressora = DataHoraEmissao = fsDataDoMovimento = 0;
    NumeroDeSerie.clear();
    NumeroDeSerieMFD.clear();
    NumeroDoECF.clear();
    NumeroDaLoja.clear();
    NumeroCOOInicial.clear();
    COO = GNF = CRO = CRZ = CCF = CFD = CDC = NCN = GRG = GNFC = CCDC = CFC = -1;
    ValorGrandeTotal = ValorVendaBruta = VendaLiquida = -1;
    CancelamentoICMS = DescontoICMS = AcrescimoICMS = -1;
    CancelamentoISSQN = DescontoISSQN = AcrescimoISSQN = -1;
    CancelamentoOPNF = DescontoOPNF = AcrescimoOPNF = -1;
    TotalICMS = TotalISSQN = -1;
    SubstituicaoTributariaICMS = IsentoICMS = NaoTributadoICMS = -1;
    SubstituicaoTributariaISSQN = IsentoISSQN = NaoTributadoISSQN = -1;
    TotalOperacaoNaoFiscal = -1;
    TotalTroco = -1;
}

void TBrioECFDadosRZ::AdicionaAliquota(std::unique_ptr<TBrioECFAliquota> AliqZ) {
    TBrioECFAliquota* p = AliqZ.get();
    fsTodasAliquotas.Add(std::move(AliqZ));
    if (p->Tipo() == 'S')
        fsISSQN.Add(p);
    else
        fsICMS.Add(p);
}

void TBrioECFDadosRZ::CalculaValoresVirtuais() {
    // Left for the component's unit (with the text rendering).
}

std::string TBrioECFDadosRZ::MontaDadosReducaoZ() { return {}; }

void TBrioECFRodape::SetMD5(const std::string& Value) { fsMD5 = Value; }

void TBrioECFRodape::Clear() {}

}  // namespace ecf
