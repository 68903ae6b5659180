#pragma once
// Driver of the Yanco fiscal printers (model ecfYanco): framed text commands with a sequence number
// and a 16-bit sum over a serial port with RTS/CTS flow control. The driver keeps the amount paid in
// the open coupon in "BrioECFYanco.ini" beside the program, so that a restart keeps it. The wire
// protocol lives in BrioECFYancoProtocolo.h.
#include <string>

#include "ecf/BrioECFClass.h"

namespace ecf {

class TBrioECFYanco : public TBrioECFClass {
public:
    using TBrioECFClass::AchaICMSAliquota;
    using TBrioECFClass::LeituraMemoriaFiscal;
    using TBrioECFClass::LeituraMemoriaFiscalSerial;
    using TBrioECFClass::MudaHorarioVerao;
    using TBrioECFClass::VendeItem;

    explicit TBrioECFYanco(TBrioECFComponenteBase* AOwner);

    // A value other than 0 is added to the amount paid, 0 resets it; the file is rewritten at once.
    void AtualizaTotalPago(double Valor);
    const std::string& ArquivoIni() const { return fsININame; }
    int Sequencia() const { return fsSEQ; }
    void SetSequencia(int Value) { fsSEQ = Value; }

    void Ativar() override;

    // Getters.
    TBrioECFEstado Estado() override;
    rtl::TDateTime DataHora() override;
    rtl::TDateTime DataMovimento() override;
    std::string NumCupom() override;
    std::string NumECF() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    std::string NumCRO() override;
    std::string NumCRZ() override;
    std::string CNPJ() override;
    std::string IE() override;
    double TotalPago() override { return fsTotalPago; }
    double Subtotal() override;
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalDescontos() override;
    double TotalCancelamentos() override;
    double TotalAcrescimos() override;
    double TotalNaoTributado() override;
    double TotalSubstituicaoTributaria() override;
    double TotalIsencao() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    bool ChequePronto() override { return false; }
    bool HorarioVerao() override;

    // Tables.
    void CarregaAliquotas() override;
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void LerTotaisAliquota() override;
    void CarregaFormasPagamento() override;

    // Fiscal coupon.
    void AbreCupom() override;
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
    void AbreGaveta() override;

    // Reports and linked receipt.
    void AbreRelatorioGerencial(int Indice = 0) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void CancelaImpressaoCheque() override {}
    void IdentificaOperador(const std::string& Nome) override;

    // Readings.
    void LeituraX() override;
    void ReducaoZ(rtl::TDateTime DataHora = 0) override;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;

protected:
    std::string EnviaComando_ECF(const std::string& cmd) override;
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

private:
    std::string Status();
    double Registro(int Numero);

    std::string fsNumVersao;
    std::string fsNumECF;
    std::string fsNumCRO;
    std::string fsNumCRZ;
    bool fsEmPagamento = false;
    int fsSEQ = 0;
    int fsNumItem = 1;
    bool fsEmVenda = false;
    std::string fsEXEName;
    std::string fsININame;
    double fsTotalPago = 0;
};

// Registers the driver for ecfYanco with the component.
void RegistraDriverYanco();

}  // namespace ecf
