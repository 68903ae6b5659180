/*
 * Declares the class that turns the calls of TBrioECFClass into Schalter commands. A command goes
 * out through EnviaComando_ECF, and the reply length it waits for is held in fsBytesResp, so a
 * query has to state its length, which is why Consulta takes a byte count; commands that print
 * have Imprime instead. VerificaFimLeitura and VerificaFimImpressao are the overrides that decide
 * when a reply or a print-out has ended. The sum paid and several strings are fields, so they last
 * from one call to the next.
 */
#pragma once
// Driver of the Schalter fiscal printers (model ecfSchalter): byte commands after ESC "f" with a
// check byte, over a serial port with even parity and RTS/CTS flow control. Two firmware
// generations (version above 3: new) differ in several layouts. The wire protocol lives in
// BrioECFSchalterProtocolo.h.
#include <string>

#include "ecf/BrioECFClass.h"

namespace ecf {

// An override hides the base overloads of the same name, so the using lines bring those back;
// without them, a call on this type to an overload that is not redeclared here would not compile.
class TBrioECFSchalter : public TBrioECFClass {
public:
    using TBrioECFClass::AchaICMSAliquota;
    using TBrioECFClass::LeituraMemoriaFiscal;
    using TBrioECFClass::LeituraMemoriaFiscalSerial;
    using TBrioECFClass::MudaHorarioVerao;
    using TBrioECFClass::VendeItem;

    // The constructor is explicit, so a bare component pointer does not turn into a driver by
    // itself.
    explicit TBrioECFSchalter(TBrioECFComponenteBase* AOwner);

    // Reply bytes the next command waits for (-1: any length, ended by EOT).
    int BytesResp() const { return fsBytesResp; }
    // Just stores the value, so it has to be set before the command it is meant for: 1 for an
    // action command, the length of the whole frame for a query.
    void SetBytesResp(int Value) { fsBytesResp = Value; }
    // The firmware version as a number; above 3 is the new generation.
    double Versao();
    // The test is strict: version 3 exactly counts as the old generation, 3.01 as the new one. The
    // answer is worked out from Versao() at each call and not kept.
    bool FirmwareNovo() { return Versao() > 3; }

    void Ativar() override;

    // Getters.
    TBrioECFEstado Estado() override;
    rtl::TDateTime DataHora() override;
    rtl::TDateTime DataMovimento() override;
    std::string NumCupom() override;
    std::string NumECF() override;
    std::string NumLoja() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    std::string NumCRO() override;
    std::string NumCRZ() override;
    std::string NumCOOInicial() override;
    int NumUltItem() override;
    std::string CNPJ() override;
    std::string IE() override;
    double Subtotal() override;
    // Answers from the driver's own sum without sending a command, so it is as current as the last
    // update of fsTotalPago.
    double TotalPago() override { return fsTotalPago; }
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalAcrescimos() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalSubstituicaoTributaria() override;
    double TotalNaoTributado() override;
    double TotalIsencao() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    // A fixed answer: no query goes to the printer for it.
    bool HorarioVerao() override { return false; }
    // Tells callers that compute an item total to round it and not to cut it: 3 x 0.333 = 0.999
    // counts as 1.00, not 0.99.
    bool Arredonda() override { return true; }

    // Tables.
    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    // The text comes by reference, so the search may rewrite it; callers need a variable here, not
    // a literal.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void ProgramaAliquota(double Aliquota, char Tipo = 'T', const std::string& Posicao = {}) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado = true,
                                const std::string& Posicao = {}) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo = {},
                                      const std::string& Posicao = {}) override;

    // Fiscal coupon.
    void AbreCupom() override;
    // C++ takes default arguments from the static type of the call, not from the override that
    // runs. Keep these equal to the base declaration, or the same call would send different values
    // through a base pointer and through this type.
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

    // Non-fiscal receipt, reports, linked receipt, paper and drawer.
    void AbreNaoFiscal(const std::string& CPF_CNPJ = {}, const std::string& Nome = {},
                       const std::string& Endereco = {}) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs = {}) override;
    // Sends nothing and ignores both arguments, so a caller may keep the usual order of subtotal,
    // then payment, without a special case for this printer.
    void SubtotalizaNaoFiscal(double = 0, const std::string& = {}) override {}
    void AbreRelatorioGerencial(int Indice = 0) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas = 0) override;
    void AbreGaveta() override;
    void CorrigeEstadoErro(bool Reducao = true) override;

    // Readings.
    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora = 0) override;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;

protected:
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Both end checks get TempoLimite by reference, so they are able to move the deadline while
    // they wait.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;
    bool VerificaFimImpressao(rtl::TDateTime& TempoLimite) override;

private:
    // A query with its reply length (and least time-out).
    std::string Consulta(const std::string& cmd, int Bytes, int TimeOutMin = 0);
    // A command that prints: waits for the end of printing.
    void Imprime(const std::string& cmd, int TimeOutMin = 0);
    std::string Status();
    std::string DadosContadores();
    std::string GetDadosUsuario();
    std::string GetDadosLeituraX();
    std::string Operador();
    void EnviaConsumidor(const std::string& Documento, int TimeOutMin);
    void LinhaLivre(const std::string& Texto);
    void LeituraSerial(const std::string& cmd, int TimeOutMin, rtl::TStringList& Linhas);
    void CancelaVinculadosPendentes();

    // Starts at 1, the length of the reply to an action command. A framed reply has at least 4
    // bytes (ESC, "f", the command byte, the check byte), so this value does not fit a query.
    int fsBytesResp = 1;
    std::string fsNumVersao;
    std::string fsNumECF;
    // Starts at 0, so a new driver reports nothing paid.
    double fsTotalPago = 0;
    bool fsEmPagamento = false;
    std::string fsDadosUsuario;
    std::string fsDadosLeituraX;
    int fsTamanhoLido = 0;
    rtl::TDateTime fsUltimoByte = 0;
};

// Registers the driver for ecfSchalter with the component.
void RegistraDriverSchalter();

}  // namespace ecf
