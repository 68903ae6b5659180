#pragma once
// Driver of the Sweda fiscal printers of the "ESC ." command set (model ecfSweda): the 7000 and
// 9000 families and the thermal ST series.
#include <initializer_list>
#include <string>

#include "ecf/BrioECFClass.h"
#include "ecf_drivers/BrioECFSwedaProtocolo.h"

namespace ecf {

class TBrioECFSweda : public TBrioECFClass {
public:
    explicit TBrioECFSweda(TBrioECFComponenteBase* AOwner);

    // The firmware generation; detected while still swdNenhum.
    TBrioECFSwedaVersao VersaoSweda();
    char ModeloSweda() const { return fsModeloSweda; }
    bool ArredondaSweda() const { return fsArredonda; }
    double TotalPagoCorrente() const { return fsTotalPago; }
    const std::string& OldSeq() const { return fsOldSeq; }

    void Ativar() override;
    std::string EnviaComando_ECF(const std::string& cmd) override;
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;
    bool VerificaFimImpressao(rtl::TDateTime& TempoLimite) override;

    TBrioECFEstado Estado() override;
    std::string NumVersao() override;
    std::string SubModeloECF() override { return fsSubModeloECF; }
    bool Arredonda() override { return fsArredonda; }
    rtl::TDateTime DataHora() override;
    bool HorarioVerao() override;
    double Subtotal() override;
    double TotalPago() override;

    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                   const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                   int CodDepartamento) override;
    void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                       const std::string& TipoDescontoAcrescimo, int NumItem) override;
    void CancelaItemVendido(int NumItem) override;
    void SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                         bool ImprimeVinculado, int CodMeioPagamento) override;
    void FechaCupom(const std::string& Observacao, int IndiceBMP) override;
    void CancelaCupom(int NumCOOCancelar) override;

    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs, int IndiceBMP) override;

    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas) override;
    void CortaPapel(bool CorteParcial) override;
    void AbreGaveta() override;
    void CorrigeEstadoErro(bool Reducao) override;
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) override;

    void ExecutaRelatorioGerencial(const rtl::TStringList& Relatorio, int Vias, int Indice) override;
    void ExecutaCupomVinculado(const rtl::TStringList& Relatorio, int Vias) override;

private:
    void LimpaBufferSerial(const std::string& Origem);
    void AguardaEstado(std::initializer_list<TBrioECFEstado> Estados, int TempoMS);
    void Linha(bool Ligada);  // DTR or RTS, by the handshake
    sweda::TSwedaStatus LeStatus();
    void EnviaDescontoItem(double Valor, double ValorTexto);
    std::string Montante(double Valor, int Digitos) const;

    std::string fsNumVersao;
    std::string fsNumCRO;
    std::string fsSubModeloECF;
    std::string fsNumECF;
    char fsModeloSweda = ' ';
    bool fsArredonda = false;
    int fsVinculado = 0;
    std::string fsOldSeq;
    double fsTotalPago = -1;
    std::string fsCMDVinculado;
    TBrioECFSwedaVersao fsVersaoSweda = swdNenhum;
    rtl::TDateTime fsEsperaMinima = 0;
    bool fsEmVinculado = false;
};

void RegistraDriverSweda();

}  // namespace ecf
