/*
 * Declares a serial driver that the generic component reaches through the virtual methods of
 * TBrioECFClass, plus the function that registers it. Public overrides cover activation, queries,
 * tables, coupons, reports and readings; the two protected ones are the transport hooks, one
 * sending a command and the other judging when its reply has ended. Some operations are settled
 * right here by an empty body or a constant, so calling them neither contacts the printer nor
 * raises an error. The expected reply length is state shared between whoever issues a command and
 * the reading side, so it must be set before the command goes out.
 */
#pragma once
// Driver of the Urano fiscal printers (model ecfUrano): text commands after ESC "f" over a
// serial port with RTS/CTS flow control. The wire protocol lives in BrioECFUranoProtocolo.h.
#include <string>

#include "ecf/BrioECFClass.h"

namespace ecf {

// An override hides every base overload of the same name in C++; the using-declarations bring the
// remaining overloads back into view. Removing one breaks callers that hold this type and use a
// form not redeclared here.
class TBrioECFUrano : public TBrioECFClass {
public:
    using TBrioECFClass::AchaICMSAliquota;
    using TBrioECFClass::LeituraMemoriaFiscal;
    using TBrioECFClass::LeituraMemoriaFiscalSerial;
    using TBrioECFClass::MudaHorarioVerao;
    using TBrioECFClass::VendeItem;

    // explicit keeps a bare component pointer from being converted silently into a driver.
    explicit TBrioECFUrano(TBrioECFComponenteBase* AOwner);

    // Data bytes the next reply carries after its status byte (-1: any length).
    int BytesResp() const { return fsBytesResp; }
    // Stores the value unchecked, and nothing in this class declaration restores it, so it must
    // match the command about to be sent.
    void SetBytesResp(int Value) { fsBytesResp = Value; }

    void Ativar() override;
    std::string RetornaInfoECF(const std::string& Registrador) override;

    // Getters.
    TBrioECFEstado Estado() override;
    rtl::TDateTime DataHora() override;
    std::string NumCupom() override;
    std::string NumCRO() override;
    std::string NumECF() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    std::string NumCRZ() override;
    std::string NumGNF() override;
    std::string NumCOOInicial() override;
    std::string CNPJ() override;
    std::string IE() override;
    // A fixed answer, not a reading: the amount still owed cannot be worked out from it.
    double TotalPago() override { return 0; }
    double Subtotal() override;
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalAcrescimos() override;
    double TotalIsencao() override;
    double TotalNaoTributado() override;
    double TotalSubstituicaoTributaria() override;
    // Constant as well; false does not show that the drawer is closed.
    bool GavetaAberta() override { return false; }
    bool PoucoPapel() override;
    // Because this stays false, it cannot tell a caller whether a clock change took effect.
    bool HorarioVerao() override { return false; }
    bool Arredonda() override { return false; }

    // Tables.
    void CarregaAliquotas() override;
    // The non-const reference rules out passing a literal or temporary, and the caller's text may
    // come back changed.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void LerTotaisAliquota() override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    // Accepts the request and does nothing, so the caller gets no sign that no payment form was
    // programmed.
    void ProgramaFormaPagamento(std::string&, bool, const std::string&) override {}
    void CarregaComprovantesNaoFiscais() override;
    void ProgramaComprovanteNaoFiscal(std::string&, const std::string&, const std::string&) override {}

    // Fiscal coupon.
    void AbreCupom() override;
    // A call with five arguments carries no adjustment. Passing 5 as the sixth and nothing more
    // labels it "%" and "D". Default arguments follow the static type of the call, so they should
    // stay equal to the base class ones.
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF, double Qtd,
                   double ValorUnitario, double ValorDescontoAcrescimo = 0, const std::string& Unidade = {},
                   const std::string& TipoDescontoAcrescimo = "%", const std::string& DescontoAcrescimo = "D",
                   int CodDepartamento = -1) override;
    void SubtotalizaCupom(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {}) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                         bool ImprimeVinculado = false, int CodMeioPagamento = 0) override;
    void FechaCupom(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    void CancelaCupom(int NumCOOCancelar = 0) override;
    void CancelaItemVendido(int NumItem) override;

    // Non-fiscal documents and reports.
    void AbreNaoFiscal(const std::string& = {}, const std::string& = {}, const std::string& = {}) override {}
    // AbreNaoFiscal has an empty body, so in an open-then-register sequence this is the first step
    // with code of its own.
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs = {}) override;
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs = {}, int IndiceBMP = 0) override;
    void AbreRelatorioGerencial(int = 0) override {}
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas = 0) override;
    void AbreGaveta() override;

    // Readings.
    void LeituraX() override;
    void ReducaoZ(rtl::TDateTime DataHora = 0) override;
    void MudaHorarioVerao() override {}
    // The form without arguments does nothing; a caller must use this one and state the wanted
    // setting.
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void MudaArredondamento(bool) override {}
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;
    // Leaves the list exactly as it came, without even clearing it, so old lines passed in remain
    // there.
    void LeituraMemoriaFiscalSerial(int, int, rtl::TStringList&, bool = false) override {}

protected:
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Both arguments are references: the check can alter the reply gathered so far and move the
    // deadline.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

private:
    double Registro(int Numero);
    void EnviaBlocos(const std::string& Linha);

    // Starts at 0, which describes a reply made of the status byte alone.
    int fsBytesResp = 0;
    std::string fsNumVersao;
    std::string fsNumECF;
    std::string fsNumCRO;
    char fsArredonda = ' ';
    int fsTamanhoLido = 0;
    rtl::TDateTime fsUltimoByte = 0;
};

// Registers the driver for ecfUrano with the component.
void RegistraDriverUrano();

}  // namespace ecf
