/*
 * Implements the generic fiscal printer interface of TBrioECFClass for the Daruma models. Two
 * routes lead to the device: the protected command methods exchange text with the printer through
 * the driver's own port, while the memory-file and bitmap methods hand that port to the maker's
 * library. On the second route ExecutaDLL binds the library functions, configures them,
 * deactivates the driver, runs one call, then unloads the library and restores the earlier state.
 * Version, model and last error codes are kept in fields, which the inline helpers read without a
 * new exchange with the printer.
 */
#pragma once
// Driver of the Daruma fiscal printers: the MFD family (FS-600, FS-2100T,
// FS-700, MACH), the FS-2000 and the FS-345/FS-315. The wire protocol lives in
// BrioECFDarumaProtocolo.h.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ecf/BrioECFClass.h"
#include "platform/dll/Dll.h"

namespace ecf {

// The enumerators are numbered from 0 in this order, so fs315 is 0, fsMACH1 is 9 and fsIndefinido
// is 12. Inserting one in the middle shifts the later values, which matters to code that compares
// models by order or stores the number. fsIndefinido is what the driver holds before a model is
// assigned, so a switch over the model has to allow for it.
enum TBrioModelosDaruma {
    fs315, fs345, fs2000, fs600, fs2100T, fs600USB, fs700L, fs700H, fs700M, fsMACH1, fsMACH2, fsMACH3, fsIndefinido
};

// An override hides the base overloads of the same name. The using-declarations at the top make
// the base versions of those five names callable again through this type; without them, a call
// that fits only a base signature would not compile or would convert its arguments to fit an
// overload declared here. A new override of an overloaded base method needs the same treatment.
class TBrioECFDaruma : public TBrioECFClass {
public:
    using TBrioECFClass::AchaICMSAliquota;
    using TBrioECFClass::LeituraMemoriaFiscal;
    using TBrioECFClass::LeituraMemoriaFiscalSerial;
    using TBrioECFClass::LeituraMFDSerial;
    using TBrioECFClass::MudaHorarioVerao;

    explicit TBrioECFDaruma(TBrioECFComponenteBase* AOwner);
    ~TBrioECFDaruma() override;

    // Extended error text of the MFD family.
    static std::string DescricaoErroEstendido(int Codigo);

    std::string NumVersao() override;
    std::string SubModeloECF() override;
    // Returns the stored model and asks the printer nothing, so it yields fsIndefinido until
    // fsModeloDaruma has been assigned.
    TBrioModelosDaruma ModeloDaruma() const { return fsModeloDaruma; }
    // The three code accessors return fields and start no exchange. They show what was stored
    // last, so read them right after the command of interest, before another command can store new
    // codes.
    int Erro() const { return fsErro; }
    int ErroSTD() const { return fsErroSTD; }
    int CodAviso() const { return fsCodAviso; }
    // Hands out a reference, not a copy: changes made through it reach the driver's own list, and
    // the reference must not outlive the driver.
    TBrioECFComprovantesNaoFiscais& ComprovantesNaoFiscaisVinculado();

    // The two decimal setters have empty bodies: the number passed in is dropped and nothing in
    // the driver changes, so a caller cannot rely on them to alter how a price or quantity is
    // sent.
    void SetDecimaisPreco(int) override {}
    void SetDecimaisQtd(int) override {}

    void Ativar() override;
    std::string RetornaInfoECF(const std::string& Registrador) override;
    void ComutaOnLine();

    // Getters.
    TBrioECFEstado Estado() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    rtl::TDateTime DataHora() override;
    std::string NumCupom() override;
    std::string NumCCF() override;
    std::string NumECF() override;
    std::string NumCRO() override;
    std::string NumCRZ() override;
    std::string NumSerie() override;
    std::string NumCOOInicial() override;
    int NumUltItem() override;
    double Subtotal() override;
    double TotalPago() override;
    double GrandeTotal() override;
    double VendaBruta() override;
    std::string NumReducoesZRestantes() override;
    std::string NumGNF() override;
    std::string NumGRG() override;
    std::string NumCDC() override;
    std::string NumCFC() override;
    std::string NumLoja() override;
    std::string NumSerieMFD() override;
    std::string PAF() override;
    double TotalTroco() override;
    double TotalDescontos() override;
    double TotalAcrescimos() override;
    double TotalCancelamentos() override;
    double TotalDescontosISSQN() override;
    double TotalAcrescimosISSQN() override;
    double TotalCancelamentosISSQN() override;
    double TotalDescontosOPNF() override;
    double TotalAcrescimosOPNF() override;
    double TotalCancelamentosOPNF() override;
    double TotalSubstituicaoTributaria() override;
    double TotalIsencao() override;
    double TotalNaoTributado() override;
    double TotalSubstituicaoTributariaISSQN() override;
    double TotalIsencaoISSQN() override;
    double TotalNaoTributadoISSQN() override;
    std::string CNPJ() override;
    std::string IE() override;
    std::string IM() override;
    std::string Cliche() override;
    std::string UsuarioAtual() override;
    rtl::TDateTime DataHoraSB() override;
    rtl::TDateTime DataMovimento() override;
    rtl::TDateTime DataHoraUltimaReducaoZ() override;
    bool HorarioVerao() override;
    bool Arredonda() override;
    bool ParamDescontoISSQN() override;

    // Fiscal coupon.
    void AbreCupom() override;
    void LegendaInmetroProximoItem() override;
    // Default arguments of a virtual method are taken from the static type of the object, not from
    // the override that runs. A call through a TBrioECFClass pointer uses the defaults declared
    // there, so the ones written here should stay equal to the base's; otherwise the same call
    // would send different values depending on the pointer type. This holds for the other
    // overrides with defaults too.
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF, double Qtd,
                   double ValorUnitario, double ValorDescontoAcrescimo = 0, const std::string& Unidade = {},
                   const std::string& TipoDescontoAcrescimo = "%", const std::string& DescontoAcrescimo = "D",
                   int CodDepartamento = -1) override;
    void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo = 0, const std::string& DescontoAcrescimo = "D",
                                       const std::string& TipoDescontoAcrescimo = "%", int NumItem = 0) override;
    void SubtotalizaCupom(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {}) override;
    void CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                         bool ImprimeVinculado = false, int CodMeioPagamento = 0) override;
    void EstornaPagamento(const std::string& CodFormaPagtoEstornar, const std::string& CodFormaPagtoEfetivar,
                          double Valor, const std::string& Observacao = {}) override;
    void FechaCupom(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    void CancelaCupom(int NumCOOCancelar = 0) override;
    void CancelaItemVendido(int NumItem) override;
    void CancelaItemVendidoParcial(int NumItem, double Quantidade) override;
    void CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto = "D") override;
    void FechaRelatorio() override;

    // Non-fiscal documents and reports.
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs = {}, int IndiceBMP = 0) override;
    void AbreNaoFiscal(const std::string& CPF_CNPJ = {}, const std::string& Nome = {},
                       const std::string& Endereco = {}) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs = {}) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {}) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                                  bool ImprimeVinculado = false) override;
    void FechaNaoFiscal(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    void CancelaNaoFiscal() override;
    void CancelaItemNaoFiscal(int AItem) override;
    void Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                 const std::string& DescricaoFPG, int IndiceBMP = 0) override;
    void Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                    const std::string& DescricaoFPG, int IndiceBMP = 0) override;
    void AbreRelatorioGerencial(int Indice = 0) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void SegundaViaVinculado() override;
    void ReimpressaoVinculado() override;
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao = {}) override;
    void CancelaImpressaoCheque() override;
    TBrioECFComprovanteNaoFiscal* AchaCNFVincIndice(const std::string& Indice);
    TBrioECFComprovanteNaoFiscal* AchaCNFVincDescricao(const std::string& Descricao);

    // Readings.
    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora = 0) override;
    std::string DadosUltimaReducaoZ() override;
    void AbreGaveta() override;
    void IdentificaOperador(const std::string& Nome) override;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void MudaArredondamento(bool Arredondar) override;
    void ImpactoAgulhas(int NivelForca = 2) override;
    void CortaPapel(bool CorteParcial = false) override;
    bool DecodificaTexto(char Operacao, const std::string& Texto, std::string& Resposta) override;
    // The date and the reduction-number readings differ only in the type of the first two
    // arguments. Two int values match the second overload exactly, so a date must be passed as a
    // TDateTime; a date kept as a plain integer would be read as a reduction number.
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false) override;
    // The lines go into a list that belongs to the caller, who must keep it alive for the whole
    // reading.
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;
    // When the caller names no kinds, the set holds just docTodos, not every single kind. Code
    // that tests the set for one particular kind therefore has to consider docTodos as well.
    void LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos = {docTodos}) override;
    void LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos = {docTodos}) override;
    // One character per document kind from docRZ to docLMF, padded with "1" to 31.
    static std::string MascaraDocumentos(TBrioECFTipoDocumentoSet Documentos);

    // Tables.
    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    // The rate is taken by non-const reference, so the method may rewrite the caller's text. Pass
    // a variable, not a literal, and do not assume that it still holds the original text
    // afterwards.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void CarregaTotalizadoresNaoTributados() override;
    void LerTotaisTotalizadoresNaoTributados() override;
    void CarregaFormasPagamento() override;
    void CarregaComprovantesNaoFiscais() override;
    void CarregaRelatoriosGerenciais() override;
    void ProgramaAliquota(double Aliquota, char Tipo = 'T', const std::string& Posicao = {}) override;
    // Descricao is a non-const reference here and in the two similar methods for non-fiscal
    // receipts and management reports, so the caller's text may come back changed. Keep a copy if
    // the original wording is needed later.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado = true,
                                const std::string& Posicao = {}) override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo = {},
                                      const std::string& Posicao = {}) override;
    void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao = {}) override;
    void LerTotaisRelatoriosGerenciais() override;
    void LerTotaisFormaPagamento() override;
    void LerTotaisComprovanteNaoFiscal() override;
    double TotalNaoFiscal() override;

    // Memory files and settings through the maker's library DarumaFrameWork.dll
    // (BrioECFDarumaArquivos.cpp).
    void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    // The int overload selects by COO and the TDateTime overload by date. Both go through
    // ExecutaDLL and end in the same generated file, so a change to one usually belongs in the
    // other.
    void EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    void ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade) override;
    void ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade,
                        TBrioECFTipoContador TipoContador) override;
    void ArquivoMF_Binario_DLL(const std::string& NomeArquivo) override;
    void ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                const std::string& StrInicial, const std::string& StrFinal) override;
    void PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& DirArquivos,
                          const std::string& NumeroSerie) override;
    void ProgramarBitmapPromocional(int AIndice, const std::string& APathArquivo,
                                    TBrioAlinhamento AAlinhamento) override;
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) override;
    static std::string DescricaoRetornoDLL(int Codigo);

    // Tags.
    std::string TraduzirTag(const std::string& ATag) override;
    std::string TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) override;

protected:
    std::string EnviaComando_ECF(const std::string& cmd) override;
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;
    bool VerificaFimImpressao(rtl::TDateTime& TempoLimite) override;

    // One exchange with the printer, raising its error.
    std::string ExecutaComando(const std::string& cmd);
    void LimpaPagamento();
    bool UsaModoPreVenda();
    std::string GetRet244();
    // The totals and counters of the non-fiscal receipts (part of every payment-form totals read).
    void LerTotaisCNF();
    // Compares the stored version text and does not query the printer. The text has to be exactly
    // "2000"; while fsNumVersao is still empty the answer is false, so the version must be loaded
    // before any branch that depends on it.
    bool FS2000() { return fsNumVersao == "2000"; }
    // Gives the version as a number for range tests. FS345Novo asks for more than 344, so 345
    // passes and 315 does not, and it first rules out the MFD family and the FS-2000, whose 2000
    // would otherwise pass the same test.
    int VersaoInt() const;
    // The reply with every print-control sequence removed.
    std::string RemoveComandosImpressao(const std::string& Texto) const;
    // The bitmap index to print with Texto (0 when the text holds a bar code).
    int VerificaIndiceBMP(int Indice, const std::string& Texto);
    // Takes the parameters of Sangria and Suprimento plus EhSangria, which tells the two
    // operations apart, so that both can share one body.
    void SangriaSuprimento(bool EhSangria, double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                           const std::string& DescricaoFPG, int IndiceBMP);
    // Sum of the totals of the non-taxed totalisers of that prefix, reloaded first.
    double SomaNaoTributado(const std::string& Prefixo);
    // FS-345 printers after the FS-315.
    bool FS345Novo() { return !fpMFD && !FS2000() && VersaoInt() > 344; }
    // The reply of ESC + cmd when it begins with ":" (and, with Eco, the command again); else empty.
    std::string LeEsc(const std::string& cmd, bool Eco = false);
    // Both limits arrive as text, which lets dates and reduction numbers use the same parameters.
    // Linhas is a pointer, unlike the reference in the public serial readings, so it can be null
    // when there is no list to fill.
    void LeituraMF(const std::string& Inicial, const std::string& Final, bool Simplificada, bool Serial,
                   int TimeOutSeg, rtl::TStringList* Linhas);
    void PreencheRespostas(const std::string& Resposta,
                           std::initializer_list<std::tuple<const char*, int, int, bool>> Campos);

    // Has to run before ConfiguraDLL or any library call, because those go straight through the
    // pointers without testing them for null.
    void CarregaFuncoesDLL();
    // Ends the period in which the function pointers may be used; a later library call needs
    // CarregaFuncoesDLL again.
    void DescarregaDLL();
    // Pasta is the folder in which the library is told to put its files; an empty one selects the
    // folder of the running program. It throws when the library refuses a setting, so the caller
    // has to unload the library on that path as well.
    void ConfiguraDLL(const std::string& Pasta);
    // The library call between the port's hand-over and its return (binding, configuration and
    // deactivation inside the protected part unless ForaDaProtecao).
    void ExecutaDLL(const std::string& Pasta, bool ForaDaProtecao, const std::function<void()>& Chamada);
    // Common body of the ArquivoMFD_DLL overloads. Inicial and Final must already be in the form
    // the library takes for TipoContador, and ArquivoGerado is the bare file name expected in the
    // folder of NomeArquivo. VerificaArquivo decides whether that file must exist and be copied to
    // NomeArquivo.
    void ArquivoATO(const std::string& Finalidade, const std::string& TipoContador, const std::string& Inicial,
                    const std::string& Final, const std::string& NomeArquivo, const std::string& ArquivoGerado,
                    bool VerificaArquivo);

    // Holds the loaded library. The function pointers below point into it and are valid only while
    // it stays loaded, which is why DescarregaDLL clears them together with it.
    dll::TBiblioteca fsBibliotecaDLL;
    using TFuncao1 = int (*)(const char*);
    using TFuncao2 = int (*)(const char*, const char*);
    using TFuncao3 = int (*)(const char*, const char*, const char*);
    using TFuncao4 = int (*)(const char*, const char*, const char*, const char*);
    using TFuncao7 = int (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                             const char*);
    // The number in each TFuncao alias is its count of text arguments, and each alias returns an
    // int. The type chosen for a pointer has to match the exported function exactly: the compiler
    // cannot check it, and a wrong count would pass garbage to the library or damage the stack.
    TFuncao1 xeDefinirModoRegistro_Daruma = nullptr;
    TFuncao2 xregAlterarValor_Daruma = nullptr;
    TFuncao3 xrGerarEspelhoMFD_ECF_Daruma = nullptr;
    TFuncao4 xrGerarRelatorio_ECF_Daruma = nullptr;
    TFuncao7 xrGerarRelatorioOffline_ECF_Daruma = nullptr;
    TFuncao1 xrEfetuarDownloadMF_ECF_Daruma = nullptr;
    TFuncao4 xrEfetuarDownloadMFD_ECF_Daruma = nullptr;
    TFuncao3 xeCarregarBitmapPromocional_ECF_Daruma = nullptr;
    // Kept as an untyped address, so it cannot be called without first casting it to a function
    // type.
    void* xeDefinirProduto = nullptr;

    // FS2000 depends on this text, so storing a different version changes which branches the
    // driver takes from then on.
    std::string fsNumVersao;
    std::string fsNumECF;
    std::string fsNumLoja;
    std::string fsUsuarioAtual;
    std::string fsNumCupom;
    std::string fsNumCCF;
    int fsNumUltimoItem = 0;
    double fsSubTotal = 0;
    // Starts as a blank, which equals no letter, so a test for a particular answer fails until a
    // value has been stored.
    char fsArredonda = ' ';
    double fsTotalAPagar = -987654;
    bool fsEmPagamento = false;
    // Owned by the driver and null at first, so the list has to be created before anything
    // dereferences it. It is freed with the driver, and pointers to its items die with it.
    std::unique_ptr<TBrioECFComprovantesNaoFiscais> fsCNFVinc;
    char fsTipoRel = ' ';
    bool fsEsperaFFCR = false;
    std::array<std::string, 23> fsComandosImpressao;
    // Starts undefined so that a printer that has not been identified is not taken for fs315, the
    // enumerator with value 0.
    TBrioModelosDaruma fsModeloDaruma = fsIndefinido;
    std::string fsSubModeloECF;
    std::string fsRet244;
    std::string fsNumCRO;
    int fsErro = 0;
    int fsErroSTD = 0;
    int fsCodAviso = 0;
};

// Registers the driver for ecfDaruma with the component.
void RegistraDriverDaruma();

}  // namespace ecf
