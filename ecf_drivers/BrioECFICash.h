/*
 * Declares the driver that maps the generic printer interface of TBrioECFClass onto this model's
 * commands. Callers work through the base class; the overrides split into the serial exchange, the
 * getters, the documents and the tables. They share the status of the last command, a few
 * remembered identification numbers and a flag that picks the answer layout. The registration
 * function at the end makes the class available to the component.
 */
#pragma once
// Driver of the ICash fiscal printers (model ecfICash).
#include <string>
#include <vector>

#include "ecf/BrioECFClass.h"

namespace ecf {

// One object holds one conversation with one printer: the status fields and the layout flag change
// with each command, with no locking, so calls from several threads would mix their answers.
class TBrioECFICash : public TBrioECFClass {
public:
    explicit TBrioECFICash(TBrioECFComponenteBase* AOwner);

    // Status of the latest command, not of the present moment; it is NUL before the first command
    // and when no status arrived.
    char ST1() const { return static_cast<char>(fsST1); }
    char ST2() const { return static_cast<char>(fsST2); }

    // Throws if there is no serial port or the printer gives no version; after a failed version
    // query the driver is inactive again.
    void Ativar() override;
    // Returns the data without status, framing or checksum. It throws EBrioECFSemResposta both
    // when the printer stays silent and when it reports an error, so the data is valid whenever
    // the call returns.
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Retorno is the buffer being filled and may be emptied here when its checksum fails. The time
    // limit is left untouched.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

    TBrioECFEstado Estado() override;
    rtl::TDateTime DataHora() override;
    std::string NumCupom() override;
    std::string NumCOOInicial() override;
    std::string NumCRO() override;
    std::string NumECF() override;
    std::string NumLoja() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    std::string CNPJ() override;
    std::string IE() override;
    rtl::TDateTime DataMovimento() override;
    double GrandeTotal() override;
    std::string NumCRZ() override;
    std::string NumGNF() override;
    std::string NumCCF() override;
    std::string NumGRG() override;
    std::string NumCDC() override;
    double VendaBruta() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalAcrescimos() override;
    double TotalSubstituicaoTributaria() override;
    double TotalIsencao() override;
    double TotalNaoTributado() override;
    double Subtotal() override;
    double TotalPago() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    bool HorarioVerao() override;
    bool Arredonda() override { return true; }

    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    // ValorDescontoAcrescimo must be positive to have an effect; its direction comes from
    // DescontoAcrescimo and its unit from TipoDescontoAcrescimo, where "%" means a percentage and
    // other values an amount.
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                   const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                   int CodDepartamento) override;
    void CancelaItemVendido(int NumItem) override;
    void CancelaCupom(int NumCOOCancelar) override;
    // Here the sign of the value carries the direction: negative for a discount, positive for a
    // surcharge.
    void SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                         bool ImprimeVinculado, int CodMeioPagamento) override;
    void FechaCupom(const std::string& Observacao, int IndiceBMP) override;

    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                  bool ImprimeVinculado) override;
    void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) override;
    void CancelaNaoFiscal() override;
    void Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                 const std::string& DescricaoFPG, int IndiceBMP) override;
    void Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                    const std::string& DescricaoFPG, int IndiceBMP) override;

    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas) override;
    void IdentificaOperador(const std::string& Nome) override;
    void AbreGaveta() override;
    using TBrioECFClass::MudaHorarioVerao;
    // Flips the setting whatever it is now; the overload below sets it to a wanted value.
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;

    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;

    void CarregaAliquotas() override;
    // The totals arrive in the same register answers as the rates, so refreshing them means
    // reloading the table, which replaces the entries; pointers obtained earlier should not be
    // kept. The payment and receipt totals work the same way.
    void LerTotaisAliquota() override { CarregaAliquotas(); }
    using TBrioECFClass::AchaICMSAliquota;
    // The argument is both input and output, and is rewritten even when the result is null.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    // Throws on each call, as the rates can be set only under technical intervention.
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override { CarregaFormasPagamento(); }
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override { CarregaComprovantesNaoFiscais(); }
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;

private:
    // May be called at any stage of a document; it does nothing once the customer has been sent or
    // while no document number is set.
    void EnviaConsumidor();
    // The closing message as blocks of four lines of "0" + 48 characters.
    std::vector<std::string> BlocosMensagem(const std::string& Texto) const;
    // For commands that answer with long text; the others go through EnviaComando directly.
    std::string Leitura(const std::string& cmd, int TimeOutMinimo);
    // Takes two complete register commands, such as "67036", not bare register numbers.
    double Soma(const char* a, const char* b);

    // Last byte received in reply to a frame, or 0 when none came; the send loop runs until it
    // equals ACK.
    int fsACK = 0;
    // Both status bytes are stored as unsigned values in an int, so codes above 127 stay positive;
    // ST1() and ST2() turn them back into characters.
    int fsST1 = 0;
    int fsST2 = 0;
    // These four are filled on first request and then reused, which saves a command on each later
    // call. Empty means not yet known.
    std::string fsNumVersao;
    std::string fsNumCRO;
    std::string fsNumECF;
    std::string fsNumLoja;
    // True only for the length of one text reading: Leitura sets it and EnviaComando_ECF clears
    // it, even on failure.
    bool fsLeDadosSerial = false;
    bool fsVinculado = false;
};

void RegistraDriverICash();

}  // namespace ecf
