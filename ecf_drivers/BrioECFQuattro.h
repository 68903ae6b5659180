/*
 * Declares the driver class through which the rest of the program operates this printer model. It
 * replaces the virtual operations of TBrioECFClass for status, registers, sales, reports, cheques
 * and tables. EnviaComando_ECF and the two end-of-wait checks are overrides too, so base code that
 * calls them reaches this protocol. The private helpers read paged answers, single registers and
 * long serial reports, and the fields keep values between calls. RegistraDriverQuattro is a free
 * function that must be called explicitly.
 */
#pragma once
// Driver of the Quattro fiscal printers (model ecfQuattro), which speak the Sweda "ESC ." frame
// with their own refusal codes and registers.
#include <initializer_list>
#include <string>

#include "ecf/BrioECFClass.h"
#include "platform/rtl/Classes.h"

namespace ecf {

// All state is held by value, as strings, flags and one string list, so the class declares no
// destructor of its own.
class TBrioECFQuattro : public TBrioECFClass {
public:
    // explicit keeps a bare component pointer from turning silently into a driver.
    explicit TBrioECFQuattro(TBrioECFComponenteBase* AOwner);

    // Returns a reference to the field, not a copy: it follows later changes and is valid only
    // while the driver lives. Copy the string to compare it with the value after another command.
    const std::string& OldSeq() const { return fsOldSeq; }
    bool Fechando() const { return fsFechando; }
    // The cheque layouts, bank code + layout digits per line; loaded first when empty.
    rtl::TStringList& ModelosCheque();
    // Stores the layout file and loads the layouts from it.
    void SetArqFormato_ChequeTXT(const std::string& Value);
    // The layout digits of a bank; empty when it has none.
    std::string AchaModeloBanco(const std::string& Banco);

    void Ativar() override;
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Both parameters are non-const references, so the check can alter the reply gathered so far
    // and move the deadline that the waiting caller is using.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;
    // Receives only the deadline, because waiting for the printing to end gathers no reply text.
    bool VerificaFimImpressao(rtl::TDateTime& TempoLimite) override;

    TBrioECFEstado Estado() override;
    rtl::TDateTime DataHora() override;
    std::string NumCupom() override;
    std::string NumCCF() override;
    std::string NumCRO() override;
    std::string NumECF() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    std::string NumCRZ() override;
    std::string NumCOOInicial() override;
    int NumUltItem() override;
    rtl::TDateTime DataMovimento() override;
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalAcrescimos() override;
    double TotalIsencao() override;
    double TotalNaoTributado() override;
    double TotalSubstituicaoTributaria() override;
    double Subtotal() override;
    double TotalPago() override;
    std::string CNPJ() override;
    std::string IE() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    bool HorarioVerao() override;
    bool Arredonda() override;
    // Answers true without asking the printer, so a caller polling for an inserted cheque goes on
    // at once.
    bool ChequePronto() override { return true; }

    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    // Declaring this override would hide the other base overloads of the name, so the using line
    // above brings them back. MudaHorarioVerao and AchaICMSAliquota need theirs for the same
    // reason.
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
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                  bool ImprimeVinculado) override;
    void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) override;
    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas) override;
    void AbreGaveta() override;

    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora) override;
    // Two int arguments select the range by reduction number, while TDateTime arguments select the
    // overload by date.
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;
    // The text goes into Linhas, which the caller owns and must keep alive during the call.
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    using TBrioECFClass::MudaHorarioVerao;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void MudaArredondamento(bool Arredondar) override;
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) override;
    void CancelaImpressaoCheque() override;

    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    using TBrioECFClass::AchaICMSAliquota;
    // AliquotaICMS is a non-const reference, so the search may rewrite the caller's text. Pass a
    // variable, since a literal will not bind.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    // Descricao is also open to change by the driver, unlike Posicao, so the caller should read it
    // again afterwards.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;

private:
    // One page to read: the command that requests it and the range of its answer to keep. Comando
    // is a plain pointer that owns nothing, so the text must outlive the LePaginas call, as a
    // string literal does.
    struct TTrecho {
        const char* Comando;
        size_t De, Ate;
    };
    // Characters De..Ate of each page in turn, each later page only while the pages begin with
    // Prefixo; Todas tells whether every page was read.
    std::string LePaginas(std::initializer_list<TTrecho> Paginas, const char* Prefixo, bool* Todas = nullptr);
    std::string Registro(const char* Numero);
    std::string Status();  // "28"
    void LeituraSerial(const std::string& Comando, rtl::TStringList& Linhas);
    std::string Aguarda(const std::string& cmd, int TimeOutMinimo);
    void CarregaModelosCheque();

    // Starts as a space, which keeps a value not yet set distinct from a letter.
    char fsArredonda = ' ';
    // This string and the ones below start empty, so empty means that nothing has been stored yet.
    std::string fsNumVersao;
    std::string fsNumCRO;
    std::string fsNumECF;
    std::string fsOldSeq;
    bool fsFechando = false;
    // ModelosCheque() hands this list out by mutable reference. Being empty is what triggers the
    // load, so a caller that clears it causes a new load on the next access.
    rtl::TStringList fsModelosCheque;
    std::string fsArqFormato_ChequeTXT;
};

// Nothing in this header registers the driver by itself; the program has to call this before it
// can count on the registration.
void RegistraDriverQuattro();

}  // namespace ecf
