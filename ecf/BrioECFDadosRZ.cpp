/*
 * Collects the figures of a fiscal printer's Z reduction, fills in totals the printer did not
 * report and renders them as INI-like text; it also resets the coupon footer and normalises its
 * MD5. Data flows through one object: Clear marks everything as not informed, the caller fills
 * fields and lists, CalculaValoresVirtuais derives what is still missing, and MontaDadosReducaoZ
 * writes the result. The last step does not call the derivation itself, so totals left at -1 are
 * simply absent from the text. The tax rates live in one owning list, and the ICMS and ISSQN lists
 * only point into it.
 */
#include "ecf/BrioECFDadosRZ.h"

#include <cmath>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace ecf {

TBrioECFDadosRZ::TBrioECFDadosRZ() { Clear(); }

void TBrioECFDadosRZ::SetDataDoMovimento(rtl::TDateTime Value) { fsDataDoMovimento = rtl::DateOf(Value); }

void TBrioECFDadosRZ::Clear() {
    // The two referring lists are emptied before fsTodasAliquotas, which owns their entries, so
    // they never hold pointers to destroyed rates.
    fsICMS.Clear();
    fsISSQN.Clear();
    fsTodasAliquotas.Clear();
    fsTotalizadoresNaoFiscais.Clear();
    fsRelatorioGerencial.Clear();
    fsMeiosDePagamento.Clear();
    // Zero is the "not informed" mark for dates, as -1 is for numbers; the text builder skips
    // both.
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

// AliqZ must not be null, because its type is read to choose the list. Any type other than 'S'
// counts as ICMS.
void TBrioECFDadosRZ::AdicionaAliquota(std::unique_ptr<TBrioECFAliquota> AliqZ) {
    // The raw pointer is taken before the move empties AliqZ; it stays usable because the owning
    // list keeps the object alive.
    TBrioECFAliquota* p = AliqZ.get();
    fsTodasAliquotas.Add(std::move(AliqZ));
    if (p->Tipo() == 'S')
        fsISSQN.Add(p);
    else
        fsICMS.Add(p);
}

// Only missing values are computed, and they are stored in the same fields as reported ones. A
// second call therefore keeps the first results even if lists have grown since; Clear is needed to
// derive afresh. The order matters: net sales need both TotalISSQN and the gross amount worked out
// earlier.
void TBrioECFDadosRZ::CalculaValoresVirtuais() {
    // Zero counts as informed, so a reported 0.00 is never replaced by a sum.
    auto informado = [](double v) { return v > -1; };
    // With an empty list the total stays -1 rather than becoming 0, which keeps its line out of
    // the text.
    if (!informado(TotalOperacaoNaoFiscal) && fsTotalizadoresNaoFiscais.Count() > 0) {
        TotalOperacaoNaoFiscal = 0;
        for (const auto* c : fsTotalizadoresNaoFiscais) TotalOperacaoNaoFiscal += c->Total;
    }
    if (!informado(TotalICMS) && fsICMS.Count() > 0) {
        TotalICMS = 0;
        for (const auto* a : fsICMS) TotalICMS += a->Total;
    }
    if (!informado(TotalISSQN) && fsISSQN.Count() > 0) {
        TotalISSQN = 0;
        for (const auto* a : fsISSQN) TotalISSQN += a->Total;
    }
    if (!informado(ValorVendaBruta)) {
        double soma = 0;
        // Each amount is tested before being added, otherwise every missing one would take 1 off
        // the sum. Rate totals come from the full list below, not from TotalICMS and TotalISSQN,
        // so they are counted once.
        for (double v : {IsentoICMS, NaoTributadoICMS, SubstituicaoTributariaICMS, DescontoICMS, CancelamentoICMS,
                         IsentoISSQN, NaoTributadoISSQN, SubstituicaoTributariaISSQN, DescontoISSQN,
                         CancelamentoISSQN})
            if (informado(v)) soma += v;
        for (const auto* a : fsTodasAliquotas) soma += a->Total;
        // A sum of zero leaves the gross amount uninformed, and net sales then stay uninformed
        // too.
        if (soma > 0) ValorVendaBruta = soma;
    }
    // Takes cancellations, discounts and everything under ISSQN off the gross; exempt, untaxed and
    // substituted ICMS amounts remain in. Example: an ICMS rate totalling 100, an ISSQN rate
    // totalling 50, IsentoICMS 20 and DescontoICMS 5 give a gross of 175 and a net of 175 - 5 - 50
    // = 120.
    if (!informado(VendaLiquida) && informado(ValorVendaBruta)) {
        VendaLiquida = ValorVendaBruta;
        for (double v : {CancelamentoICMS, DescontoICMS, TotalISSQN, CancelamentoISSQN, DescontoISSQN,
                         SubstituicaoTributariaISSQN, NaoTributadoISSQN, IsentoISSQN})
            if (informado(v)) VendaLiquida -= v;
    }
}

namespace {

// The lines of the Z-reduction text; each value line is written only when informed.
class TTextoRZ {
public:
    // Every section but the first is preceded by a blank line.
    void Secao(const std::string& nome) { FTexto += (FTexto.empty() ? "" : "\r\n") + nome + "\r\n"; }
    void Linha(const std::string& chave, const std::string& valor) { FTexto += chave + " = " + valor + "\r\n"; }
    void Data(const std::string& chave, rtl::TDateTime v, const char* formato) {
        if (v > 0) Linha(chave, rtl::FormatDateTime(formato, v));
    }
    void Texto(const std::string& chave, const std::string& v) {
        if (!v.empty()) Linha(chave, v);
    }
    void Contador(const std::string& chave, int32_t v) {
        // Pads to six digits, so 123 becomes "000123"; zero is a valid count and is written.
        if (v >= 0) Linha(chave, rtl::IntToStrZero(v, 6));
    }
    void Valor(const std::string& chave, double v) {
        if (v > -1) Linha(chave, rtl::FormatFloat("0.00", v));
    }
    void QuebraLinha() { FTexto += "\r\n"; }
    const std::string& Resultado() const { return FTexto; }

private:
    std::string FTexto;
};

// The code of a table entry in two characters ("1" -> "1 ").
std::string Indice2(const std::string& indice) { return rtl::PadRight(indice, 2); }

}  // namespace

// Changes no field, so it can be called repeatedly. [ECF], [Totalizadores] and [OutrasICMS] are
// always written, even if no value follows the heading, while sections built from a list appear
// only when that list has entries. Throws EBrioECFErro on a rate that does not fit four digits, in
// which case no text is returned.
std::string TBrioECFDadosRZ::MontaDadosReducaoZ() {
    TTextoRZ t;
    t.Secao("[ECF]");
    t.Data("DataECF", DataDaImpressora, "dd/mm/yy");
    t.Data("DataMovimento", fsDataDoMovimento, "dd/mm/yy");
    t.Data("DataHoraEmissao", DataHoraEmissao, "dd/mm/yy hh:nn:ss");
    t.Texto("NumSerie", NumeroDeSerie);
    t.Texto("NumSerieMFD", NumeroDeSerieMFD);
    t.Texto("NumECF", NumeroDoECF);
    t.Texto("NumLoja", NumeroDaLoja);
    t.Texto("NumCOOInicial", NumeroCOOInicial);
    t.Contador("NumCOO", COO);
    t.Contador("NumCRZ", CRZ);
    t.Contador("NumCRO", CRO);
    t.Contador("NumGNF", GNF);
    t.Contador("NumCCF", CCF);
    t.Contador("NumCFD", CFD);
    t.Contador("NumCDC", CDC);
    t.Contador("NumGRG", GRG);
    t.Contador("NumNFC", GNFC);
    t.Contador("NumGNFC", GNFC);
    t.Contador("NumCFC", CFC);
    t.Contador("NumNCN", NCN);
    t.Contador("NumCCDC", CCDC);

    t.Secao("[Totalizadores]");
    t.Valor("VendaBruta", ValorVendaBruta);
    t.Valor("VendaLiquida", VendaLiquida);
    t.Valor("GrandeTotal", ValorGrandeTotal);
    t.Valor("TotalDescontos", DescontoICMS);
    t.Valor("TotalCancelamentos", CancelamentoICMS);
    t.Valor("TotalAcrescimos", AcrescimoICMS);
    t.Valor("TotalDescontosISSQN", DescontoISSQN);
    t.Valor("TotalCancelamentosISSQN", CancelamentoISSQN);
    t.Valor("TotalAcrescimosISSQN", AcrescimoISSQN);
    t.Valor("TotalNaoFiscal", TotalOperacaoNaoFiscal);
    t.Valor("TotalDescontosOPNF", DescontoOPNF);
    t.Valor("TotalCancelamentosOPNF", CancelamentoOPNF);
    t.Valor("TotalAcrescimosOPNF", AcrescimoOPNF);
    t.Valor("TotalTroco", TotalTroco);

    if (fsTodasAliquotas.Count() > 0) {
        t.Secao("[Aliquotas]");
        int pos = 0;
        for (const auto* a : fsTodasAliquotas) {
            // The rate in hundredths, a tie going to the even neighbour (7.005 -> 0700, 7.015 -> 0702).
            const double arredondada = rtl::RoundTo(a->Aliquota * 100, 0);
            // A rate no printer can hold (as a reply read with an exponent would give) stops here.
            if (!(std::fabs(arredondada) <= 9999))
                throw EBrioECFErro("Alíquota inválida nos dados da Redução Z: " + rtl::FloatToStr(a->Aliquota));
            // The cast is well defined only because of the check above, whose negated form also
            // rejects NaN: a plain "> 9999" would be false for it and let it through.
            const auto centesimos = static_cast<int64_t>(arredondada);
            // The key joins position, type and rate: a first entry of type 'T' at 18% totalling
            // 100 gives "01T1800 = 100.00". Positions run through ICMS and ISSQN rates together,
            // in the order they were added.
            t.Linha(rtl::IntToStrZero(++pos, 2) + std::string(1, a->Tipo()) + rtl::IntToStrZero(centesimos, 4),
                    rtl::FormatFloat("0.00", a->Total));
        }
    }

    t.Secao("[OutrasICMS]");
    t.Valor("TotalICMS", TotalICMS);
    t.Valor("TotalISSQN", TotalISSQN);
    t.Valor("TotalSubstituicaoTributaria", SubstituicaoTributariaICMS);
    t.Valor("TotalNaoTributado", NaoTributadoICMS);
    t.Valor("TotalIsencao", IsentoICMS);
    t.Valor("TotalSubstituicaoTributariaISSQN", SubstituicaoTributariaISSQN);
    t.Valor("TotalNaoTributadoISSQN", NaoTributadoISSQN);
    t.Valor("TotalIsencaoISSQN", IsentoISSQN);

    if (fsTotalizadoresNaoFiscais.Count() > 0) {
        t.Secao("[NaoFiscais]");
        for (const auto* c : fsTotalizadoresNaoFiscais)
            t.Linha(Indice2(c->Indice) + "_" + c->Descricao, rtl::FormatFloat("0.00", c->Total));
        // A second pass puts the counters after all the totals; a count of 12 is written as
        // "0012".
        for (const auto* c : fsTotalizadoresNaoFiscais)
            t.Linha("CON_" + c->Descricao, rtl::FormatFloat("0000", c->Contador));
    }
    // Written whether or not a list section follows. A following heading adds its own blank line,
    // so two separate it from the text above.
    t.QuebraLinha();

    if (fsRelatorioGerencial.Count() > 0) {
        t.Secao("[RelatoriosGerenciais]");
        for (const auto* r : fsRelatorioGerencial)
            t.Linha(Indice2(r->Indice) + "_" + r->Descricao, rtl::FormatFloat("0000", r->Contador));
    }
    if (fsMeiosDePagamento.Count() > 0) {
        t.Secao("[MeiosDePagamento]");
        for (const auto* f : fsMeiosDePagamento)
            t.Linha(Indice2(f->Indice) + "_" + f->Descricao, rtl::FormatFloat("0.00", f->Total));
    }
    return t.Resultado();
}

// The search runs on an upper-case copy but the cut is made on Value, so the rest keeps its case:
// "md5:aB12" is stored as "aB12".
void TBrioECFRodape::SetMD5(const std::string& Value) {
    if (Value == fsMD5) return;
    const std::string maiusculo = rtl::UpperCase(Value);
    size_t corte = 0;
    // Longer prefixes are tried before shorter ones; testing "MD5" ahead of "MD5:" would leave the
    // colon in the stored value.
    if (maiusculo.rfind("MD-5:", 0) == 0)
        corte = 5;
    else if (maiusculo.rfind("MD5:", 0) == 0)
        corte = 4;
    else if (maiusculo.rfind("MD5", 0) == 0)
        corte = 3;
    fsMD5 = Value.substr(corte);
}

// Fields are reset one by one because assigning fresh objects would also lose settings that must
// outlast a coupon, such as NotaLegalDF.Imprimir and ProgramaDeCredito.
void TBrioECFRodape::Clear() {
    Dav.clear();
    DavOs.clear();
    PreVenda.clear();
    NF.clear();
    Restaurante.Imprimir = false;
    Restaurante.ECF = 0;
    Restaurante.CER = 0;
    Restaurante.COO = 0;
    NotaLegalDF.ValorICMS = 0;
    NotaLegalDF.ValorISS = 0;
    Imposto.ValorAproximado = 0;
    Imposto.ValorAproximadoFederal = 0;
    Imposto.ValorAproximadoEstadual = 0;
    Imposto.ValorAproximadoMunicipal = 0;
    Imposto.Fonte.clear();
    Imposto.Chave.clear();
    Imposto.ModoCompacto = false;
}

}  // namespace ecf
