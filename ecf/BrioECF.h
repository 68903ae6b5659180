#pragma once
// TBrioECF: the one object through which the till drives the fiscal printer.
// It owns the device, the tag processor, the bar-code settings and the driver
// of the configured model, forwards every operation to that driver, and adds
// the operation's log label, the argument rules, the before/after events and
// the error event whose handler may set Tratado.
//
// BrioECF.cpp defines creation, the model switch, activation, the settings,
// the readings, the fiscal coupon, the code page and the lookups the coupon
// uses (AchaICMSAliquota, AchaFPGIndice and the other Acha* but AchaCNFIndice),
// LerTotaisRelatoriosGerenciais, IdentificaOperador and the "other driver
// operations" below.
// BrioECF_Operacoes.cpp defines the rest: non-fiscal receipts, withdrawals,
// supplies, drawer, readings and files, tables, reports, linked receipts, tags,
// port search, PAF identification, signing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ecf/BrioECFClass.h"

class QFont;

namespace paf {
class TBrioECFIdentificacaoPAF;
class TBrioECFDAVs;
}

namespace ecf {

class TBrioECF;
class TBrioTagProcessor;

// Event types of the document operations.
using TBrioECFEventoOnError = std::function<void(bool& Tratado)>;
using TBrioECFOnAbreCupom =
    std::function<void(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco)>;
using TBrioECFOnVendeItem = std::function<void(
    const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaICMS, double Qtd,
    double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
    const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo)>;
using TBrioECFOnSubtotalizaCupom = std::function<void(double DescontoAcrescimo, const std::string& MensagemRodape)>;
using TBrioECFOnEfetuaPagamento = std::function<void(const std::string& CodFormaPagto, double Valor,
                                                     const std::string& Observacao, bool ImprimeVinculado)>;
using TBrioECFOnFechaCupom = std::function<void(const std::string& Observacao, int IndiceBMP)>;
using TBrioECFOnCancelaItemVendido = std::function<void(int NumItem)>;
using TBrioECFOnAbreNaoFiscal = TBrioECFOnAbreCupom;
using TBrioECFOnSubtotalizaNaoFiscal = TBrioECFOnSubtotalizaCupom;
using TBrioECFOnEfetuaPagamentoNaoFiscal = TBrioECFOnEfetuaPagamento;
using TBrioECFOnFechaNaoFiscal = TBrioECFOnFechaCupom;
using TBrioECFOnSangria = std::function<void(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                                             const std::string& DescricaoFPG)>;
using TBrioECFOnSuprimento = TBrioECFOnSangria;
using TBrioECFOnRelatorioGerencial = std::function<void(int Indice)>;
using TBrioECFOnErrorAbreRelatorioGerencial = std::function<void(bool& Tratado, int Indice)>;
using TBrioECFOnChangeEstado = std::function<void(TBrioECFEstado EstadoAnterior, TBrioECFEstado EstadoAtual)>;

// What the component needs of the EAD signer (the till's signer derives from it).
class TBrioEADAssinador {
public:
    virtual ~TBrioEADAssinador();  // drops itself from the components that use it
    // Signs the text file in place (appends the "EAD" line) and returns that line.
    virtual std::string AssinarArquivoComEAD(const std::string& NomeArquivo, bool RemoveEADSeExistir) = 0;
    // The signature of the whole file, the file unchanged (binary memory files).
    virtual std::string CalcularEADArquivo(const std::string& Arquivo);

private:
    friend class TBrioECF;
    std::vector<TBrioECF*> FComponentes;
};

// A virtual-printer component lends the component its own driver.
class TBrioECFVirtual {
public:
    virtual ~TBrioECFVirtual() = default;
    virtual TBrioECFClass* ECFClass() = 0;  // its driver; it keeps owning it
    virtual void SetDevice(device::TBrioDevice* ADevice) = 0;
};

class TBrioECF : public TBrioECFComponenteBase {
public:
    TBrioECF();
    ~TBrioECF() override;
    TBrioECF(const TBrioECF&) = delete;
    TBrioECF& operator=(const TBrioECF&) = delete;

    // Drivers of the models built outside this library register their
    // constructors here (the program does it at start-up); a model without
    // one is refused by SetModelo. ecfNenhum and ecfNaoFiscal are built in.
    using TBrioECFFabricaDriver = std::function<std::unique_ptr<TBrioECFClass>(TBrioECF* AOwner)>;
    static void RegistraDriver(TBrioECFModelo AModelo, TBrioECFFabricaDriver Fabrica);
    // A registered driver of that model on the component; null when none is registered.
    static std::unique_ptr<TBrioECFClass> CriaDriverRegistrado(TBrioECFModelo AModelo, TBrioECF* AOwner);
    static bool DriverDisponivel(TBrioECFModelo AModelo);
    // The program registers how to make the EAD signer (it lives outside this library); a
    // component with no signer assigned makes its own with it on first need. Empty: none.
    using TBrioEADFabrica = std::function<std::unique_ptr<TBrioEADAssinador>()>;
    static void RegistraFabricaEAD(TBrioEADFabrica Fabrica);

    // --- Creation, model, activation -------------------------------------
    TBrioECFModelo Modelo() const { return fsModelo; }
    void SetModelo(TBrioECFModelo AModelo);
    bool Ativo() const { return fsAtivo; }
    void SetAtivo(bool AValue);
    void Ativar();
    void Desativar();
    bool EmLinha(int lTimeOut = 1);
    TBrioECFClass* ECF() const { return fsECF; }
    device::TBrioDevice* Device() override;
    TBrioECFVirtual* ECFVirtual() const { return fsECFVirtual; }
    void SetECFVirtual(TBrioECFVirtual* AValue) { fsECFVirtual = AValue; }
    TBrioEADAssinador* EAD() const { return fsEAD; }
    void SetEAD(TBrioEADAssinador* AValue);

    // --- Forwarded settings ------------------------------------------------
    std::string Porta() const;
    void SetPorta(const std::string& AValue);
    int TimeOut() const;
    void SetTimeOut(int AValue);
    bool ReTentar() const;
    void SetReTentar(bool AValue);
    bool ControlePorta() const;
    void SetControlePorta(bool AValue);
    int IntervaloAposComando() const;
    void SetIntervaloAposComando(int AValue);
    bool ExibeMensagem() const;
    void SetExibeMensagem(bool AValue);
    bool BloqueiaMouseTeclado() const;
    void SetBloqueiaMouseTeclado(bool AValue);
    int MsgPoucoPapel() const;
    void SetMsgPoucoPapel(int AValue);
    bool DescricaoGrande() const;
    void SetDescricaoGrande(bool AValue);
    std::string MsgAguarde() const;
    void SetMsgAguarde(const std::string& AValue);
    std::string MsgTrabalhando() const;
    void SetMsgTrabalhando(const std::string& AValue);
    std::string MsgRelatorio() const;
    void SetMsgRelatorio(const std::string& AValue);
    int PausaRelatorio() const;
    void SetPausaRelatorio(int AValue);
    std::string MsgPausaRelatorio() const;
    void SetMsgPausaRelatorio(const std::string& AValue);
    int LinhasEntreCupons() const;
    void SetLinhasEntreCupons(int AValue);
    int MaxLinhasBuffer() const;
    void SetMaxLinhasBuffer(int AValue);
    bool ArredondaPorQtd() const;
    void SetArredondaPorQtd(bool AValue);
    bool ArredondaItemMFD() const;
    void SetArredondaItemMFD(bool AValue);
    std::string ArqLOG() const;
    void SetArqLOG(const std::string& AValue);
    bool AguardaImpressao() const;
    void SetAguardaImpressao(bool AValue);
    bool IgnorarErroSemPapel() const;
    void SetIgnorarErroSemPapel(bool AValue);
    bool IgnorarTagsFormatacao() const;
    void SetIgnorarTagsFormatacao(bool AValue);
    uint16_t PaginaDeCodigo() const;
    void SetPaginaDeCodigo(uint16_t AValue);
    int TempoInicioMsg() const;
    void SetTempoInicioMsg(int AValue);  // limited to TimeOut
    std::string Operador() const;
    void SetOperador(const std::string& AValue);
    int DecimaisPreco() const;
    void SetDecimaisPreco(int AValue);  // 0 to 3
    int DecimaisQtd() const;
    void SetDecimaisQtd(int AValue);  // 0 to 4
    ui::TColor FormMsgColor() override { return fsFormMsgColor; }
    void SetFormMsgColor(ui::TColor AValue) { fsFormMsgColor = AValue; }
    const QFont* FormMsgFonte() override;
    void SetFormMsgFonte(const QFont& AValue);
    TBrioECFConfigBarras* ConfigBarras() override { return fsConfigBarras.get(); }
    TBrioECFRodape& InfoRodapeCupom() const;
    std::string ComandoLOG() const;
    void SetComandoLOG(const std::string& AValue);
    bool QuebraLinhaRodape = false;
    bool GavetaSinalInvertido = false;

    // Events of the driver, forwarded (a model switch keeps only some of them).
    using TOnMsgAguarde = decltype(TBrioECFClass::OnMsgAguarde);
    using TOnAguardandoRespostaChange = decltype(TBrioECFClass::OnAguardandoRespostaChange);
    using TOnMsgPoucoPapel = decltype(TBrioECFClass::OnMsgPoucoPapel);
    using TOnMsgRetentar = decltype(TBrioECFClass::OnMsgRetentar);
    using TOnErrorSemPapel = decltype(TBrioECFClass::OnErrorSemPapel);
    using TOnChequeEstado = decltype(TBrioECFClass::OnChequeEstado);
    using TOnGravarLog = decltype(TBrioECFClass::OnGravarLog);
    const TOnMsgAguarde& OnMsgAguarde() const;
    void SetOnMsgAguarde(TOnMsgAguarde AValue);
    const TOnAguardandoRespostaChange& OnAguardandoRespostaChange() const;
    void SetOnAguardandoRespostaChange(TOnAguardandoRespostaChange AValue);
    const TOnMsgPoucoPapel& OnMsgPoucoPapel() const;
    void SetOnMsgPoucoPapel(TOnMsgPoucoPapel AValue);
    const TOnMsgRetentar& OnMsgRetentar() const;
    void SetOnMsgRetentar(TOnMsgRetentar AValue);
    const TOnErrorSemPapel& OnErrorSemPapel() const;
    void SetOnErrorSemPapel(TOnErrorSemPapel AValue);
    const TOnChequeEstado& OnChequeEstado() const;
    void SetOnChequeEstado(TOnChequeEstado AValue);
    const TOnGravarLog& OnGravarLog() const;
    void SetOnGravarLog(TOnGravarLog AValue);

    // --- Read-only values of the driver ------------------------------------
    int Colunas() const;
    bool AguardandoResposta() const;
    std::string ComandoEnviado() const;
    std::string RespostaComando() const;
    TBrioInformacoes& RespostasComando() const;
    std::string RFDID() const;
    int NumMaxLinhasRodape() const;
    bool MFD() const;
    bool Termica() const;
    bool IdentificaConsumidorRodape() const;
    std::string ModeloStr() const;

    // --- Readings (label for the log; money rounded to two decimals) -------
    rtl::TDateTime DataHora() override;
    std::string NumCupom() override;
    std::string NumCOO() { return NumCupom(); }
    std::string NumECF() override;
    std::string NumLoja() override;
    std::string NumSerie() override;
    std::string NumSerieMFD() override;
    std::string NumVersao();
    bool PoucoPapel();
    bool HorarioVerao();
    std::string UsuarioAtual();
    rtl::TDateTime DataMovimento() override;
    rtl::TDateTime DataHoraUltimaReducaoZ();
    std::string DadosReducaoZ();
    std::string DadosUltimaReducaoZ();
    TBrioECFDadosRZ& DadosReducaoZClass();
    std::string CNPJ();
    std::string IE();
    std::string IM();
    std::string Cliche();
    bool Arredonda();
    bool ParamDescontoISSQN();
    double GrandeTotal() override;
    std::string NumCRO() override;
    std::string NumCCF() override;
    std::string NumGNFC() override;
    std::string NumGNF() override;
    std::string NumGRG() override;
    std::string NumCDC() override;
    std::string NumCFC() override;
    std::string NumCFD() override;
    std::string NumNCN() override;
    std::string NumCCDC() override;
    std::string NumCRZ() override;
    std::string NumReducoesZRestantes();
    rtl::TDateTime DataHoraSB();
    std::string SubModeloECF();
    std::string PAF();
    std::string NumCOOInicial() override;
    int NumUltItem();
    TBrioECFTipoDocumento TipoUltimoDocumento();
    TBrioECFTotalizadoresNaoTributados& TotalizadoresNaoTributados();
    double VendaBruta() override;
    double TotalAcrescimos() override;
    double TotalCancelamentos() override;
    double TotalCancelamentosEmAberto() override;
    double TotalDescontos() override;
    double TotalTroco() override;
    double TotalSubstituicaoTributaria() override;
    double TotalIsencao() override;
    double TotalNaoFiscal() override;
    double TotalNaoTributado() override;
    double TotalAcrescimosISSQN() override;
    double TotalCancelamentosISSQN() override;
    double TotalDescontosISSQN() override;
    double TotalAcrescimosOPNF() override;
    double TotalCancelamentosOPNF() override;
    double TotalDescontosOPNF() override;
    double TotalSubstituicaoTributariaISSQN() override;
    double TotalIsencaoISSQN() override;
    double TotalNaoTributadoISSQN() override;
    TBrioECFEstado Estado();
    bool ChequePronto();

    // --- Fiscal coupon ------------------------------------------------------
    void AbreCupom(const std::string& CPF_CNPJ = {}, const std::string& Nome = {}, const std::string& Endereco = {},
                   bool ModoPreVenda = false);
    void IdentificaConsumidor(const std::string& CPF_CNPJ, const std::string& Nome = {},
                              const std::string& Endereco = {});
    TBrioECFConsumidor& Consumidor() const;
    void LegendaInmetroProximoItem();
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaICMS,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo = 0,
                   const std::string& Unidade = {}, const std::string& TipoDescontoAcrescimo = "%",
                   const std::string& DescontoAcrescimo = "D", int CodDepartamento = -1);
    void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo = 0, const std::string& DescontoAcrescimo = "D",
                                       const std::string& TipoDescontoAcrescimo = "%", int NumItem = 0);
    void CancelaItemVendido(int NumItem);
    void CancelaItemVendidoParcial(int NumItem, double Quantidade);
    void CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto = "D");
    void SubtotalizaCupom(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {});
    void CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto);
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                         bool ImprimeVinculado = false, int CodMeioPagamento = 0);
    void EstornaPagamento(const std::string& CodFormaPagtoEstornar, const std::string& CodFormaPagtoEfetivar,
                          double Valor, const std::string& Observacao = {});
    void FechaCupom(const std::string& Observacao = {}, int IndiceBMP = 0);
    std::string GetRodapePaf();
    void CancelaCupom(int NumCOOCancelar = 0);
    double Subtotal();
    double TotalPago();

    // --- Other driver operations (log text, then the driver; no events) -----
    void CorrigeEstadoErro(bool Reducao = true);
    void PreparaTEF();
    void MudaHorarioVerao();
    void MudaHorarioVerao(bool EHorarioVerao);
    void MudaArredondamento(bool Arredondar);
    void SegundaViaVinculado();
    void ReimpressaoVinculado();
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs = {}, int IndiceBMP = 0);
    void CancelaItemNaoFiscal(int AItem);

    // --- Non-fiscal receipts, withdrawals, supplies, drawer ----------------
    void AbreNaoFiscal(const std::string& CPF_CNPJ = {}, const std::string& Nome = {},
                       const std::string& Endereco = {}) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs = {}) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {}) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                                  bool ImprimeVinculado = false) override;
    void FechaNaoFiscal(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    void CancelaNaoFiscal() override;
    // Empty descriptions become "SANGRIA" / "SUPRIMENTO" and "DINHEIRO".
    void Sangria(double Valor, const std::string& Obs = {}, const std::string& DescricaoCNF = {},
                 const std::string& DescricaoFPG = {}, int IndiceBMP = 0);
    void Suprimento(double Valor, const std::string& Obs = {}, const std::string& DescricaoCNF = {},
                    const std::string& DescricaoFPG = {}, int IndiceBMP = 0);
    int EstornaCCD(bool Todos = true);
    void AbreGaveta();
    bool GavetaAberta();

    // --- Readings, Z reduction, fiscal memory, detail memory ---------------
    void LeituraX();
    void LeituraXSerial(rtl::TStringList& Linhas);
    void LeituraXSerial(const std::string& NomeArquivo);
    void ReducaoZ(rtl::TDateTime DataHora = 0);
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false);
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada = false);
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false);
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false);
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, const std::string& NomeArquivo,
                                    bool Simplificada = false);
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                    const std::string& NomeArquivo, bool Simplificada = false);
    void TestaSeE_MFD();
    void LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos = TBrioECFTipoDocumentoSet{docTodos});
    void LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos = TBrioECFTipoDocumentoSet{docTodos});
    void LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                          TBrioECFTipoDocumentoSet Documentos = TBrioECFTipoDocumentoSet{docTodos});
    void LeituraMFDSerial(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                          TBrioECFTipoDocumentoSet Documentos = TBrioECFTipoDocumentoSet{docTodos});
    void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos = TBrioECFTipoDocumentoSet{docTodos});
    void EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos = TBrioECFTipoDocumentoSet{docTodos});
    void ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos = TBrioECFTipoDocumentoSet{docTodos},
                        TBrioECFFinalizaArqMFD Finalidade = finMF);
    void ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos = TBrioECFTipoDocumentoSet{docTodos},
                        TBrioECFFinalizaArqMFD Finalidade = finMF,
                        TBrioECFTipoContador TipoContador = tpcCOO);
    void ArquivoMFD_Binario_DLL(const std::string& NomeArquivo, rtl::TDateTime DataInicial,
                                rtl::TDateTime DataFinal);

    // --- PAF-ECF files of the Menu Fiscal: the dump, then the EAD line ------
    void PafMF_MFD_Espelho(int COOInicial, int COOFinal, const std::string& PathArquivo);
    void PafMF_MFD_Espelho(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& PathArquivo);
    void PafMF_MFD_Cotepe1704(int COOInicial, int COOFinal, const std::string& PathArquivo);
    void PafMF_MFD_Cotepe1704(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& PathArquivo);
    // The binary dump of the detail memory; with Assinar, its EAD in a ".TXT" file beside it.
    void PafMF_ArqMFD_Binario(const std::string& APathArquivo, rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                              bool Assinar);
    // The management report that identifies the program (IndiceRelatorio 0 or less: with a title of its own).
    void PafMF_RelIdentificacaoPafECF(paf::TBrioECFIdentificacaoPAF* IdentificacaoPaf, int IndiceRelatorio = 0);
    // The management report of the DAVs issued: the list is sorted first (by day, then number),
    // then each DAV with its day, title, COOs and value, and the count and accumulated total.
    void PafMF_RelDAVEmitidos(paf::TBrioECFDAVs* DAVsEmitidos, int IndiceRelatorio = 0);

    // --- Tables -----------------------------------------------------------
    TBrioECFAliquotas& Aliquotas();
    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS);
    TBrioECFAliquota* AchaICMSAliquota(double Aliquota, char Tipo = ' ');
    TBrioECFAliquota* AchaICMSIndice(const std::string& Indice);
    void ProgramaAliquota(double Aliquota, char Tipo = 'T', const std::string& Posicao = {});
    void CarregaTotalizadoresNaoTributados() override;
    void LerTotaisTotalizadoresNaoTributados() override;
    TBrioECFFormasPagamento& FormasPagamento();
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    TBrioECFFormaPagamento* AchaFPGIndice(const std::string& Indice);
    TBrioECFFormaPagamento* AchaFPGDescricao(const std::string& Descricao, bool BuscaExata = false,
                                             bool IgnorarCase = true, bool IgnorarAcentos = false);
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado = true,
                                const std::string& Posicao = {});
    TBrioECFRelatoriosGerenciais& RelatoriosGerenciais();
    void CarregaRelatoriosGerenciais() override;
    void LerTotaisRelatoriosGerenciais() override;
    TBrioECFRelatorioGerencial* AchaRGIndice(const std::string& Indice);
    TBrioECFRelatorioGerencial* AchaRGDescricao(const std::string& Descricao, bool BuscaExata = false,
                                                bool IgnorarCase = true);
    void ProgramaRelatoriosGerenciais(std::string& Descricao, const std::string& Posicao = {});
    TBrioECFComprovantesNaoFiscais& ComprovantesNaoFiscais();
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    TBrioECFComprovanteNaoFiscal* AchaCNFIndice(const std::string& Indice);
    TBrioECFComprovanteNaoFiscal* AchaCNFDescricao(const std::string& Descricao, bool BuscaExata = false,
                                                   bool IgnorarCase = true);
    TBrioECFComprovanteNaoFiscal* AchaCNFFormaPagamento(const std::string& CodFPG);
    TBrioECFUnidadesMedida& UnidadesMedida();
    void CarregaUnidadesMedida() override;
    TBrioECFUnidadeMedida* AchaUMDIndice(const std::string& Indice);
    TBrioECFUnidadeMedida* AchaUMDDescricao(const std::string& Descricao);

    // --- Management reports, linked receipts, paper ------------------------
    void RelatorioGerencial(rtl::TStringList& Relatorio, int Vias = 1, int Indice = 0);
    void AbreRelatorioGerencial(int Indice = 0) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto, double Valor);
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas = 0) override;
    void CortaPapel(bool CorteParcial = false) override;

    // --- Formatting tags and code page -------------------------------------
    std::string DecodificarTagsFormatacao(const std::string& AString, bool CodificarPaginaDeCodigo = true);
    void TraduzirTag(const std::string& ATag, std::string& TagTraduzida);
    void TraduzirTagBloco(const std::string& ATag, const std::string& ConteudoBloco, std::string& BlocoTraduzido);
    std::string CodificarPaginaDeCodigoECF(const std::string& ATexto);
    std::string DecodificarPaginaDeCodigoECF(const std::string& ATexto);
    TBrioTagProcessor* TagProcessor() const { return fsTagProcessor.get(); }

    // --- Port search, identification, signing ------------------------------
    bool AcharPorta(int ATimeOut = 3);
    void IdentificaOperador(const std::string& Nome);
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5);
    bool AssinaArquivoComEAD(const std::string& Arquivo);
    std::string RetornaInfoECF(const std::string& Registrador);

    // --- Events of the component -------------------------------------------
    TBrioECFOnChangeEstado OnChangeEstado;

    TBrioECFOnAbreCupom OnAntesAbreCupom, OnDepoisAbreCupom;
    TBrioECFEventoOnError OnErrorAbreCupom;
    TBrioECFOnVendeItem OnAntesVendeItem, OnDepoisVendeItem;
    TBrioECFEventoOnError OnErrorVendeItem;
    TBrioECFOnCancelaItemVendido OnAntesCancelaItemVendido, OnDepoisCancelaItemVendido;
    TBrioECFEventoOnError OnErrorCancelaItemVendido;
    TBrioECFOnSubtotalizaCupom OnAntesSubtotalizaCupom, OnDepoisSubtotalizaCupom;
    TBrioECFEventoOnError OnErrorSubtotalizaCupom;
    TBrioECFOnEfetuaPagamento OnAntesEfetuaPagamento, OnDepoisEfetuaPagamento;
    TBrioECFEventoOnError OnErrorEfetuaPagamento;
    TBrioECFOnFechaCupom OnAntesFechaCupom, OnDepoisFechaCupom;
    TBrioECFEventoOnError OnErrorFechaCupom;
    TBrioECFNotifyEvent OnAntesCancelaCupom, OnDepoisCancelaCupom;
    TBrioECFEventoOnError OnErrorCancelaCupom;

    TBrioECFOnAbreNaoFiscal OnAntesAbreNaoFiscal, OnDepoisAbreNaoFiscal;
    TBrioECFEventoOnError OnErrorAbreNaoFiscal;
    TBrioECFOnSubtotalizaNaoFiscal OnAntesSubtotalizaNaoFiscal, OnDepoisSubtotalizaNaoFiscal;
    TBrioECFEventoOnError OnErrorSubtotalizaNaoFiscal;
    TBrioECFOnEfetuaPagamentoNaoFiscal OnAntesEfetuaPagamentoNaoFiscal, OnDepoisEfetuaPagamentoNaoFiscal;
    TBrioECFEventoOnError OnErrorEfetuaPagamentoNaoFiscal;
    TBrioECFOnFechaNaoFiscal OnAntesFechaNaoFiscal, OnDepoisFechaNaoFiscal;
    TBrioECFEventoOnError OnErrorFechaNaoFiscal;
    TBrioECFNotifyEvent OnAntesCancelaNaoFiscal, OnDepoisCancelaNaoFiscal;
    TBrioECFEventoOnError OnErrorCancelaNaoFiscal;
    TBrioECFOnSangria OnAntesSangria, OnDepoisSangria;
    TBrioECFEventoOnError OnErrorSangria;
    TBrioECFOnSuprimento OnAntesSuprimento, OnDepoisSuprimento;
    TBrioECFEventoOnError OnErrorSuprimento;

    TBrioECFNotifyEvent OnAntesLeituraX, OnDepoisLeituraX;
    TBrioECFEventoOnError OnErrorLeituraX;
    TBrioECFNotifyEvent OnAntesReducaoZ, OnDepoisReducaoZ;
    TBrioECFEventoOnError OnErrorReducaoZ;

    TBrioECFOnRelatorioGerencial OnAntesAbreRelatorioGerencial, OnDepoisAbreRelatorioGerencial;
    TBrioECFOnErrorAbreRelatorioGerencial OnErrorAbreRelatorioGerencial;
    TBrioECFNotifyEvent OnAntesAbreCupomVinculado, OnDepoisAbreCupomVinculado;
    TBrioECFEventoOnError OnErrorAbreCupomVinculado;
    TBrioECFNotifyEvent OnAntesFechaRelatorio, OnDepoisFechaRelatorio;
    TBrioECFEventoOnError OnErrorFechaRelatorio;

    // Lines of at most Colunas characters, cut at each LF and after Colunas
    // characters, each ending in LF; at most MaxLinhas of them (0: all).
    static std::string AjustaLinhas(const std::string& Texto, int Colunas, int MaxLinhas = 0);

private:
    // The common pattern of a document operation, once the log text is set and
    // the operation's own checks have passed: before-event, the driver call
    // under the error event, post-steps, after-event. A driver failure goes to
    // OnError; unless the handler sets Tratado it is raised again unchanged
    // (and nothing after it runs). Returns false when a failure was handled.
    bool ExecutaOperacao(const std::function<void()>& Antes, const std::function<void()>& Chamada,
                         const TBrioECFEventoOnError& OnError, const std::function<void()>& PosPassos = {},
                         const std::function<void()>& Depois = {});
    // The driver call under the error event alone; same result.
    bool ChamaDriver(const std::function<void()>& Chamada, const TBrioECFEventoOnError& OnError);
    // Fires an event when it is assigned.
    template <class F, class... A>
    static void Dispara(const F& Evento, A&&... Args) {
        if (Evento) Evento(std::forward<A>(Args)...);
    }
    // Numbers and booleans as the log texts write them.
    static std::string LogNum(double Valor);
    static std::string LogBool(bool Valor);
    // Sets ComandoLOG only when no operation has set one.
    void SetComandoLOGSeVazio(const std::string& AValue);
    // The payment form must exist and, for a linked receipt, allow one.
    void TestaFormaPagamento(const std::string& CodFormaPagto, bool ImprimeVinculado);
    // Footer message of a subtotal: CR LF and "|" become LF.
    static std::string NormalizaMensagemRodape(const std::string& Mensagem);

    std::unique_ptr<TBrioECFClass> CriaDriver(TBrioECFModelo AModelo);
    static std::unique_ptr<TBrioEADAssinador> CriaAssinadorEAD();
    // The assigned signer, else the component's own, made on first need; null when none can be made.
    TBrioEADAssinador* AssinadorEAD();

    std::unique_ptr<device::TBrioDevice> fsDevice;
    std::unique_ptr<TBrioTagProcessor> fsTagProcessor;
    std::unique_ptr<TBrioECFConfigBarras> fsConfigBarras;
    std::unique_ptr<QFont> fsFormMsgFont;
    ui::TColor fsFormMsgColor;
    std::unique_ptr<TBrioECFClass> fsECFProprio;  // the driver, unless lent by the virtual printer
    TBrioECFClass* fsECF = nullptr;
    TBrioECFModelo fsModelo = ecfNenhum;
    bool fsAtivo = false;
    bool fsIdentificarOperador = true;
    std::string fsNumSerieCache;
    TBrioECFEstado fpUltimoEstadoObtido = estNaoInicializada;
    // The driver that last took a sale item and its count of movements then (null: none known):
    // Estado answers "in the sale" without asking while neither has changed.
    const TBrioECFClass* fsECFDoItem = nullptr;
    uint64_t fsMovimentosDoItem = 0;
    TBrioECFVirtual* fsECFVirtual = nullptr;
    TBrioEADAssinador* fsEAD = nullptr;
    std::unique_ptr<TBrioEADAssinador> fsEADProprio;  // made by the registered factory
    std::string fsMensagemRodape;
    int fsIndiceGerencial = 0;
    bool fsProcurandoPorta = false;
};

}  // namespace ecf
