/*
 * Declares a fiscal printer driver that mixes two sources of answers. Part of the interface is
 * answered from fields of the object: the item count, the amount paid and the coupon lists and
 * totals handed out by the getters. Other behaviour depends on the firmware, whose version text
 * NumVersao() returns and Familia() reduces to one of four families. Frames, reply parsing and
 * error texts belong to the dataregis functions, so this class holds the state that those
 * stateless functions lack: the sequence number, the last reply byte and the coupon in progress.
 */
#pragma once
// Driver of the DataRegis fiscal printers (model ecfDataRegis). The printer opens a coupon with
// its first item and closes it once paid, so the driver keeps the open coupon (items, subtotal
// adjustment, payments) itself and in a state file that survives a restart of the program.
#include <string>

#include "ecf/BrioECFClass.h"
#include "ecf_drivers/BrioECFDataRegisProtocolo.h"
#include "platform/rtl/Classes.h"

namespace ecf {

class TBrioECFDataRegis : public TBrioECFClass {
public:
    explicit TBrioECFDataRegis(TBrioECFComponenteBase* AOwner);
    ~TBrioECFDataRegis() override;

    const std::string& NomeArqINI() const { return fsNomeArqINI; }
    // Stores the name and does nothing more: no file is read or written here, and ArqINI() keeps
    // returning its own separate field.
    void SetNomeArqINI(const std::string& Value) { fsNomeArqINI = Value; }
    const std::string& ArqINI() const { return fsArqINI; }
    const std::string& ArqPrgBcoTXT() const { return fsArqPrgBcoTXT; }
    // Stores the layout file and loads the cheque layouts from it.
    void SetArqPrgBcoTXT(const std::string& Value);
    // The cheque layouts, one line per bank; loaded first when empty.
    rtl::TStringList& ModelosCheque();
    // The 20 layout digits of a bank; empty when it has none.
    std::string AchaModeloBanco(const std::string& Banco);

    // Starts at 0. Passed through ProximaSequencia() it becomes 1, then runs up to 250 and returns
    // to 1, so 0 does not come back.
    int Sequencia() const { return fsSEQ; }
    uint8_t UltimoACK() const { return fsACK; }
    // Calls NumVersao() on every use instead of keeping the family, so the two cannot disagree. A
    // version text ending in "03" gives drVersao03. The dataregis:: prefix is required, because
    // inside the class the plain name finds this member, which takes no argument.
    dataregis::TDataRegisFamilia Familia() { return dataregis::Familia(NumVersao()); }
    // Hands out the live list, not a snapshot: a caller that needs the items after the coupon
    // changes must copy them first.
    const rtl::TStringList& ItensCupom() const { return fsItensCupom; }
    double DescontoAcrescimo() const { return fsDescontoAcrescimo; }
    double TotalAcumulado() const { return fsTotalAcumulado; }
    int GetOperador();
    void SetOperador(int64_t Codigo);

    void GravaArqINI();
    void LeArqINI();

    void Ativar() override;
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Both arguments are references, so the override can change the caller's reply buffer and also
    // move its deadline.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;
    bool VerificaFimImpressao(rtl::TDateTime& TempoLimite) override;

    rtl::TDateTime DataHora() override;
    std::string NumCupom() override;
    std::string NumECF() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    double Subtotal() override;
    // Answers from the driver's own field without a printer command, so it is right only while the
    // code that records payments keeps fsTotalPago up to date.
    double TotalPago() override { return fsTotalPago; }
    std::string CNPJ() override;
    std::string IE() override;
    // No separate movement date is kept: callers get exactly what DataHora() returns at that
    // moment.
    rtl::TDateTime DataMovimento() override { return DataHora(); }
    double GrandeTotal() override;
    std::string NumCRO() override;
    std::string NumCCF() override;
    std::string NumCRZ() override;
    double VendaBruta() override;
    double TotalAcrescimos() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalSubstituicaoTributaria() override;
    double TotalNaoTributado() override;
    double TotalIsencao() override;
    std::string NumCOOInicial() override;
    // Derived from the list size: three stored items give 3 and an empty list gives 0. Removing an
    // entry from fsItensCupom would therefore lower the number reported here.
    int NumUltItem() override { return fsItensCupom.Count(); }
    TBrioECFEstado Estado() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    bool HorarioVerao() override;
    bool Arredonda() override { return true; }
    // Constant for this model, so a caller that waits for the cheque goes on at once. The result
    // says nothing about where the paper is.
    bool ChequePronto() override { return true; }

    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    using TBrioECFClass::AchaICMSAliquota;
    // Declaring this override would hide the base overloads of the same name, hence the using line
    // above it; VendeItem and MudaHorarioVerao need theirs for the same reason. The rate is a
    // non-const reference, so pass a variable whose text may change.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    void CarregaFormasPagamento() override;
    // Runs the full load of the payment forms, so any change to CarregaFormasPagamento() also
    // changes how the totals are refreshed. The non-fiscal receipts below work the same way, while
    // the tax rates have a separate method for their totals.
    void LerTotaisFormaPagamento() override { CarregaFormasPagamento(); }
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override { CarregaComprovantesNaoFiscais(); }
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;
    void CarregaUnidadesMedida() override;
    void ProgramaUnidadeMedida(std::string& Descricao) override;

    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                   const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                   int CodDepartamento) override;
    void CancelaItemVendido(int NumItem) override;
    void SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                         bool ImprimeVinculado, int CodMeioPagamento) override;
    void FechaCupom(const std::string& Observacao, int IndiceBMP) override;
    void CancelaCupom(int NumCOOCancelar) override;

    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                  bool ImprimeVinculado) override;
    void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) override;
    void CancelaNaoFiscal() override;
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs, int IndiceBMP) override;

    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void AbreGaveta() override;

    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora) override;
    using TBrioECFClass::MudaHorarioVerao;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;
    // The argument types choose the overload: two ints select a range of reductions, two TDateTime
    // values a range of dates. Passing a day number as an int would therefore ask for reductions.
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) override;
    void CancelaImpressaoCheque() override;
    void IdentificaOperador(const std::string& Nome) override;

private:
    // Keeps the family in a local so that NumVersao() runs once for the two comparisons. Versions
    // ending in "05" or "06" and unrecognised ones give false.
    bool Familia0304() { const auto f = Familia(); return f == dataregis::drVersao03 || f == dataregis::drVersao04; }
    std::string Identificacao();  // "PS", "PA" or "l" by family
    void ZeraCupom();
    void EnviaMensagemRodape(const std::string& Texto);
    std::string Envia(const std::string& cmd, int TimeOutMinimo, bool Aguarda);
    void CarregaModelosCheque();
    std::string PastaPrograma() const;

    std::string fsNumVersao;
    std::string fsNumSerie;
    std::string fsNumECF;
    // Begins as one space, not as an empty string, so a test with empty() is false even before a
    // message is set.
    std::string fsMensagem = " ";
    std::string fsEXEName;
    int fsSEQ = 0;
    // The initial 0 differs from the reply bytes 04h, 06h and 08h, so it cannot be mistaken for
    // one of them.
    uint8_t fsACK = 0;
    // Being empty doubles as the "not loaded" mark for ModelosCheque(), so clearing the list makes
    // the next access load it again.
    rtl::TStringList fsModelosCheque;
    double fsDescontoAcrescimo = 0;
    double fsTotalPago = 0;
    // Feeds both ItensCupom() and NumUltItem(). It has to change together with the coupon amounts,
    // or the item number and the totals will describe different coupons.
    rtl::TStringList fsItensCupom;
    std::string fsNumCupom;
    std::string fsIndFF, fsIndNN, fsIndII;
    std::string fsArqPrgBcoTXT;
    std::string fsNomeArqINI;
    std::string fsArqINI;
    double fsTotalAcumulado = 0;
};

void RegistraDriverDataRegis();

}  // namespace ecf
