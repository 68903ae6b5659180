/*
 * Declares a fiscal printer driver that plugs into the generic TBrioECFClass by overriding its
 * virtual operations: sales receipts, reports, non-fiscal receipts, registers, totals and cheques.
 * Commands go out through EnviaComando_ECF, while an acknowledge value and three status values are
 * kept in fields that simple getters expose. Many totals are cut by fixed byte position out of one
 * shared reply, and other values are asked for by register number through RetornaInfoECF. Memory
 * files take another path: functions of the maker's library are called through pointers while that
 * library holds the serial port. Free functions at the end serve formatting tags and bar codes
 * without needing a driver object of this class.
 */
#pragma once
// Driver of the Bematech fiscal printers (model ecfBematech).
#include <functional>
#include <string>

#include "ecf/BrioECFClass.h"
#include "platform/cheque/BrioCHQ.h"
#include "platform/dll/Dll.h"

namespace ecf {

// One object stands for one printer session. It mixes live queries with values remembered from
// earlier replies, so code that changes the printer's totals or setup must also think of the
// fields that hold the old answer.
class TBrioECFBematech : public TBrioECFClass {
public:
    // The key pair for the library is read during construction, so a later edit of config.ini has
    // no effect on a living driver until LeChavesDLL or SetChavesDLL is called. The constructor is
    // explicit, so an owner pointer does not turn into a driver by implicit conversion.
    explicit TBrioECFBematech(TBrioECFComponenteBase* AOwner);

    // This getter and the three status getters after it return stored fields and send nothing to
    // the printer. They describe the last exchange that set them, and are 0 on a new driver.
    int ACK() const { return fsACK; }
    int ST1() const { return fsST1; }
    int ST2() const { return fsST2; }
    int ST3() const { return fsST3; }
    int BytesResp() const { return fsBytesResp; }
    // Stores the value as given, with no range check.
    void SetBytesResp(int Value) { fsBytesResp = Value; }
    bool FS25MFD() const { return fs25MFD; }
    // The owner number; "1" while inactive.
    std::string Prop();

    void Ativar() override;
    std::string NumVersao() override;
    std::string NumSerie() override;
    std::string RetornaInfoECF(const std::string& Registrador) override;

    TBrioECFEstado Estado() override;
    bool MovimentosVemDosComandos() const override { return true; }
    // A sale is a sequence of separate calls: open the receipt, sell items, subtotal, register
    // payments, close. The printer keeps the receipt open between them, so a failure midway leaves
    // a document that still has to be finished or cancelled.
    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    // The using-declaration just before this keeps the base class's other VendeItem overloads
    // reachable; without it, this override would hide them from callers that hold a
    // TBrioECFBematech.
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                   const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                   int CodDepartamento) override;
    // The signature has to match the base virtual exactly, and override turns a mismatch into a
    // compile error. Call sites have no such help: long runs of neighbouring parameters share the
    // type double or string, so two swapped arguments still compile.
    void VendeItemEx(
        const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaICMS, double Qtd,
        double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
        const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo, int CodDepartamento,
        const std::string& EAN13, int CasasDecimaisQtde, int CasasDecimaisValor, char ArredondaTrunca,
        const std::string& NCM, const std::string& CFOP, const std::string& InformacaoAdicional,
        double TotalDosTributos, int OrigemProduto, const std::string& CST_ICMS, int ModalidadeBCICMS,
        double PercentualReducaoBCICMS, const std::string& CSOSN, double ValorBaseCalculoSN,
        double ValorICMSRetidoSN, double AliquotaCalculoCreditoSN, double ValorCreditoICMSSN,
        const std::string& ItemListaServico, const std::string& CodigoISS, const std::string& NaturezaOperacaoISS,
        int IndicadorIncentivoFiscalISS, const std::string& CodigoIBGE, int ModalidadeBCICMSST,
        double PercentualMargemICMSST, double PercentualReducaoBCICMSST, double ValorReducaoBCICMSST,
        double AliquotaICMSST, double ValorICMSST, double ValorICMSDesonerado, int MotivoDesoneracaoICMS,
        const std::string& CST_PIS, double BaseCalculoPIS, double AliquotaPIS, double ValorPIS,
        double QuantidadeVendidaPIS, double ValorAliquotaPIS, const std::string& CST_COFINS,
        double BaseCalculoCOFINS, double AliquotaCOFINS, double ValorCOFINS, double QuantidadeVendidaCOFINS,
        double ValorAliquotaCOFINS, const std::string& CEST) override;
    // The two text parameters come in the reverse order of VendeItem: here DescontoAcrescimo
    // precedes TipoDescontoAcrescimo. Both are const std::string&, so passing them in the
    // VendeItem order compiles without a warning.
    void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                       const std::string& TipoDescontoAcrescimo, int NumItem) override;
    void CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) override;
    void CancelaItemVendido(int NumItem) override;
    void SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                         bool ImprimeVinculado, int CodMeioPagamento) override;
    void FechaCupom(const std::string& Observacao, int IndiceBMP) override;
    void CancelaCupom(int NumCOOCancelar) override;
    void CorrigeEstadoErro(bool Reducao) override;

    // A report is opened, fed with lines and closed with FechaRelatorio. The linked receipt has
    // its own open and line methods in this class but no close of its own. The private EnviaLinhas
    // serves the text of both kinds and tells them apart by its Vinculado flag.
    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void FechaRelatorio() override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;

    // Takes the item, its value, the payment method and the closing note in one call, as opposed
    // to the step-by-step methods that follow.
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs, int IndiceBMP) override;
    // Starts the stepwise form: open, register items, subtotal, pay, close, with CancelaNaoFiscal
    // as the way out. Data given in one step and needed in a later one has to survive in the
    // driver between the calls.
    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                  bool ImprimeVinculado) override;
    void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) override;
    void CancelaNaoFiscal() override;

    void AbreGaveta() override;
    void CortaPapel(bool CorteParcial) override;
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) override;
    // Answers from the stored field without asking the printer, and returns a copy.
    std::string PAF() override { return fsPAF; }
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void MudaArredondamento(bool Arredondar) override;
    void ImpactoAgulhas(int NivelForca) override;
    bool HorarioVerao() override;
    void LeituraX() override;
    void ReducaoZ(rtl::TDateTime DataHora) override;

    void CarregaAliquotas() override;
    void CarregaFormasPagamento() override;
    // There is no separate reading of totals: the whole payment method list is loaded again.
    // CarregaFormasPagamento must therefore keep delivering the totals together with the
    // descriptions, or this method would stop refreshing them.
    void LerTotaisFormaPagamento() override { CarregaFormasPagamento(); }

    using TBrioECFClass::AchaICMSAliquota;
    // AliquotaICMS is a non-const reference, so the search may rewrite the caller's text. Pass a
    // variable and use its value after the call; a string literal does not bind to this overload.
    // The using-declaration above it keeps the base overloads visible.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void LerTotaisAliquota() override;
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    void CarregaComprovantesNaoFiscais() override;
    // Same arrangement as for payment methods: refreshing the totals means a full reload of the
    // list.
    void LerTotaisComprovanteNaoFiscal() override { CarregaComprovantesNaoFiscais(); }
    void CarregaRelatoriosGerenciais() override;
    void LerTotaisRelatoriosGerenciais() override { CarregaRelatoriosGerenciais(); }
    // The lines come back through the caller's own list, which has to exist before the call. The
    // other methods with a Linhas list work the same way.
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos) override;
    void LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos) override;
    std::string DadosUltimaReducaoZ() override;
    // Descricao is a non-const reference here and in the two other Programa methods that take a
    // description, so the caller's text may differ after the call. Keep a copy if the original
    // wording is still needed.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    using TBrioECFClass::AchaFPGDescricao;
    TBrioECFFormaPagamento* AchaFPGDescricao(const std::string& Descricao, bool BuscaExata, bool IgnorarCase,
                                             bool IgnorarAcentos) override;
    void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;
    double VendaBruta() override;
    std::string NumCOOInicial() override;
    // The partial-totals reply, read once after each change.
    const std::string& TotalizadoresParciais();

    rtl::TDateTime DataHora() override;
    rtl::TDateTime DataMovimento() override;
    rtl::TDateTime DataHoraUltimaReducaoZ() override;
    std::string NumCRO() override;
    std::string NumCRZ() override;
    std::string NumECF() override;
    std::string NumLoja() override;
    std::string NumCCF() override;
    std::string NumGNF() override;
    std::string NumCFC() override;
    std::string NumNCN() override;
    // A fixed answer; no register is read for this counter.
    std::string NumCCDC() override { return "0000"; }
    std::string NumSerieMFD() override;
    std::string CNPJ() override;
    std::string IE() override;
    std::string IM() override;
    std::string Cliche() override { return RetornaInfoECF("13"); }
    std::string SubModeloECF() override;
    double Subtotal() override;
    double TotalAcrescimos() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    // The argument is the 1-based start of a 7-byte BCD field, so these six getters step by 7: 113
    // covers bytes 113 to 119, the next starts at 120, and the last, 148, ends at 154. Bytes 00 00
    // 00 00 01 23 45 read as 12345 and, divided by 100, give 123.45.
    double TotalIsencao() override { return TotalParcial(113); }
    double TotalNaoTributado() override { return TotalParcial(120); }
    double TotalSubstituicaoTributaria() override { return TotalParcial(127); }
    double TotalIsencaoISSQN() override { return TotalParcial(134); }
    double TotalNaoTributadoISSQN() override { return TotalParcial(141); }
    double TotalSubstituicaoTributariaISSQN() override { return TotalParcial(148); }
    // The positions jump from 148 to 176, so bytes 155 to 175 are not used by these inline
    // getters. This group fills 176 to 196, again 7 bytes per total.
    double TotalDescontosISSQN() override { return TotalParcial(176); }
    double TotalAcrescimosISSQN() override { return TotalParcial(183); }
    double TotalCancelamentosISSQN() override { return TotalParcial(190); }
    // The last group, starting at 407, 414 and 421, ends at byte 427. A shorter reply yields 0
    // instead of an error, so a zero here can mean either no movement or a reply that lacks the
    // field.
    double TotalDescontosOPNF() override { return TotalParcial(407); }
    double TotalAcrescimosOPNF() override { return TotalParcial(414); }
    double TotalCancelamentosOPNF() override { return TotalParcial(421); }
    bool GavetaAberta() override;
    double TotalTroco() override;
    // The register is asked for only when fpMFD is set; otherwise the result is an empty string,
    // so callers must not convert it to a number unchecked.
    std::string NumReducoesZRestantes() override { return fpMFD ? RetornaInfoECF("59") : std::string(); }
    bool ParamDescontoISSQN() override;
    std::string NumCDC() override;
    std::string NumGRG() override;
    std::string NumGNFC() override { return RetornaInfoECF("53"); }
    std::string NumCFD() override { return RetornaInfoECF("56"); }
    rtl::TDateTime DataHoraSB() override;
    bool ChequePronto() override;
    void CancelaImpressaoCheque() override;
    // The cheque laid out by the bank's model (BrioECFBematechCheque.cpp).
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) override;
    // Hands out the driver's own object by reference, not a copy: changes made through it affect
    // later cheques, and the reference must not outlive the driver.
    cheque::TBrioCHQModelos& ModelosCheque() { return fsModelosCheque; }
    // Tests bit 6 of the stored status; the shift binds tighter than the mask. With fsST1 = 0x40
    // the shift gives 1 and the result is true; with 0x80 it gives 2, whose lowest bit is 0, so
    // the result is false. No command is sent, so the answer is as old as the last status, and
    // false on a new driver.
    bool PoucoPapel() override { return (fsST1 >> 6 & 1) != 0; }
    std::string TraduzirTag(const std::string& ATag) override;
    std::string TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) override;

    // Memory files through the maker's library Bemafi32.dll (BrioECFBematechArquivos.cpp).
    void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    // The same mirror file chosen by a range of receipt numbers instead of dates. Both forms, like
    // the other library operations, need the serial port to change hands, so the driver cannot
    // talk to the printer while the library works.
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
    // The two keys the library asks on every mirror and file call (256 hexadecimal digits each).
    void SetChavesDLL(const std::string& Chave1, const std::string& Chave2);
    // The key pair from the settings ([BEMATECH] CHAVE1 and CHAVE2 of config.ini beside the
    // program), 256 zeros each when not set; read when the driver is created.
    void LeChavesDLL();
    // "Cod.: n - text" of a library result.
    static std::string AnalisarRetornoDLL(int Codigo);
    // The generation type of Bematech_FI_ArquivoMFDPath.
    static int CodigoArquivoDLL(TBrioECFFinalizaArqMFD Finalidade);

    std::string NumCupom() override;
    std::string UsuarioAtual() override;
    int NumUltItem() override;
    double GrandeTotal() override;
    double TotalPago() override;
    bool Arredonda() override;

protected:
    // These three protected overrides are the points where the generic communication code reaches
    // this printer's protocol: framing and sending a command, then judging whether the reply and
    // the printing are complete.
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Retorno and TempoLimite are passed by reference, so a change made to the buffer or to the
    // deadline here is seen by the waiting caller.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;
    bool VerificaFimImpressao(rtl::TDateTime& TempoLimite) override;

private:
    // Takes no argument and returns nothing: it works from the driver's own state, so a caller
    // cannot learn of a problem from a return value.
    void VerificaACK();
    // First byte of a flag register (0 when the reply is empty).
    int FlagRegistrador(int Registrador);
    void Loga(const std::string& Texto);
    // The total of the partial-totals reply at 1-based byte p (7 BCD bytes /100; 0 beyond it).
    double TotalParcial(int p);
    // A numeric register /100, rounded to 2 decimals.
    double ValorRegistrador(const std::string& Registrador);
    // A register of MFD printers; empty without MFD or when the reading fails.
    std::string RegistradorMFD(const std::string& Registrador);
    // Report or linked-receipt text behind Prefixo, fitted to fpColunas.
    void EnviaLinhas(const std::string& Linha, const std::string& Prefixo, bool Vinculado);

    // Must have run before one of the xBematech pointers is called, since they start as null.
    void CarregaFuncoesDLL();
    // Once the library is unloaded, addresses taken from it are dead, so the pointers must not be
    // used again before another load.
    void DescarregaFuncoesDLL();
    void ConfiguraIniDLL(const std::string& ArquivoIni, const std::string& Porta, const std::string& Path);
    // Opening and closing belong together. ExecutaDLL frames the work for this reason; calling a
    // library function outside that frame would meet a port still held by the driver.
    void AbrePortaSerialDLL(const std::string& Path);
    void FechaPortaSerialDLL(bool Reativar);
    // The frame of every library operation: the port handed over, Chamada, the port taken back.
    void ExecutaDLL(const std::string& NomeArquivo, const std::string& Pasta, bool ApagaArquivo,
                    const std::function<void()>& Chamada);
    // A result other than 1 raises "Erro ao executar <Rotulo>."
    void VerificaRetornoDLL(int Retorno, const std::string& Rotulo);
    // The bounds arrive as text, which lets date ranges and counter ranges share one route to the
    // library. Tipo tells the library which kind of range the text holds.
    void ArquivoMFDPath(const std::string& Ini, const std::string& Fim, const std::string& Tipo,
                        const std::string& NomeArquivo, TBrioECFFinalizaArqMFD Finalidade);

    cheque::TBrioCHQModelos fsModelosCheque;
    // Owns the loaded library, so it has to stay loaded for as long as the function pointers below
    // are in use.
    dll::TBiblioteca fsBibliotecaDLL;
    using TSemArgs = int (*)();
    using TVersaoDll = int (*)(char*);
    using TEspelhoMFD = int (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                                const char*);
    using TArquivoMFDPath = int (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                                    int, const char*, const char*, int);
    using TDownloadMFD = int (*)(const char*, const char*, const char*, const char*, const char*);
    using TDownloadMF = int (*)(const char*);
    using TCAT52 = int (*)(const char*, const char*);
    using TSintegra = int (*)(int, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                              const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                              const char16_t*, const char16_t*, const char16_t*, const char16_t*);
    using TSped = int (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                          const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                          const char16_t*);
    // This function takes a writable char buffer and no length, so the caller must supply one
    // large enough for the version text. Like the pointers after it, it is null until the
    // library's functions are loaded, and calling it while null is undefined behaviour.
    TVersaoDll xBematech_FI_VersaoDll = nullptr;
    TSemArgs xBematech_FI_ReloadINIFile = nullptr;
    TSemArgs xBematech_FI_AbrePortaSerial = nullptr;
    TSemArgs xBematech_FI_FechaPortaSerial = nullptr;
    TArquivoMFDPath xBematech_FI_ArquivoMFDPath = nullptr;
    TEspelhoMFD xBematech_FI_EspelhoMFD = nullptr;
    TCAT52 xBematech_FI_GeraRegistrosCAT52MFD = nullptr;
    TDownloadMFD xBematech_FI_DownloadMFD = nullptr;
    TDownloadMF xBematech_FI_DownloadMF = nullptr;
    // This function and the next take UTF-16 text (const char16_t*), unlike the others with text
    // parameters, which take plain char. Strings must be converted before the call and must stay
    // alive until it returns.
    TSintegra xBematech_FI_RelatorioSintegraMFD = nullptr;
    TSped xBematech_FI_GeraRegistrosSpedCompleto = nullptr;
    // Both keys start at the full 256-character length, so the library gets a key of the expected
    // size even when no setting replaces it.
    std::string fsChaveDLL1 = std::string(256, '0');
    std::string fsChaveDLL2 = std::string(256, '0');

    // The last acknowledge and status values. They are shared state: each new exchange that stores
    // them replaces the former ones, so read them before sending another command.
    int fsACK = 0;
    int fsST1 = 0;
    int fsST2 = 0;
    int fsST3 = 0;
    std::string fsProp;
    bool fs25MFD = false;
    std::string fsPAF;
    int fsBytesResp = 0;
    // Being a member, this count outlives a single call and has to be reset deliberately.
    int fsFalhasFimImpressao = 0;
    // Text remembered between calls, empty on a new driver. Values kept here do not follow a
    // change in the printer by themselves.
    std::string fsNumVersao, fsNumECF, fsNumLoja, fsNumCRO, fsSubModeloECF;
    std::string fsNumCOOInicial;
    // The blank start value differs from a yes or no letter, which leaves room for a third state,
    // not known yet.
    char fsArredonda = ' ';
    double fsTotalPago = 0;
    // The reply behind TotalizadoresParciais. Commands that change the totals must invalidate it;
    // otherwise the getters built on TotalParcial would go on returning the earlier amounts.
    std::string fsTotalizadoresParciais;
    // These two codes and the value below carry non-fiscal receipt data from one step to a later
    // one, so they must not leak from one receipt into the next.
    std::string fsNFCodCNF, fsNFCodFPG;
    double fsNFValor = 0;
};

// Bematech sequences of the formatting tags ("<n>", "</e>", ...); empty for any other tag.
std::string TraduzirTagBematech(const std::string& ATag);
// The bar-code block of a bar-code tag around its content (the content unchanged for other
// tags). ECF: the calling driver (its bar-code settings and firmware); a driver other than
// the Bematech one is taken as the ESC/ECF driver.
std::string TraduzirTagBlocoBematech(const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF);
// GS w/h/k/H settings and the code: Tamanho > 0 zero-pads (or cuts) the code to that length.
std::string MontaCodBarras(char Simbologia, const std::string& Codigo, int Tamanho,
                           const TBrioECFConfigBarras* Config);
// "*" in front and behind unless already there.
std::string AdicionaAsteriscos(const std::string& Codigo);

// Puts the driver in the component's model list (ecfBematech).
void RegistraDriverBematech();

}  // namespace ecf
