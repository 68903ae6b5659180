/*
 * Declares the driver as a set of overrides, so callers work through the TBrioECFClass interface
 * while two protected overrides send a command and detect the end of its reply. Ativar comes
 * first: it opens the port and reads the version on which ModeloNovo and several command layouts
 * depend. The private helpers read registers and status values for the getters, and the fs fields
 * hold cached identification data and the pending linked receipt.
 */
#pragma once
// Driver of the Mecaf fiscal printers (model ecfMecaf): decimal command codes with text
// parameters after STX ESC "$" over a serial port with RTS/CTS flow control, numbered registers
// read with "34M". The wire protocol lives in BrioECFMecafProtocolo.h.
#include <string>

#include "ecf/BrioECFClass.h"

namespace ecf {

// The using declarations keep the base overloads visible; an override of the same name would
// otherwise hide them from calls made on this type. The device, column count and tables are
// inherited state.
class TBrioECFMecaf : public TBrioECFClass {
public:
    using TBrioECFClass::AchaICMSAliquota;
    using TBrioECFClass::LeituraMemoriaFiscal;
    using TBrioECFClass::LeituraMemoriaFiscalSerial;
    using TBrioECFClass::MudaHorarioVerao;
    using TBrioECFClass::VendeItem;

    explicit TBrioECFMecaf(TBrioECFComponenteBase* AOwner);

    // The newer generation of firmware (its version holds "201", "301", "400" or "302").
    bool ModeloNovo();
    // True from a payment with ImprimeVinculado until SubtotalizaCupom or FechaCupom clears it;
    // meanwhile a second such payment throws.
    bool Vinculado() const { return fsVinculado; }

    // Throws when the device is no serial port or no version can be read; in the latter case the
    // port is deactivated again.
    void Ativar() override;

    // Getters.
    TBrioECFEstado Estado() override;
    // Falls back to the date alone when the time in the reply is impossible.
    rtl::TDateTime DataHora() override;
    rtl::TDateTime DataMovimento() override;
    std::string NumCupom() override;
    std::string NumECF() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    std::string NumCRO() override;
    std::string NumCCF() override;
    std::string NumGNF() override;
    std::string NumCRZ() override;
    std::string NumCOOInicial() override;
    std::string CNPJ() override;
    std::string IE() override;
    double Subtotal() override;
    // Costs two register queries, since it is worked out from the subtotal and the printer's
    // difference.
    double TotalPago() override;
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalAcrescimos() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalSubstituicaoTributaria() override;
    double TotalNaoTributado() override;
    double TotalIsencao() override;
    double TotalAcrescimosISSQN() override;
    double TotalCancelamentosISSQN() override;
    double TotalDescontosISSQN() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    bool HorarioVerao() override;
    bool Arredonda() override;
    bool ChequePronto() override;

    // Tables.
    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    // Default arguments follow the static type of the call, so a default changed here is not seen
    // through a base pointer.
    void ProgramaAliquota(double Aliquota, char Tipo = 'T', const std::string& Posicao = {}) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    // Descricao comes back padded to 16 characters.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado = true,
                                const std::string& Posicao = {}) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    // Explicit positions run from 16 to 31; other values take the first free slot.
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo = {},
                                      const std::string& Posicao = {}) override;

    // Fiscal coupon.
    void AbreCupom() override;
    // Throws for a quantity above 9999 or a surcharge on the item, before sending anything.
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF, double Qtd,
                   double ValorUnitario, double ValorDescontoAcrescimo = 0, const std::string& Unidade = {},
                   const std::string& TipoDescontoAcrescimo = "%", const std::string& DescontoAcrescimo = "D",
                   int CodDepartamento = -1) override;
    // A positive value is a surcharge and a negative one a discount.
    void SubtotalizaCupom(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {}) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                         bool ImprimeVinculado = false, int CodMeioPagamento = 0) override;
    void FechaCupom(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    // May sell an item of 0.01 when the printer refuses the first attempt with error 51.
    void CancelaCupom(int NumCOOCancelar = 0) override;
    void CancelaItemVendido(int NumItem) override;

    // Non-fiscal receipt, reports, linked receipt, drawer and cheque.
    void AbreNaoFiscal(const std::string& CPF_CNPJ = {}, const std::string& Nome = {},
                       const std::string& Endereco = {}) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs = {}) override;
    // Sends nothing: the receipt goes from its items straight to FechaNaoFiscal.
    void SubtotalizaNaoFiscal(double = 0, const std::string& = {}) override {}
    void FechaNaoFiscal(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    void CancelaNaoFiscal() override;
    void AbreRelatorioGerencial(int Indice = 0) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    // Does nothing when register 84 shows no open report.
    void FechaRelatorio() override;
    void AbreGaveta() override;
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido, const std::string& Cidade,
                       rtl::TDateTime Data, const std::string& Observacao = {}) override;
    void CancelaImpressaoCheque() override;

    // Readings.
    void LeituraX() override;
    void ReducaoZ(rtl::TDateTime DataHora = 0) override;
    // Reads the current flag and sends the opposite; the overload below sets a given state without
    // asking.
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void MudaArredondamento(bool Arredondar) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false) override;
    // Linhas is emptied first and then filled with the reply text instead of a printed reading.
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;

protected:
    // Returns the reply text; a refusal marked by '-' is turned into an error message here.
    std::string EnviaComando_ECF(const std::string& cmd) override;
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

private:
    // The reply text of register n ("34M" + two digits).
    std::string Registro(int n);
    // Characters a-b of register n as money; 0 when the printer does not accept the query.
    double RegistroDinheiro(int n, size_t a, size_t b);
    // Asks the status anew and gives the value at character Pos of the reply.
    int StatusPar(size_t Pos);
    // The value of register 84: the low three bits tell of an open report, bit 6 of rounding.
    int RegistroRelatorio();
    void LeituraSerial(const std::string& cmd, int TimeOutMin, rtl::TStringList& Linhas);

    // Empty means not read yet, as for the four strings below; Ativar empties all five.
    std::string fsNumVersao;
    std::string fsNumCRO;
    std::string fsCNPJ;
    // Filled together with fsCNPJ from one register.
    std::string fsIE;
    std::string fsNumECF;
    // 'S' or 'N' once read; a blank makes Arredonda ask the printer.
    char fsArredonda = ' ';
    bool fsVinculado = false;
};

// Registers the driver for ecfMecaf with the component.
void RegistraDriverMecaf();

}  // namespace ecf
