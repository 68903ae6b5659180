/*
 * Adapts the common interface of TBrioECFClass to this command set, so callers sell, take payment,
 * report and read counters through the base's virtual methods. Framing of commands and decoding of
 * replies are left to the sweda functions of the protocol header, while the memory file exports go
 * through a dynamic library. Those exports share one route: ExecutaDLL binds the library
 * functions, releases the driver's port, runs the given call and then restores the driver. State
 * about the printer and the current receipt lives in the private fields, whose starting values (a
 * blank letter, swdNenhum, -1) stand for nothing known yet.
 */
#pragma once
// Driver of the Sweda fiscal printers of the "ESC ." command set (model ecfSweda): the 7000 and
// 9000 families and the thermal ST series.
#include <functional>
#include <initializer_list>
#include <string>

#include "ecf/BrioECFClass.h"
#include "platform/dll/Dll.h"
#include "ecf_drivers/BrioECFSwedaProtocolo.h"

namespace ecf {

// The serial port has two users, this driver and the maker's library, and only one may hold it at
// a time. Code added here that calls an xECF_ function has to go through ExecutaDLL, which keeps
// that alternation and brings the driver back afterwards.
class TBrioECFSweda : public TBrioECFClass {
public:
    explicit TBrioECFSweda(TBrioECFComponenteBase* AOwner);

    // The firmware generation; detected while still swdNenhum.
    TBrioECFSwedaVersao VersaoSweda();
    // Blank until the letter is known. SubModelo and DetectaGeracao take such a letter, and for
    // 'B' ClassificaResposta ignores the fifth character of a printer refusal, so a wrong letter
    // changes how errors are read.
    char ModeloSweda() const { return fsModeloSweda; }
    // Reads the same field as Arredonda(), but is const and not virtual, so it also works through
    // a const reference to the driver.
    bool ArredondaSweda() const { return fsArredonda; }
    // Gives the stored figure as it stands, which can be negative. EstadoDoStatus treats a paid
    // total of 0 or more as a payment stage, so do not turn -1 into 0 before handing it on.
    double TotalPagoCorrente() const { return fsTotalPago; }
    // Returned by reference, so it follows later changes of the field and dies with the driver;
    // copy it to compare an older sequence with a newer one. ClassificaResposta expects a sequence
    // of four characters.
    const std::string& OldSeq() const { return fsOldSeq; }

    void Ativar() override;
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Both arguments are non-const references: an override can edit the text received so far as
    // well as move the deadline, so callers must not assume either is unchanged afterwards.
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

    // Counters, totals and identification from the counter pages ("27x"), table pages ("29x")
    // and the status page ("28").
    std::string NumCupom() override;
    std::string NumCCF() override;
    std::string NumGNF() override;
    std::string NumGRG() override;
    std::string NumCDC() override;
    std::string NumCRO() override;
    std::string NumECF() override;
    std::string NumSerie() override;
    std::string NumCRZ() override;
    std::string NumCOOInicial() override;
    std::string NumReducoesZRestantes() override;
    int NumUltItem() override;
    rtl::TDateTime DataMovimento() override;
    rtl::TDateTime DataHoraSB() override;
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalAcrescimos() override;
    double TotalAcrescimosISSQN() override;
    double TotalCancelamentosISSQN() override;
    double TotalDescontosISSQN() override;
    double TotalTroco() override;
    double TotalIsencao() override;
    double TotalNaoTributado() override;
    double TotalSubstituicaoTributaria() override;
    double TotalSubstituicaoTributariaISSQN() override;
    double TotalNaoTributadoISSQN() override;
    double TotalIsencaoISSQN() override;
    std::string CNPJ() override;
    std::string IE() override;
    std::string IM() override;
    std::string UsuarioAtual() override;
    std::string Cliche() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    bool ChequePronto() override;

    // Tables read from the table pages ("29x") with their totals from counter pages ("27x").
    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    using TBrioECFClass::AchaICMSAliquota;
    // The using line above keeps the base's other overloads reachable; without it this declaration
    // would hide them. The same holds for MudaHorarioVerao and VendeItem. AliquotaICMS is a
    // non-const reference, so pass a variable whose text may be rewritten.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    // Descricao is taken by non-const reference, as in ProgramaRelatorioGerencial and
    // ProgramaComprovanteNaoFiscal: a literal will not compile, and the caller's text may differ
    // after the call.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void CarregaRelatoriosGerenciais() override;
    void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;
    void LerTotaisRelatoriosGerenciais() override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    TBrioECFComprovanteNaoFiscal* AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                   bool IgnorarCase) override;

    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora) override;
    // The argument types pick the overload: two int values are reduction numbers, two TDateTime
    // values are a period. The serial readings follow the same pattern, so keep counters as int.
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos) override;
    void LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos) override;
    using TBrioECFClass::MudaHorarioVerao;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void MudaHorarioVerao() override;
    std::string LeituraCMC7() override;
    // Memory files through the maker's library CONVECF.DLL (BrioECFSwedaArquivos.cpp).
    void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    // The range goes to the library as COO numbers padded with zeros to six digits, with selector
    // "2"; the overload by date uses selector "1".
    void EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    // Works in two steps: the fiscal memory is downloaded to MF.BIN in the folder of NomeArquivo,
    // then the requested file is produced from it. An MF.BIN already in that folder is deleted, so
    // do not keep one there.
    void ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade) override;
    // TipoContador must be tpcCRZ or tpcCOO; another value throws before the port is touched. It
    // also sets the width of the numbers, four digits for CRZ and seven for COO.
    void ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade,
                        TBrioECFTipoContador TipoContador) override;
    // Unlike the other exports, this one ignores a failure to reactivate the driver once the
    // download has succeeded. A caller that goes on printing should check that the driver is
    // active.
    void ArquivoMF_Binario_DLL(const std::string& NomeArquivo) override;
    void CancelaImpressaoCheque() override;
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) override;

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
    // Shares its name with sweda::LeStatus, which decodes a reply already received. Inside the
    // class the plain name finds this member, so the decoder has to be called with its namespace.
    sweda::TSwedaStatus LeStatus();
    void EnviaDescontoItem(double Valor, double ValorTexto);
    std::string Montante(double Valor, int Digitos) const;
    // The reply of a page command when it begins with Prefixo; empty otherwise.
    std::string Pagina(const std::string& Comando, const char* Prefixo);
    // Digits De..Ate of a page as an amount (cents / 100); 0 when not a number.
    static double Valor(const std::string& Pag, size_t De, size_t Ate);
    // A counter of up to 3 reads 100 ms apart while empty, as Digitos digits.
    std::string Contador(const std::string& Comando, size_t De, size_t Ate, int Digitos);
    // The user pages "29H" to "29L": the last one in use.
    std::string PaginaUsuario();
    int TimeOutMemoria() const;
    // Characters De..Ate of each page in turn, while every page begins with Prefixo.
    struct TTrechoPagina {
        // A bare pointer that owns nothing: use string literals, or text that outlives the
        // LePaginas call.
        const char* Comando;
        size_t De, Ate;
    };
    // Completo may be left null, so it has to be tested before it is written.
    std::string LePaginas(std::initializer_list<TTrechoPagina> Paginas, const char* Prefixo, bool* Completo = nullptr);
    void LeituraSerial(const std::string& Comando, rtl::TStringList& Linhas);

    // Has to run before an xECF_ pointer is used. ExecutaDLL does it first on each export, while
    // the driver still has its port, so a missing library leaves the connection as it was.
    void CarregaFuncoesDLL();
    // Needs the pointers bound and the driver inactive. A result other than 1 becomes an
    // exception.
    void AbrePortaSerialDLL();
    // The port handed to the library around Chamada, then the file must exist (Funcao names it).
    void ExecutaDLL(const std::string& NomeArquivo, const std::string& Funcao, bool IgnoraReativacao,
                    const std::function<void()>& Chamada);
    // Inicial and Final arrive already as text, either dates or zero-padded counters, and are
    // passed on unchanged. ErroReproducao is the message for the second step and gets the result
    // code appended, so it should end ready for a number.
    void ArquivoOficial(const std::string& Inicial, const std::string& Final, const std::string& NomeArquivo,
                        const char* ErroReproducao);

    // The pointers below lead into this library, so they are usable only while it stays loaded.
    dll::TBiblioteca fsBibliotecaDLL;
    using TSemArgs = int (*)();
    using TDownloadMFD = int (*)(const char*, const char*, const char*, const char*, const char*);
    using TDownloadMF = int (*)(const char*);
    using TReproduzir = int (*)(const char*, const char*, const char*, const char*, const char*);
    // Null until CarregaFuncoesDLL binds it, like the four pointers after it. The results checked
    // by this driver use 1 for success and put other values in the error text.
    TSemArgs xECF_AbrePortaSerial = nullptr;
    TDownloadMFD xECF_DownloadMFD = nullptr;
    // The argument order differs from xECF_DownloadMFD: selector, start, end, output file and then
    // the memory file to read, whereas the download takes its output file first. As all five are
    // plain strings, the compiler cannot catch a swap.
    TReproduzir xECF_ReproduzirMemoriaFiscalMFD = nullptr;
    // Its result is not examined, since it runs as cleanup, even when opening the port has failed.
    TSemArgs xECF_FechaPortaSerial = nullptr;
    TDownloadMF xECF_DownloadMF = nullptr;

    std::string fsNumVersao;
    std::string fsNumCRO;
    std::string fsSubModeloECF;
    std::string fsNumECF;
    // A blank, like a zero character, makes DetectaGeracao return its default result instead of
    // choosing a generation.
    char fsModeloSweda = ' ';
    bool fsArredonda = false;
    int fsVinculado = 0;
    std::string fsOldSeq;
    // Negative rather than 0 at the start, because EstadoDoStatus accepts a total of exactly 0 as
    // a payment under way.
    double fsTotalPago = -1;
    std::string fsCMDVinculado;
    // The order of the enum's values matters: sweda::LeStatus compares with "<= swdA" to choose
    // where the document fields begin, so a new generation must be placed with that in mind.
    TBrioECFSwedaVersao fsVersaoSweda = swdNenhum;
    rtl::TDateTime fsEsperaMinima = 0;
    bool fsEmVinculado = false;
};

void RegistraDriverSweda();

}  // namespace ecf
