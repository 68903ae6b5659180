/*
 * Stands in for a printer by logging operations and answering from fields the test sets.
 * Operations go through Registra, which stores the call, runs the test's hook, raises a simulated
 * failure if asked, and says whether the base class should run too. Value getters go through Le,
 * which only counts and may fail. Operations that open, close or move a document then set vEstado,
 * which the next Estado call reports, so a test can follow a whole sale. No operation checks
 * vEstado first, so calls are accepted in any order.
 */
#include "tests/ecf/RecordingECF.h"

#include "ecf/BrioECF.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::teste {

namespace {

std::string N(double v) { return rtl::FloatToStr(v); }
std::string I(int64_t v) { return rtl::IntToStr(v); }
std::string B(bool v) { return v ? "-1" : "0"; }
std::string D(rtl::TDateTime v) { return rtl::DateToStr(v); }
// The document set is recorded as its bit mask in decimal, so a test compares Args with the
// number, not with document names.
std::string Docs(TBrioECFTipoDocumentoSet d) { return I(d.Bits()); }

}  // namespace

TRecordingECF::TRecordingECF(TBrioECFComponenteBase* AOwner, std::string Modelo) : TBrioECFClass(AOwner) {
    fpModeloStr = std::move(Modelo);
    fpRFDID = "GR";
}

// Gives the operation names in call order, repeats included, so a test can compare a whole
// sequence at once. Getters are absent because they are counted in Leituras.
std::vector<std::string> TRecordingECF::Nomes() const {
    std::vector<std::string> r;
    for (const auto& c : Chamadas) r.push_back(c.Nome);
    return r;
}

// Adds the comparison result as 0 or 1. A call that was told to fail counts as well, since it is
// stored before the exception is raised.
int TRecordingECF::Conta(const std::string& Nome) const {
    int n = 0;
    for (const auto& c : Chamadas) n += c.Nome == Nome;
    return n;
}

// Searches from the newest call back. The result refers to an element of Chamadas, so it holds
// only until another operation is recorded or Limpar runs; copy it if it is needed longer.
const TChamada& TRecordingECF::Ultima(const std::string& Nome) const {
    for (auto it = Chamadas.rbegin(); it != Chamadas.rend(); ++it)
        if (it->Nome == Nome) return *it;
    throw rtl::Exception("O gravador não recebeu " + Nome);
}

// The order matters. The call is stored first, so a failed operation still shows in Chamadas; the
// hook runs next and may add the name to Falhar in time for this same call; the failure comes
// last. Since it is raised here, whatever the caller does after Registra, such as changing
// vEstado, is skipped.
bool TRecordingECF::Registra(const std::string& Nome, std::vector<std::string> Args) {
    Chamadas.push_back({Nome, std::move(Args), ComandoLOG()});
    // The hook gets a reference into Chamadas, so it must finish using it before it triggers
    // another recorded operation, which may move the elements.
    if (AoChamar) AoChamar(Chamadas.back());
    if (Falhar.count(Nome)) throw EBrioECFErro("Falha simulada: " + Nome);
    return UsarBase.count(Nome) > 0;
}

// The read is counted before the failure is raised, so a getter that fails is still seen in
// Leituras. AoChamar is not run for getters.
void TRecordingECF::Le(const std::string& Nome) {
    ++Leituras[Nome];
    if (Falhar.count(Nome)) throw EBrioECFErro("Falha simulada: " + Nome);
}

// Replaces the caller's list instead of appending to it. With the default vLinhasLeitura the
// result is two lines, LEITURA and FIM.
void TRecordingECF::PreencheLinhas(rtl::TStringList& Linhas) {
    Linhas.Clear();
    for (const auto& l : vLinhasLeitura) Linhas.Add(l);
}

// ---- Activation and getters --------------------------------------------------

void TRecordingECF::Ativar() {
    // A repeated activation returns here and leaves no entry, so Conta gives 1 after two calls in
    // a row.
    if (fpAtivo) return;
    Registra("Ativar");
    // Reached only if Registra did not raise, so a simulated activation failure leaves the driver
    // inactive.
    fpAtivo = true;
    fpEstado = estDesconhecido;
}

// Unlike Ativar, this has no early return: it is recorded even when the driver is already
// inactive. A simulated failure leaves fpAtivo as it was.
void TRecordingECF::Desativar() {
    Registra("Desativar");
    fpAtivo = false;
    fpEstado = estNaoInicializada;
}

// The result is also stored in fpEstado. While the driver is inactive the answer is
// estNaoInicializada whatever vEstado holds, so a test that sets vEstado must activate first to
// see it.
TBrioECFEstado TRecordingECF::Estado() {
    Le("Estado");
    // Runs on each read while SemPapel is on, before the state is worked out, so an exception from
    // the paper handling leaves fpEstado unchanged.
    if (SemPapel) TrataFimDePapel();
    fpEstado = fpAtivo ? vEstado : estNaoInicializada;
    return fpEstado;
}

// Takes the same paper-out path as Estado, so a test can reach that handling from a getter that
// returns a number.
double TRecordingECF::GrandeTotal() {
    Le("GrandeTotal");
    if (SemPapel) TrataFimDePapel();
    return vGrandeTotal;
}

// In these getters the comma operator runs Le first and then yields the field. A name in Falhar
// therefore raises before a value is returned, and a successful read adds one to Leituras.
double TRecordingECF::Subtotal() { return Le("Subtotal"), vSubtotal; }
double TRecordingECF::TotalPago() { return Le("TotalPago"), vTotalPago; }
double TRecordingECF::VendaBruta() { return Le("VendaBruta"), vVendaBruta; }
double TRecordingECF::TotalTroco() { return Le("TotalTroco"), vTotalTroco; }
std::string TRecordingECF::NumSerie() { return Le("NumSerie"), vNumSerie; }
std::string TRecordingECF::NumCupom() { return Le("NumCupom"), vNumCupom; }
std::string TRecordingECF::NumCRZ() { return Le("NumCRZ"), vNumCRZ; }
std::string TRecordingECF::NumCRO() { return Le("NumCRO"), vNumCRO; }
std::string TRecordingECF::CNPJ() { return Le("CNPJ"), vCNPJ; }
std::string TRecordingECF::IE() { return Le("IE"), vIE; }
std::string TRecordingECF::IM() { return Le("IM"), vIM; }
std::string TRecordingECF::Cliche() { return Le("Cliche"), vCliche; }
bool TRecordingECF::GavetaAberta() { return Le("GavetaAberta"), vGavetaAberta; }
bool TRecordingECF::PoucoPapel() { return Le("PoucoPapel"), vPoucoPapel; }
std::string TRecordingECF::DadosUltimaReducaoZ() { return Le("DadosUltimaReducaoZ"), vDadosUltimaReducaoZ; }

// ---- Tables ----------------------------------------------------------------------

void TRecordingECF::CarregaAliquotas() {
    Registra("CarregaAliquotas");
    // The base version runs before the list is filled, and the rows are then added to fpAliquotas.
    TBrioECFClass::CarregaAliquotas();
    for (const auto& a : TabelaAliquotas) {
        TBrioECFAliquota* r = fpAliquotas->New();
        r->Indice = a.Indice;
        r->Aliquota = a.Aliquota;
        // Total is not copied here; it arrives through LerTotaisAliquota, so a test can tell
        // loading the table from reading its totals.
        r->SetTipo(a.Tipo);
    }
}

// Matches rows by Indice, not by position. A table row with no partner in the list is ignored, a
// list entry with no table row keeps its Total, and if two table rows share an index the later one
// wins.
void TRecordingECF::LerTotaisAliquota() {
    Registra("LerTotaisAliquota");
    TBrioECFAliquotas& lista = Aliquotas();
    for (const auto& a : TabelaAliquotas)
        for (TBrioECFAliquota* r : lista)
            if (r->Indice == a.Indice) r->Total = a.Total;
}

// Only records the request. TabelaAliquotas stays as it is, so a test that expects the new rate
// after a reload must add the row itself, for instance in AoChamar.
void TRecordingECF::ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) {
    Registra("ProgramaAliquota", {N(Aliquota), std::string(1, Tipo), Posicao});
}

// Same steps as CarregaAliquotas: record, run the base, then copy one entry per row of
// TabelaFormas, leaving out the total.
void TRecordingECF::CarregaFormasPagamento() {
    Registra("CarregaFormasPagamento");
    TBrioECFClass::CarregaFormasPagamento();
    for (const auto& f : TabelaFormas) {
        TBrioECFFormaPagamento* r = fpFormasPagamentos->New();
        r->Indice = f.Indice;
        r->Descricao = f.Descricao;
        r->PermiteVinculado = f.PermiteVinculado;
    }
}

// Fills totals by Indice like LerTotaisAliquota. With the default table every matched entry gets
// 0, because the rows carry no total of their own.
void TRecordingECF::LerTotaisFormaPagamento() {
    Registra("LerTotaisFormaPagamento");
    TBrioECFFormasPagamento& lista = FormasPagamento();
    for (const auto& f : TabelaFormas)
        for (TBrioECFFormaPagamento* r : lista)
            if (r->Indice == f.Indice) r->Total = f.Total;
}

// Descricao comes by non-const reference but is left unchanged, so the caller gets back the text
// it passed in.
void TRecordingECF::ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) {
    Registra("ProgramaFormaPagamento", {Descricao, B(PermiteVinculado), Posicao});
}

// Entries are built here and handed over with Add, which takes the unique_ptr; after the move r is
// empty and must not be used.
void TRecordingECF::CarregaRelatoriosGerenciais() {
    Registra("CarregaRelatoriosGerenciais");
    TBrioECFClass::CarregaRelatoriosGerenciais();
    for (const auto& g : TabelaRG) {
        auto r = std::make_unique<TBrioECFRelatorioGerencial>();
        r->Indice = g.Indice;
        r->Descricao = g.Descricao;
        r->Contador = g.Contador;
        fpRelatoriosGerenciais->Add(std::move(r));
    }
}

// Records the call and nothing else, since the rows of TabelaRG hold no total. Contador is set
// when the table is loaded.
void TRecordingECF::LerTotaisRelatoriosGerenciais() { Registra("LerTotaisRelatoriosGerenciais"); }

void TRecordingECF::ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) {
    Registra("ProgramaRelatorioGerencial", {Descricao, Posicao});
}

// Copies the payment form tied to each receipt as well: with the default table RECEBIMENTO carries
// form 03, while SANGRIA and SUPRIMENTO have it empty. Totals wait for
// LerTotaisComprovanteNaoFiscal.
void TRecordingECF::CarregaComprovantesNaoFiscais() {
    Registra("CarregaComprovantesNaoFiscais");
    TBrioECFClass::CarregaComprovantesNaoFiscais();
    for (const auto& c : TabelaCNF) {
        auto r = std::make_unique<TBrioECFComprovanteNaoFiscal>();
        r->Indice = c.Indice;
        r->Descricao = c.Descricao;
        r->FormaPagamento = c.FormaPagamento;
        r->Contador = c.Contador;
        fpComprovantesNaoFiscais->Add(std::move(r));
    }
}

// Only Total is refreshed here; a Contador changed in TabelaCNF after loading is not seen until
// the table is loaded again.
void TRecordingECF::LerTotaisComprovanteNaoFiscal() {
    Registra("LerTotaisComprovanteNaoFiscal");
    TBrioECFComprovantesNaoFiscais& lista = ComprovantesNaoFiscais();
    for (const auto& c : TabelaCNF)
        for (TBrioECFComprovanteNaoFiscal* r : lista)
            if (r->Indice == c.Indice) r->Total = c.Total;
}

void TRecordingECF::CarregaUnidadesMedida() {
    Registra("CarregaUnidadesMedida");
    TBrioECFClass::CarregaUnidadesMedida();
    // Units have no index of their own, so it comes from the position, padded to two digits: UN
    // becomes 01 and KG becomes 02. Reordering TabelaUnidades changes the indices.
    int i = 1;
    for (const auto& u : TabelaUnidades) {
        auto r = std::make_unique<TBrioECFUnidadeMedida>();
        r->Indice = rtl::IntToStrZero(i++, 2);
        r->Descricao = u;
        fpUnidadesMedida->Add(std::move(r));
    }
}

// ---- Fiscal coupon -----------------------------------------------------------

void TRecordingECF::AbreCupom() {
    // The base version runs only if the test put AbreCupom in UsarBase.
    if (Registra("AbreCupom")) TBrioECFClass::AbreCupom();
    // Set after the call has gone through, so a simulated failure leaves the printer in its
    // earlier state, as if the coupon had not opened.
    vEstado = estVenda;
}

void TRecordingECF::LegendaInmetroProximoItem() { Registra("LegendaInmetroProximoItem"); }

// The ten arguments are recorded in parameter order, so Args[3] is the quantity, Args[4] the unit
// price and Args[9] the department. Neither vSubtotal nor vEstado changes; a test that needs a
// running subtotal sets it itself.
void TRecordingECF::VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                              double Qtd, double ValorUnitario, double ValorDescontoAcrescimo,
                              const std::string& Unidade, const std::string& TipoDescontoAcrescimo,
                              const std::string& DescontoAcrescimo, int CodDepartamento) {
    Registra("VendeItem", {Codigo, Descricao, AliquotaECF, N(Qtd), N(ValorUnitario), N(ValorDescontoAcrescimo), Unidade,
                           TipoDescontoAcrescimo, DescontoAcrescimo, I(CodDepartamento)});
}

void TRecordingECF::DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                                  const std::string& TipoDescontoAcrescimo, int NumItem) {
    Registra("DescontoAcrescimoItemAnterior",
             {N(ValorDescontoAcrescimo), DescontoAcrescimo, TipoDescontoAcrescimo, I(NumItem)});
}

// Moves the coupon from selling to payment. The discount or surcharge is recorded but not applied
// to vSubtotal.
void TRecordingECF::SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) {
    Registra("SubtotalizaCupom", {N(DescontoAcrescimo), MensagemRodape});
    vEstado = estPagamento;
}

void TRecordingECF::CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto) {
    Registra("CancelaDescontoAcrescimoSubTotal", {std::string(1, TipoAcrescimoDesconto)});
}

// vTotalPago is not increased and the state stays as it was, so the component sees a payment only
// if the test updates the field, for example from AoChamar.
void TRecordingECF::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                    bool ImprimeVinculado, int CodMeioPagamento) {
    Registra("EfetuaPagamento", {CodFormaPagto, N(Valor), Observacao, B(ImprimeVinculado), I(CodMeioPagamento)});
}

void TRecordingECF::EstornaPagamento(const std::string& CodFormaPagtoEstornar,
                                     const std::string& CodFormaPagtoEfetivar, double Valor,
                                     const std::string& Observacao) {
    Registra("EstornaPagamento", {CodFormaPagtoEstornar, CodFormaPagtoEfetivar, N(Valor), Observacao});
}

void TRecordingECF::FechaCupom(const std::string& Observacao, int IndiceBMP) {
    Registra("FechaCupom", {Observacao, I(IndiceBMP)});
    // Closing frees the printer even if vTotalPago is below vSubtotal; amounts are not compared
    // here.
    vEstado = estLivre;
}

// Returns to estLivre whichever state came before, and does not look at NumCOOCancelar beyond
// recording it.
void TRecordingECF::CancelaCupom(int NumCOOCancelar) {
    Registra("CancelaCupom", {I(NumCOOCancelar)});
    vEstado = estLivre;
}

void TRecordingECF::CancelaItemVendido(int NumItem) { Registra("CancelaItemVendido", {I(NumItem)}); }

void TRecordingECF::CancelaItemVendidoParcial(int NumItem, double Quantidade) {
    Registra("CancelaItemVendidoParcial", {I(NumItem), N(Quantidade)});
}

void TRecordingECF::CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) {
    Registra("CancelaDescontoAcrescimoItem", {I(NumItem), TipoAcrescimoDesconto});
}

// ---- Non-fiscal receipts -----------------------------------------------------

void TRecordingECF::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                      const std::string& Obs, int IndiceBMP) {
    // With this name in UsarBase, operations that the base version calls on this object are
    // recorded after this entry, so the sequence in Nomes shows how the receipt was composed.
    if (Registra("NaoFiscalCompleto", {CodCNF, N(Valor), CodFormaPagto, Obs, I(IndiceBMP)}))
        TBrioECFClass::NaoFiscalCompleto(CodCNF, Valor, CodFormaPagto, Obs, IndiceBMP);
}

void TRecordingECF::AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome,
                                  const std::string& Endereco) {
    Registra("AbreNaoFiscal", {CPF_CNPJ, Nome, Endereco});
    vEstado = estNaoFiscal;
}

void TRecordingECF::RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) {
    Registra("RegistraItemNaoFiscal", {CodCNF, N(Valor), Obs});
}

// Differs from SubtotalizaCupom in leaving vEstado alone: the receipt stays in estNaoFiscal until
// it is closed or cancelled.
void TRecordingECF::SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) {
    Registra("SubtotalizaNaoFiscal", {N(DescontoAcrescimo), MensagemRodape});
}

void TRecordingECF::EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                             const std::string& Observacao, bool ImprimeVinculado) {
    Registra("EfetuaPagamentoNaoFiscal", {CodFormaPagto, N(Valor), Observacao, B(ImprimeVinculado)});
}

void TRecordingECF::FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) {
    Registra("FechaNaoFiscal", {Observacao, I(IndiceBMP)});
    vEstado = estLivre;
}

void TRecordingECF::CancelaNaoFiscal() {
    Registra("CancelaNaoFiscal");
    vEstado = estLivre;
}

void TRecordingECF::CancelaItemNaoFiscal(int AItem) { Registra("CancelaItemNaoFiscal", {I(AItem)}); }

// By default the withdrawal is one recorded entry. Put Sangria in UsarBase to exercise the base
// class's own steps with the same arguments; Suprimento works the same way.
void TRecordingECF::Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                            const std::string& DescricaoFPG, int IndiceBMP) {
    if (Registra("Sangria", {N(Valor), Obs, DescricaoCNF, DescricaoFPG, I(IndiceBMP)}))
        TBrioECFClass::Sangria(Valor, Obs, DescricaoCNF, DescricaoFPG, IndiceBMP);
}

void TRecordingECF::Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                               const std::string& DescricaoFPG, int IndiceBMP) {
    if (Registra("Suprimento", {N(Valor), Obs, DescricaoCNF, DescricaoFPG, I(IndiceBMP)}))
        TBrioECFClass::Suprimento(Valor, Obs, DescricaoCNF, DescricaoFPG, IndiceBMP);
}

// The number returned is whatever the test put in vEstornaCCD, 0 by default. The state is not
// touched.
int TRecordingECF::EstornaCCD(bool Todos) {
    Registra("EstornaCCD", {B(Todos)});
    return vEstornaCCD;
}

// ---- Drawer, readings, reports -----------------------------------------------

void TRecordingECF::AbreGaveta() {
    Registra("AbreGaveta");
    // The drawer then reads as open until the test sets the field back to false; no operation here
    // closes it.
    vGavetaAberta = true;
}

void TRecordingECF::LeituraX() { Registra("LeituraX"); }

void TRecordingECF::LeituraXSerial(rtl::TStringList& Linhas) {
    // Comes before the list is filled, so a simulated failure leaves the caller's lines untouched.
    Registra("LeituraXSerial");
    PreencheLinhas(Linhas);
}

void TRecordingECF::ReducaoZ(rtl::TDateTime DataHora) {
    Registra("ReducaoZ", {rtl::DateTimeToStr(DataHora)});
    // The state stays blocked until another operation that sets vEstado, or the test itself,
    // changes it.
    vEstado = estBloqueada;
}

// Shares estRelatorio with AbreCupomVinculado, so FechaRelatorio ends either kind of document.
void TRecordingECF::AbreRelatorioGerencial(int Indice) {
    Registra("AbreRelatorioGerencial", {I(Indice)});
    vEstado = estRelatorio;
}

void TRecordingECF::LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) {
    Registra("LinhaRelatorioGerencial", {Linha, I(IndiceBMP)});
}

void TRecordingECF::AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                       const std::string& CodComprovanteNaoFiscal, double Valor) {
    Registra("AbreCupomVinculado", {COO, CodFormaPagto, CodComprovanteNaoFiscal, N(Valor)});
    vEstado = estRelatorio;
}

void TRecordingECF::LinhaCupomVinculado(const std::string& Linha) { Registra("LinhaCupomVinculado", {Linha}); }
void TRecordingECF::SegundaViaVinculado() { Registra("SegundaViaVinculado"); }
void TRecordingECF::ReimpressaoVinculado() { Registra("ReimpressaoVinculado"); }

void TRecordingECF::FechaRelatorio() {
    Registra("FechaRelatorio");
    vEstado = estLivre;
}

// The number of lines is recorded as it came, 0 included; how 0 is treated is left to the base
// version when UsarBase asks for it.
void TRecordingECF::PulaLinhas(int NumLinhas) {
    if (Registra("PulaLinhas", {I(NumLinhas)})) TBrioECFClass::PulaLinhas(NumLinhas);
}

void TRecordingECF::CortaPapel(bool CorteParcial) {
    if (Registra("CortaPapel", {B(CorteParcial)})) TBrioECFClass::CortaPapel(CorteParcial);
}

// Both overloads are stored under one name and differ by Args: empty here, one entry in the
// overload below. Conta adds them together, and one entry in Falhar makes both fail.
void TRecordingECF::MudaHorarioVerao() { Registra("MudaHorarioVerao"); }
void TRecordingECF::MudaHorarioVerao(bool EHorarioVerao) { Registra("MudaHorarioVerao", {B(EHorarioVerao)}); }
void TRecordingECF::MudaArredondamento(bool Arredondar) { Registra("MudaArredondamento", {B(Arredondar)}); }

void TRecordingECF::PreparaTEF() {
    if (Registra("PreparaTEF")) TBrioECFClass::PreparaTEF();
}

// Does not reset vEstado by itself. A test of error recovery sets the new state in AoChamar or
// turns on the base version.
void TRecordingECF::CorrigeEstadoErro(bool Reducao) {
    if (Registra("CorrigeEstadoErro", {B(Reducao)})) TBrioECFClass::CorrigeEstadoErro(Reducao);
}

// ---- Memory reports and files ------------------------------------------------

void TRecordingECF::LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) {
    // Dates are recorded as text without the time of day, so two calls on one day at different
    // hours look alike in Args.
    Registra("LeituraMemoriaFiscal", {D(DataInicial), D(DataFinal), B(Simplificada)});
}

// The range is given by reduction numbers, under the same name as the date overload. Tell them
// apart by the first two arguments, which are plain integers here.
void TRecordingECF::LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) {
    Registra("LeituraMemoriaFiscal", {I(ReducaoInicial), I(ReducaoFinal), B(Simplificada)});
}

// Linhas is an output, so it is not in Args: Simplificada is Args[2] even though it is the fourth
// parameter.
void TRecordingECF::LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                               rtl::TStringList& Linhas, bool Simplificada) {
    Registra("LeituraMemoriaFiscalSerial", {D(DataInicial), D(DataFinal), B(Simplificada)});
    PreencheLinhas(Linhas);
}

void TRecordingECF::LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                               bool Simplificada) {
    Registra("LeituraMemoriaFiscalSerial", {I(ReducaoInicial), I(ReducaoFinal), B(Simplificada)});
    PreencheLinhas(Linhas);
}

void TRecordingECF::LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                     TBrioECFTipoDocumentoSet Documentos) {
    Registra("LeituraMFDSerial", {D(DataInicial), D(DataFinal), Docs(Documentos)});
    PreencheLinhas(Linhas);
}

// The lines returned do not depend on the range or on Documentos; the test decides them in
// vLinhasLeitura.
void TRecordingECF::LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                                     TBrioECFTipoDocumentoSet Documentos) {
    Registra("LeituraMFDSerial", {I(COOInicial), I(COOFinal), Docs(Documentos)});
    PreencheLinhas(Linhas);
}

// No file is created at NomeArquivo. A test whose caller reads the file afterwards can write it in
// AoChamar, where the path is Args[2].
void TRecordingECF::EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                   const std::string& NomeArquivo, TBrioECFTipoDocumentoSet Documentos) {
    Registra("EspelhoMFD_DLL", {D(DataInicial), D(DataFinal), NomeArquivo, Docs(Documentos)});
}

void TRecordingECF::EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                   TBrioECFTipoDocumentoSet Documentos) {
    Registra("EspelhoMFD_DLL", {I(COOInicial), I(COOFinal), NomeArquivo, Docs(Documentos)});
}

void TRecordingECF::ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                   const std::string& NomeArquivo, TBrioECFTipoDocumentoSet Documentos,
                                   TBrioECFFinalizaArqMFD Finalidade) {
    Registra("ArquivoMFD_DLL", {D(DataInicial), D(DataFinal), NomeArquivo, Docs(Documentos), I(Finalidade)});
}

// Records six arguments against five in the date overload; the extra one is the kind of counter.
// Enum values are stored as their integers.
void TRecordingECF::ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                   TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade,
                                   TBrioECFTipoContador TipoContador) {
    Registra("ArquivoMFD_DLL",
             {I(ContInicial), I(ContFinal), NomeArquivo, Docs(Documentos), I(Finalidade), I(TipoContador)});
}

void TRecordingECF::ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                           const std::string& StrInicial, const std::string& StrFinal) {
    Registra("ArquivoMFD_Binario_DLL", {I(Tipo), NomeArquivo, StrInicial, StrFinal});
}

// ---- Identification, tags ------------------------------------------------------

void TRecordingECF::IdentificaOperador(const std::string& Nome) { Registra("IdentificaOperador", {Nome}); }

void TRecordingECF::IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) {
    if (Registra("IdentificaPAF", {NomeVersao, MD5})) TBrioECFClass::IdentificaPAF(NomeVersao, MD5);
}

// Returns a value but is recorded as an operation, so it is found in Chamadas and not in Leituras.
// Asking for 15|0 gives INFO:15|0, which lets a test see that the register text reached the driver
// unchanged.
std::string TRecordingECF::RetornaInfoECF(const std::string& Registrador) {
    Registra("RetornaInfoECF", {Registrador});
    return "INFO:" + Registrador;
}

// Neither recorded nor counted, and Falhar has no effect on it. A tag missing from CodigosTags
// gives an empty string, the same as one mapped to an empty code.
std::string TRecordingECF::TraduzirTag(const std::string& ATag) {
    auto it = CodigosTags.find(ATag);
    return it == CodigosTags.end() ? std::string() : it->second;
}

// ---- Registration --------------------------------------------------------------

TRecordingECF& UsaGravador(TBrioECF& ecf, TBrioECFModelo Modelo, const std::string& Nome) {
    // Nome is captured by value because the factory is kept after this function returns and may
    // run later. Each run builds a new recorder, so components do not share their recorded calls.
    TBrioECF::RegistraDriver(Modelo, [Nome](TBrioECF* AOwner) -> std::unique_ptr<TBrioECFClass> {
        return std::make_unique<TRecordingECF>(AOwner, Nome);
    });
    // Must follow the registration, so that the driver built for Modelo comes from the factory
    // above.
    ecf.SetModelo(Modelo);
    // Raises std::bad_cast if the active driver is not a recorder. The reference is good only
    // while ecf keeps this driver, so do not use it after the model changes.
    return dynamic_cast<TRecordingECF&>(*ecf.ECF());
}

}  // namespace ecf::teste
