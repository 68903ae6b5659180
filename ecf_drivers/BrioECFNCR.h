/*
 * Plugs a family of fiscal printers into the component's generic interface by overriding
 * operations of TBrioECFClass for registers, tables, coupons, reports and cheques. The driver owns
 * one command object and one reply object, and its private helpers put an exchange with the
 * printer behind a single call. Both objects are reused, so a new command or reply wipes what the
 * former one held. A value that is still needed later has to be copied before the next exchange.
 */
#pragma once
// Driver of the NCR 7167 and 7197 fiscal printers (model ecfNCR): numbered binary packets
// acknowledged by the printer and then polled for with ENQ.
#include <memory>
#include <string>

#include "ecf/BrioECFClass.h"
#include "ecf_drivers/BrioECFNCRProtocolo.h"

namespace ecf {

// The unique_ptr members make the driver non-copyable, so it is handed around by pointer or
// reference.
class TBrioECFNCR : public TBrioECFClass {
public:
    explicit TBrioECFNCR(TBrioECFComponenteBase* AOwner);
    ~TBrioECFNCR() override;

    // Dereferences the owned pointer without a test, so the object must exist by then. Changes
    // made through the reference go into the packet that the next PacoteEnvio builds.
    TBrioECFNCRComando& NCRComando() { return *fsNCRComando; }
    // The fields read here last until the next SetResposta, which clears them before it looks at
    // the new bytes, even when it then rejects them.
    TBrioECFNCRResposta& NCRResposta() { return *fsNCRResposta; }
    bool TemImpressoraCheque() const { return fsImprimeCheque; }
    bool TemLeitorCMC7() const { return fsLeituraCMC7; }

    void Ativar() override;
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Both arguments are non-const references, so the override can change the bytes read so far as
    // well as the deadline. The protocol's own test for a whole reply is ncr::RespostaCompleta.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

    rtl::TDateTime DataHora() override;
    std::string NumCupom() override;
    std::string NumECF() override;
    std::string NumLoja() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    double Subtotal() override;
    double TotalPago() override;
    std::string CNPJ() override;
    std::string IE() override;
    rtl::TDateTime DataMovimento() override;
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
    TBrioECFEstado Estado() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    bool HorarioVerao() override;
    bool ChequePronto() override;

    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    // Descricao is a non-const reference: the caller must pass a variable and may find its text
    // changed afterwards.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;

    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    // The using line above matters: without it this declaration would hide, by name, the other
    // VendeItem overloads of the base class.
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                   const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                   int CodDepartamento) override;
    void SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                         bool ImprimeVinculado, int CodMeioPagamento) override;
    void FechaCupom(const std::string& Observacao, int IndiceBMP) override;
    void CancelaCupom(int NumCOOCancelar) override;
    void CancelaItemVendido(int NumItem) override;

    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs, int IndiceBMP) override;
    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                  bool ImprimeVinculado) override;
    void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) override;
    void CancelaNaoFiscal() override;

    void AbreGaveta() override;
    void LeituraX() override;
    void ReducaoZ(rtl::TDateTime DataHora) override;
    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas) override;
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) override;
    std::string LeituraCMC7() override;
    using TBrioECFClass::MudaHorarioVerao;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void CorrigeEstadoErro(bool Reducao) override;
    // The argument types choose the kind of interval, so reduction numbers must be passed as
    // integers and dates as TDateTime.
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;

private:
    void Sincroniza();
    // New command with its parameters, sent; the reply stays in NCRResposta.
    void Comando(const std::string& Cmd, std::initializer_list<std::string> Params = {}, int TimeOut = 0);
    // Returns a copy, so the text outlives later commands that overwrite the shared reply.
    std::string Campo(const std::string& Cmd, std::initializer_list<std::string> Params, size_t N);
    double Dinheiro(const std::string& Cmd, const std::string& Param);
    // As Dinheiro, 0 when the printer is at rest.
    double DinheiroEmRepouso(const std::string& Cmd, const std::string& Param);
    void LeIdentificacao();
    std::string AchaSeqPagamento(const std::string& CodFormaPagto);
    // A text the component hands over unconverted, in the printer's code page. Item descriptions,
    // closing messages, report lines and table descriptions come already converted.
    std::string Texto(const std::string& S) { return CodificarPaginaDeCodigoECF(S); }

    std::string fsNumLoja;
    std::string fsCNPJ;
    std::string fsIE;
    // Text instead of a bool, so it has a state besides yes and no: it starts empty.
    std::string fsHorarioVerao;
    // Keep the same object from one command to the next: it holds the sequence number that
    // SetComando advances, and a fresh one would start again from 1. References given out by
    // NCRComando dangle once it is destroyed.
    std::unique_ptr<TBrioECFNCRComando> fsNCRComando;
    std::unique_ptr<TBrioECFNCRResposta> fsNCRResposta;
    // Both capability flags start false, so a false read before anything has set them does not
    // prove that the printer lacks the feature.
    bool fsImprimeCheque = false;
    bool fsLeituraCMC7 = false;
};

// Including this header registers nothing; the driver becomes known through a call to this
// function.
void RegistraDriverNCR();

}  // namespace ecf
