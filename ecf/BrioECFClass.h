#pragma once
// The driver base class of the fiscal printers: settings, tables, buyer,
// footer and Z-reduction data, the command pipeline with its log and wait
// window, and the virtual operations every model driver overrides.
//
// A driver overriding one of two overloads of the same name (AchaICMSAliquota,
// LeituraMemoriaFiscal, ...) should bring the other in with
// `using TBrioECFClass::AchaICMSAliquota;`.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "ecf/BrioECFDadosRZ.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf/BrioECFTipos.h"
#include "ecf/BrioInformacoes.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Graphics.h"

class QFont;

namespace device {
class TBrioDevice;
}

namespace ecf {

class TBrioECFClass;
class TBrioECFFormMsg;

// What a driver reaches through its owner: the printer component (TBrioECF
// derives from this) or the virtual printer. The base operations that act
// "through the component" call these, with the component's labels, events and
// rounding.
class TBrioECFComponenteBase {
public:
    virtual ~TBrioECFComponenteBase();

    // The transport; null for the virtual printer, whose driver works without one.
    virtual device::TBrioDevice* Device() = 0;
    // The printer component itself; the virtual printer answers the component attached to it.
    virtual TBrioECFComponenteBase* ComponenteECF() { return this; }
    virtual TBrioECFConfigBarras* ConfigBarras() = 0;
    virtual ui::TColor FormMsgColor() = 0;
    virtual const QFont* FormMsgFonte() { return nullptr; }

    // Tables.
    virtual void CarregaAliquotas() = 0;
    virtual void LerTotaisAliquota() = 0;
    virtual void CarregaTotalizadoresNaoTributados() = 0;
    virtual void LerTotaisTotalizadoresNaoTributados() = 0;
    virtual void CarregaFormasPagamento() = 0;
    virtual void LerTotaisFormaPagamento() = 0;
    virtual void CarregaRelatoriosGerenciais() = 0;
    virtual void LerTotaisRelatoriosGerenciais() = 0;
    virtual void CarregaComprovantesNaoFiscais() = 0;
    virtual void LerTotaisComprovanteNaoFiscal() = 0;
    virtual void CarregaUnidadesMedida() = 0;

    // Non-fiscal receipt.
    virtual void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) = 0;
    virtual void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) = 0;
    virtual void SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) = 0;
    virtual void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                          const std::string& Observacao, bool ImprimeVinculado) = 0;
    virtual void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) = 0;
    virtual void CancelaNaoFiscal() = 0;

    // Reports and linked receipts.
    virtual void AbreRelatorioGerencial(int Indice) = 0;
    virtual void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) = 0;
    virtual void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                    const std::string& CodComprovanteNaoFiscal, double Valor) = 0;
    virtual void LinhaCupomVinculado(const std::string& Linha) = 0;
    virtual void FechaRelatorio() = 0;
    virtual void PulaLinhas(int NumLinhas) = 0;
    virtual void CortaPapel(bool CorteParcial) = 0;

    // Readings (labelled and, for amounts, rounded by the component).
    virtual rtl::TDateTime DataHora() = 0;
    virtual std::string NumSerie() = 0;
    virtual std::string NumSerieMFD() = 0;
    virtual std::string NumECF() = 0;
    virtual std::string NumLoja() = 0;
    virtual rtl::TDateTime DataMovimento() = 0;
    virtual std::string NumCOOInicial() = 0;
    virtual std::string NumCupom() = 0;
    virtual std::string NumGNF() = 0;
    virtual std::string NumCRO() = 0;
    virtual std::string NumCRZ() = 0;
    virtual std::string NumCCF() = 0;
    virtual std::string NumCDC() = 0;
    virtual std::string NumCFC() = 0;
    virtual std::string NumGRG() = 0;
    virtual std::string NumGNFC() = 0;
    virtual std::string NumCFD() = 0;
    virtual std::string NumNCN() = 0;
    virtual std::string NumCCDC() = 0;
    virtual double GrandeTotal() = 0;
    virtual double VendaBruta() = 0;
    virtual double TotalCancelamentos() = 0;
    virtual double TotalCancelamentosEmAberto() = 0;
    virtual double TotalDescontos() = 0;
    virtual double TotalAcrescimos() = 0;
    virtual double TotalCancelamentosISSQN() = 0;
    virtual double TotalDescontosISSQN() = 0;
    virtual double TotalAcrescimosISSQN() = 0;
    virtual double TotalCancelamentosOPNF() = 0;
    virtual double TotalDescontosOPNF() = 0;
    virtual double TotalAcrescimosOPNF() = 0;
    virtual double TotalSubstituicaoTributaria() = 0;
    virtual double TotalIsencao() = 0;
    virtual double TotalNaoTributado() = 0;
    virtual double TotalSubstituicaoTributariaISSQN() = 0;
    virtual double TotalIsencaoISSQN() = 0;
    virtual double TotalNaoTributadoISSQN() = 0;
    virtual double TotalNaoFiscal() = 0;
    virtual double TotalTroco() = 0;
};

// Events of the driver (the component forwards its published events of the same names).
using TBrioECFMsgAguarde = std::function<void(const std::string& Mensagem)>;
using TBrioECFNotifyEvent = std::function<void(TBrioECFComponenteBase* Sender)>;
using TBrioECFMsgRetentar = std::function<void(const std::string& Mensagem, const std::string& Situacao, bool& Result)>;
using TBrioECFChequeEstado = std::function<void(TBrioECFCHQEstado EstadoAtual, bool& Continuar)>;
using TBrioECFGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// Name of the CAT 52 and RFD files: the model code padded with "1" to 3, the
// last 5 characters of the serial zero-padded, ".", then day, month and
// two-digit year each as one character (0-9, A-Z). "BE", "...12345",
// 31/12/2016 gives "BE112345.VCG".
std::string MontaNomeArquivoRFD(const std::string& RFDID, const std::string& NumSerie, rtl::TDateTime Data);

class TBrioECFClass {
public:
    // EBrioECFErro "Essa Classe deve ser instanciada por TBrioECF" without an owner.
    explicit TBrioECFClass(TBrioECFComponenteBase* AOwner);
    virtual ~TBrioECFClass();
    TBrioECFClass(const TBrioECFClass&) = delete;
    TBrioECFClass& operator=(const TBrioECFClass&) = delete;

    // ---- Settings ---------------------------------------------------------
    bool Retentar() const { return fsRetentar; }
    void SetRetentar(bool Value) { fsRetentar = Value; }
    bool ControlePorta() const { return fsControlePorta; }
    void SetControlePorta(bool Value) { fsControlePorta = Value; }
    bool BloqueiaMouseTeclado() const { return fsBloqueiaMouseTeclado; }
    void SetBloqueiaMouseTeclado(bool Value) { fsBloqueiaMouseTeclado = Value; }
    bool ExibeMensagem() const { return fsExibeMensagem; }
    void SetExibeMensagem(bool Value) { fsExibeMensagem = Value; }
    int TempoInicioMsg() const { return fsTempoInicioMsg; }
    void SetTempoInicioMsg(int Value) { fsTempoInicioMsg = Value; }
    int IntervaloAposComando() const { return fsIntervaloAposComando; }
    void SetIntervaloAposComando(int Value) { fsIntervaloAposComando = Value; }
    const std::string& MsgAguarde() const { return fsMsgAguarde; }
    void SetMsgAguarde(const std::string& Value) { fsMsgAguarde = Value; }
    const std::string& MsgTrabalhando() const { return fsMsgTrabalhando; }
    void SetMsgTrabalhando(const std::string& Value) { fsMsgTrabalhando = Value; }
    const std::string& MsgRelatorio() const { return fsMsgRelatorio; }
    void SetMsgRelatorio(const std::string& Value) { fsMsgRelatorio = Value; }
    int PausaRelatorio() const { return fsPausaRelatorio; }
    void SetPausaRelatorio(int Value) { fsPausaRelatorio = Value; }
    int LinhasEntreCupons() const { return fsLinhasEntreCupons; }
    void SetLinhasEntreCupons(int Value) { fsLinhasEntreCupons = Value; }
    int MaxLinhasBuffer() const { return fsMaxLinhasBuffer; }
    void SetMaxLinhasBuffer(int Value) { fsMaxLinhasBuffer = Value; }
    const std::string& MsgPausaRelatorio() const { return fsMsgPausaRelatorio; }
    void SetMsgPausaRelatorio(const std::string& Value) { fsMsgPausaRelatorio = Value; }
    // Least seconds between two low-paper warnings; negative: never warn.
    int MsgPoucoPapel() const { return fsMsgPoucoPapel; }
    void SetMsgPoucoPapel(int Value) { fsMsgPoucoPapel = Value; }
    bool DescricaoGrande() const { return fsDescricaoGrande; }
    void SetDescricaoGrande(bool Value) { fsDescricaoGrande = Value; }
    const std::string& Operador() const { return fsOperador; }
    void SetOperador(const std::string& Value) { fsOperador = Value; }
    bool AguardaImpressao() const { return fsAguardaImpressao; }
    void SetAguardaImpressao(bool Value) { fsAguardaImpressao = Value; }
    bool FormMsgControla() const { return fsFormMsgControla; }
    void SetFormMsgControla(bool Value) { fsFormMsgControla = Value; }
    // The device's time-out in seconds; 0 without a device.
    int TimeOut() const;
    void SetTimeOut(int Value);
    // Trimmed, with a trailing path delimiter when not empty.
    std::string PathDLL() const;
    void SetPathDLL(const std::string& Value) { fsPathDLL = Value; }
    const std::string& ArqLOG() const { return fsArqLOG; }
    void SetArqLOG(const std::string& Value);
    const std::string& ComandoLOG() const { return fpComandoLOG; }
    void SetComandoLOG(const std::string& Value) { fpComandoLOG = Value; }
    bool IgnorarErroSemPapel() const { return fpIgnorarErroSemPapel; }
    void SetIgnorarErroSemPapel(bool Value) { fpIgnorarErroSemPapel = Value; }
    bool IgnorarTagsFormatacao() const { return fsIgnorarTagsFormatacao; }
    void SetIgnorarTagsFormatacao(bool Value) { fsIgnorarTagsFormatacao = Value; }
    bool ArredondaPorQtd() const { return fsArredondaPorQtd; }
    void SetArredondaPorQtd(bool Value) { fsArredondaPorQtd = Value; }
    bool ArredondaItemMFD() const { return fpArredondaItemMFD; }
    void SetArredondaItemMFD(bool Value) { fpArredondaItemMFD = Value; }
    int DecimaisPreco() const { return fpDecimaisPreco; }
    virtual void SetDecimaisPreco(int Value);  // slot 64
    int DecimaisQtd() const { return fpDecimaisQtd; }
    virtual void SetDecimaisQtd(int Value);  // slot 65
    bool ModoPreVenda() const { return fpModoPreVenda; }
    void SetModoPreVenda(bool Value) { fpModoPreVenda = Value; }
    TBrioECFRodape& InfoRodapeCupom() { return *fpInfoRodapeCupom; }
    TBrioInformacoes& RespostasComando() { return *fpRespostasComando; }

    // ---- Read-only state --------------------------------------------------
    TBrioECFComponenteBase* Owner() const { return fpOwner; }
    device::TBrioDevice* Device() const { return fpDevice; }
    bool Ativo() const { return fpAtivo; }
    void SetAtivo(bool Value);  // Ativar or Desativar
    int Colunas() const { return fpColunas; }
    int NumMaxLinhasRodape() const { return fpNumMaxLinhasRodape; }
    uint16_t PaginaDeCodigo() const { return fpPaginaDeCodigo; }
    void SetPaginaDeCodigo(uint16_t Value) { fpPaginaDeCodigo = Value; }
    const std::string& RFDID() const { return fpRFDID; }
    const std::string& ComandoEnviado() const { return fpComandoEnviado; }
    void SetComandoEnviado(const std::string& Value) { fpComandoEnviado = Value; }
    const std::string& RespostaComando() const { return fpRespostaComando; }
    void SetRespostaComando(const std::string& Value) { fpRespostaComando = Value; }
    bool AguardandoResposta() const { return fsAguardandoResposta; }
    // Bumped by every command begun, every paper-out notice and every activation or deactivation:
    // a state the printer was known to be left in holds while this has not moved.
    uint64_t Movimentos() const { return fsMovimentos; }
    // Paper-out notices so far.
    int AvisosSemPapel() const { return fsAvisosSemPapel; }
    // True for a driver whose every exchange with the printer is a command through EnviaComando, so
    // that Movimentos sees it (a driver that prints by other means keeps asking its state).
    virtual bool MovimentosVemDosComandos() const { return false; }
    bool MFD() const { return fpMFD; }
    bool Termica() const { return fpTermica; }
    bool IdentificaConsumidorRodape() const { return fpIdentificaConsumidorRodape; }
    TBrioFormMsgEstado FormMsgEstado() const { return fsFormMsgEstado; }
    // The tables: a table not loaded yet is first loaded through the component.
    TBrioECFAliquotas& Aliquotas();
    TBrioECFTotalizadoresNaoTributados& TotalizadoresNaoTributados();
    TBrioECFFormasPagamento& FormasPagamento();
    TBrioECFRelatoriosGerenciais& RelatoriosGerenciais();
    TBrioECFComprovantesNaoFiscais& ComprovantesNaoFiscais();
    TBrioECFUnidadesMedida& UnidadesMedida();
    TBrioECFConsumidor& Consumidor() { return *fpConsumidor; }
    TBrioECFDadosRZ& DadosReducaoZClass() { return *fpDadosReducaoZClass; }
    // The owning component's bar-code settings.
    TBrioECFConfigBarras* ConfigBarras() const;

    // ---- Events -----------------------------------------------------------
    TBrioECFMsgAguarde OnMsgAguarde;
    TBrioECFNotifyEvent OnAguardandoRespostaChange;
    TBrioECFNotifyEvent OnMsgPoucoPapel;
    TBrioECFNotifyEvent OnErrorSemPapel;
    TBrioECFMsgRetentar OnMsgRetentar;
    TBrioECFChequeEstado OnChequeEstado;
    TBrioECFGravarLog OnGravarLog;

    // ---- Virtual getters (slots 0-63) -------------------------------------
    virtual std::string ModeloStr();
    virtual rtl::TDateTime DataHora();
    virtual std::string NumCupom();
    virtual std::string NumECF();
    virtual std::string NumLoja();
    virtual std::string NumSerie();
    virtual std::string NumSerieMFD();
    virtual std::string NumVersao();
    virtual double Subtotal();
    virtual double TotalPago();
    virtual std::string NumReducoesZRestantes();
    virtual std::string CNPJ();
    virtual std::string IE();
    virtual std::string IM();
    virtual std::string Cliche();
    virtual std::string UsuarioAtual();
    virtual rtl::TDateTime DataHoraSB();
    virtual std::string SubModeloECF();
    virtual std::string PAF();
    virtual rtl::TDateTime DataMovimento();
    virtual rtl::TDateTime DataHoraUltimaReducaoZ();
    virtual double GrandeTotal();
    virtual std::string NumCRO();
    virtual std::string NumCCF();
    virtual std::string NumGNF();
    virtual std::string NumGRG();
    virtual std::string NumCDC();
    virtual std::string NumCFC();
    virtual std::string NumGNFC();
    virtual std::string NumCRZ();
    virtual std::string NumCFD();
    virtual std::string NumNCN();
    virtual std::string NumCCDC();
    virtual double VendaBruta();
    virtual double TotalTroco();
    virtual double TotalAcrescimos();
    virtual double TotalCancelamentos();
    virtual double TotalCancelamentosEmAberto();
    virtual double TotalDescontos();
    virtual double TotalSubstituicaoTributaria();
    virtual double TotalNaoTributado();
    virtual double TotalIsencao();
    virtual double TotalNaoFiscal();
    virtual double TotalAcrescimosISSQN();
    virtual double TotalCancelamentosISSQN();
    virtual double TotalDescontosISSQN();
    virtual double TotalIsencaoISSQN();
    virtual double TotalNaoTributadoISSQN();
    virtual double TotalSubstituicaoTributariaISSQN();
    virtual double TotalAcrescimosOPNF();
    virtual double TotalCancelamentosOPNF();
    virtual double TotalDescontosOPNF();
    virtual std::string NumCOOInicial();
    virtual int NumUltItem();
    virtual std::string DadosUltimaReducaoZ();
    virtual std::string DadosReducaoZ();
    virtual TBrioECFEstado Estado();
    virtual bool GavetaAberta();
    virtual bool PoucoPapel();
    virtual bool HorarioVerao();
    virtual bool Arredonda();
    virtual bool ChequePronto();
    virtual bool ParamDescontoISSQN();
    virtual TBrioECFTipoDocumento TipoUltimoDocumento();

    // ---- Pipeline steps (slots 66-73) -------------------------------------
    // Frames cmd, sends it through TransmitirComando, reads the reply
    // (LeRespostaComando), checks it and returns the reply data.
    virtual std::string EnviaComando_ECF(const std::string& cmd);
    virtual void LeRespostaComando();
    virtual bool TransmitirComando(const std::string& cmd);
    // Whether the bytes read so far are a complete reply; may lengthen TempoLimite and trim Retorno.
    virtual bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite);
    virtual bool VerificaFimImpressao(rtl::TDateTime& TempoLimite);
    virtual void VerEmLinha(int lTimeOut = 3);
    virtual void ExecutaRelatorioGerencial(const rtl::TStringList& Relatorio, int Vias, int Indice);
    virtual void ExecutaCupomVinculado(const rtl::TStringList& Relatorio, int Vias);

    // ---- Operations (slots 74-176) ----------------------------------------
    virtual void Ativar();
    virtual void Desativar();

    virtual void CarregaAliquotas();
    virtual void LerTotaisAliquota();
    // The first rate of that value (two decimals) and type ("T", "S"; anything else: any type).
    virtual TBrioECFAliquota* AchaICMSAliquota(double Aliquota, char Tipo = ' ');
    // Resolves the tax text of a sale item and rewrites it into the printer's code.
    virtual TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS);
    virtual TBrioECFAliquota* AchaICMSIndice(const std::string& Indice);
    virtual void ProgramaAliquota(double Aliquota, char Tipo = 'T', const std::string& Posicao = {});
    virtual void CarregaTotalizadoresNaoTributados();
    virtual void LerTotaisTotalizadoresNaoTributados();
    virtual TBrioECFTotalizadorNaoTributado* AchaTotalizadorNaoTributadoIndice(const std::string& Indice);
    virtual void CarregaFormasPagamento();
    virtual void LerTotaisFormaPagamento();
    virtual TBrioECFFormaPagamento* AchaFPGDescricao(const std::string& Descricao, bool BuscaExata = false,
                                                     bool IgnorarCase = true, bool IgnorarAcentos = false);
    virtual TBrioECFFormaPagamento* AchaFPGIndice(const std::string& Indice);
    virtual void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado = true,
                                        const std::string& Posicao = {});
    virtual void CarregaRelatoriosGerenciais();
    virtual void LerTotaisRelatoriosGerenciais();
    virtual TBrioECFRelatorioGerencial* AchaRGDescricao(const std::string& Descricao, bool BuscaExata = false,
                                                        bool IgnorarCase = true);
    virtual TBrioECFRelatorioGerencial* AchaRGIndice(const std::string& Indice);
    virtual void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao = {});
    virtual void CarregaComprovantesNaoFiscais();
    virtual void LerTotaisComprovanteNaoFiscal();
    virtual TBrioECFComprovanteNaoFiscal* AchaCNFDescricao(const std::string& Descricao, bool BuscaExata = false,
                                                           bool IgnorarCase = true);
    virtual TBrioECFComprovanteNaoFiscal* AchaCNFIndice(const std::string& Indice);
    virtual TBrioECFComprovanteNaoFiscal* AchaCNFFormaPagamento(const std::string& CodFPG);
    virtual void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo = {},
                                              const std::string& Posicao = {});
    virtual void CarregaUnidadesMedida();
    virtual TBrioECFUnidadeMedida* AchaUMDDescricao(const std::string& Descricao);
    virtual TBrioECFUnidadeMedida* AchaUMDIndice(const std::string& Indice);
    virtual void ProgramaUnidadeMedida(std::string& Descricao);

    // The device's on-line test; true without a device.
    virtual bool EmLinha(int lTimeOut = 1);

    virtual void AbreCupom();
    virtual void LegendaInmetroProximoItem();
    virtual void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                           double Qtd, double ValorUnitario, double ValorDescontoAcrescimo = 0,
                           const std::string& Unidade = {}, const std::string& TipoDescontoAcrescimo = "%",
                           const std::string& DescontoAcrescimo = "D", int CodDepartamento = -1);
    virtual void VendeItemEx(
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
        double ValorAliquotaCOFINS, const std::string& CEST);
    virtual void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo = 0,
                                               const std::string& DescontoAcrescimo = "D",
                                               const std::string& TipoDescontoAcrescimo = "%", int NumItem = 0);
    virtual void SubtotalizaCupom(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {});
    virtual void CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto);
    virtual void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                                 bool ImprimeVinculado = false, int CodMeioPagamento = 0);
    virtual void EstornaPagamento(const std::string& CodFormaPagtoEstornar, const std::string& CodFormaPagtoEfetivar,
                                  double Valor, const std::string& Observacao = {});
    virtual void FechaCupom(const std::string& Observacao = {}, int IndiceBMP = 0);
    virtual void CancelaCupom(int NumCOOCancelar = 0);
    virtual void CancelaItemVendido(int NumItem);
    virtual void CancelaItemVendidoParcial(int NumItem, double Quantidade);
    virtual void CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto = "D");

    virtual void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                   const std::string& Obs = {}, int IndiceBMP = 0);
    virtual void AbreNaoFiscal(const std::string& CPF_CNPJ = {}, const std::string& Nome = {},
                               const std::string& Endereco = {});
    virtual void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs = {});
    virtual void SubtotalizaNaoFiscal(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {});
    virtual void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor,
                                          const std::string& Observacao = {}, bool ImprimeVinculado = false);
    virtual void FechaNaoFiscal(const std::string& Observacao = {}, int IndiceBMP = 0);
    virtual void CancelaNaoFiscal();
    virtual void CancelaItemNaoFiscal(int AItem);
    virtual void Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                         const std::string& DescricaoFPG, int IndiceBMP = 0);
    virtual void Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                            const std::string& DescricaoFPG, int IndiceBMP = 0);
    virtual int EstornaCCD(bool Todos = true);

    virtual void AbreGaveta();
    virtual void LeituraX();
    virtual void LeituraXSerial(rtl::TStringList& Linhas);
    virtual void ReducaoZ(rtl::TDateTime DataHora = 0);
    virtual void AbreRelatorioGerencial(int Indice = 0);
    virtual void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0);
    virtual void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                                    const std::string& CodComprovanteNaoFiscal, double Valor);
    virtual void LinhaCupomVinculado(const std::string& Linha);
    virtual void SegundaViaVinculado();
    virtual void ReimpressaoVinculado();
    virtual void FechaRelatorio();
    virtual void PulaLinhas(int NumLinhas = 0);
    virtual void CortaPapel(bool CorteParcial = false);

    virtual void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                               const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao = {});
    virtual void CancelaImpressaoCheque();
    virtual std::string LeituraCMC7();
    virtual void MudaHorarioVerao();
    virtual void MudaHorarioVerao(bool EHorarioVerao);
    virtual void MudaArredondamento(bool Arredondar);
    virtual void PreparaTEF();
    virtual void CorrigeEstadoErro(bool Reducao = true);
    virtual void ImpactoAgulhas(int NivelForca = 2);

    virtual void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada = false);
    virtual void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false);
    virtual void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                            rtl::TStringList& Linhas, bool Simplificada = false);
    virtual void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                            bool Simplificada = false);
    virtual void LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                  TBrioECFTipoDocumentoSet Documentos = {docTodos});
    virtual void LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                                  TBrioECFTipoDocumentoSet Documentos = {docTodos});
    virtual void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                                TBrioECFTipoDocumentoSet Documentos = {docTodos});
    virtual void EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                                TBrioECFTipoDocumentoSet Documentos = {docTodos});
    virtual void ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                                TBrioECFTipoDocumentoSet Documentos = {docTodos},
                                TBrioECFFinalizaArqMFD Finalidade = finMF);
    virtual void ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                                TBrioECFTipoDocumentoSet Documentos = {docTodos},
                                TBrioECFFinalizaArqMFD Finalidade = finMF,
                                TBrioECFTipoContador TipoContador = tpcCOO);
    virtual void ArquivoMF_Binario_DLL(const std::string& NomeArquivo);
    virtual void ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                        const std::string& StrInicial = {}, const std::string& StrFinal = {});
    // One detail-memory file per day, named by MontaNomeArquivoRFD.
    virtual void PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal,
                                  const std::string& DirArquivos, const std::string& NumeroSerie = {});

    virtual void IdentificaOperador(const std::string& Nome);
    virtual void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5);
    virtual std::string RetornaInfoECF(const std::string& Registrador);
    // True in estLivre; otherwise EBrioECFCMDInvalido with the state's reason.
    virtual bool TestaPodeAbrirCupom();
    virtual bool DecodificaTexto(char Operacao, const std::string& Texto, std::string& Resposta);
    virtual void ProgramarBitmapPromocional(int AIndice, const std::string& APathArquivo,
                                            TBrioAlinhamento AAlinhamento = alCentro);
    virtual std::string TraduzirTag(const std::string& ATag);
    virtual std::string TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo);
    virtual bool PossuiTagCodBarra(const std::string& ATexto);
    // UTF-8 text to the printer's code page (accents stripped when PaginaDeCodigo is 0).
    virtual std::string CodificarPaginaDeCodigoECF(const std::string& ATexto);
    // The printer's bytes to UTF-8 (unchanged when PaginaDeCodigo is 0).
    virtual std::string DecodificarPaginaDeCodigoECF(const std::string& ATexto);

    // ---- Non-virtual services ---------------------------------------------
    // The one path of every command (port, log, on-line test, reply under time-out, retries).
    std::string EnviaComando(const std::string& cmd);
    // The same with TimeOut raised to at least lTimeOut seconds for this command.
    std::string EnviaComando(const std::string& cmd, int lTimeOut);
    // The same, and TempoInicioMsg raised to at least lTempoInicioMsg.
    std::string EnviaComando(const std::string& cmd, int lTimeOut, int lTempoInicioMsg);
    // One line of the log; Traduz writes control bytes as [STX], [4], [200].
    void GravaLog(const std::string& AString, bool Traduz = false);
    // A sale item's commands (the item, its unit or long description, its discount) log together: while an
    // item is under way the lines of all its commands are kept and reach the file in one write when the item
    // ends, however it ends, before any other command goes out.
    class TLogDoItem {
    public:
        explicit TLogDoItem(TBrioECFClass& ECF);
        ~TLogDoItem();
        TLogDoItem(const TLogDoItem&) = delete;
        TLogDoItem& operator=(const TLogDoItem&) = delete;

    private:
        TBrioECFClass& FECF;
    };
    // Runs AProcedure under the wait window; TeclaParaFechar (0: none) marks it aborted.
    bool FormMsgDoProcedure(const std::function<void()>& AProcedure, uint16_t TeclaParaFechar = 0);
    void FormMsgPinta(const std::string& Texto);
    // Raises EBrioECFCMDInvalido naming the procedure and the model.
    [[noreturn]] void ErroNaoImplementado(const std::string& NomeProcedure);
    // Sum of the non-taxed totalisers "<Indice><1-9>...", rounded to two decimals.
    double SomaTotalizadorNaoTributadoIndice(const std::string& Indice);
    // A management report or linked receipt of Vias copies, through the component.
    void RelatorioGerencial(const rtl::TStringList& Relatorio, int Vias = 1, int Indice = 0);
    void CupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                        const std::string& CodComprovanteNaoFiscal, double Valor, const rtl::TStringList& Relatorio,
                        int Vias = 1);

    // Services drivers call around their commands.
    bool ConfirmaRetentar(const std::string& Mensagem, const std::string& Situacao);
    void AvisaPoucoPapel(const std::string& Mensagem = {});
    void TrataFimDePapel();
    void NotificaChequeEstado(TBrioECFCHQEstado EstadoAtual, bool& Continuar);
    void EnviaTextoLinhaPorLinha(const std::string& Texto, const std::string& PrefixoComando);
    // Clears the Z-reduction data and fills the identification through the component.
    void PreencheIdentificacaoDadosRZ();

protected:
    // Between report copies: counts PausaRelatorio down; ENTER ends it early.
    void AguardaPausaRelatorio(int Via);
    // Sets AguardandoResposta, firing OnAguardandoRespostaChange on a change.
    void SetAguardandoResposta(bool Value);
    // The reply loop of LeRespostaComando.
    void LerResposta();
    // The keyboard and mouse block (a logged no-op here).
    void BloquearMouseTeclado(bool Bloquear);

    // Settings.
    bool fsRetentar = true;
    bool fsControlePorta = false;
    bool fsBloqueiaMouseTeclado = true;
    bool fsExibeMensagem = true;
    int fsTempoInicioMsg = 3;
    int fsIntervaloAposComando = 100;
    std::string fsMsgAguarde = "Aguardando a resposta da Impressora: %d segundos";
    std::string fsMsgTrabalhando = "Impressora está trabalhando";
    std::string fsMsgRelatorio = "Imprimindo %s  %dª Via ";
    int fsPausaRelatorio = 5;
    int fsLinhasEntreCupons = 7;
    int fsMaxLinhasBuffer = 0;
    std::string fsMsgPausaRelatorio = "Destaque a %dª via, <ENTER> proxima, %d seg.";
    int fsMsgPoucoPapel = 30;
    bool fsDescricaoGrande = false;
    std::string fsOperador;
    bool fsAguardaImpressao = false;
    bool fsFormMsgControla = true;
    std::string fsPathDLL;
    std::string fsArqLOG;
    // The log file stays open between lines; it is opened again when ArqLOG changes or the file
    // is no longer the one open (deleted or replaced).
    void FechaLog();
    // The bytes to the log file, in one write.
    void EscreveLog(const std::string& bytes);
    // While a command is under way its lines (the label, what went out, the reply, an error) are
    // kept here and reach the file in one write when it ends, before anything else is sent.
    void EscreveLogPendente();
    int fsLogFd = -1;
    std::string fsLogNome;
    uint64_t fsLogDispositivo = 0, fsLogInode = 0;
    int fsLogAgrupando = 0;
    int fsLogItem = 0;  // items under way (TLogDoItem): their commands' lines wait for the item's end
    std::string fsLogPendente;
    bool fsIgnorarTagsFormatacao = false;
    bool fsArredondaPorQtd = false;

    // State drivers set.
    TBrioECFComponenteBase* fpOwner = nullptr;
    device::TBrioDevice* fpDevice = nullptr;
    bool fpAtivo = false;
    int fpColunas = 48;
    int fpNumMaxLinhasRodape = 8;
    uint16_t fpPaginaDeCodigo = 0;
    std::string fpRFDID;
    std::string fpModeloStr = "Não Definido";
    std::string fpComandoEnviado;
    std::string fpRespostaComando;
    rtl::TDateTime fpUltimaMsgPoucoPapel = 0;
    TBrioECFEstado fpEstado = estNaoInicializada;
    bool fpArredondaItemMFD = false;
    bool fpIgnorarErroSemPapel = false;
    int fpDecimaisPreco = 3;
    int fpDecimaisQtd = 3;
    std::string fpComandoLOG;
    bool fpMFD = false;
    bool fpTermica = false;
    bool fpIdentificaConsumidorRodape = false;
    bool fpModoPreVenda = false;
    std::unique_ptr<TBrioECFAliquotas> fpAliquotas;
    std::unique_ptr<TBrioECFTotalizadoresNaoTributados> fpTotalizadoresNaoTributados;
    std::unique_ptr<TBrioECFFormasPagamento> fpFormasPagamentos;
    std::unique_ptr<TBrioECFRelatoriosGerenciais> fpRelatoriosGerenciais;
    std::unique_ptr<TBrioECFComprovantesNaoFiscais> fpComprovantesNaoFiscais;
    std::unique_ptr<TBrioECFUnidadesMedida> fpUnidadesMedida;
    std::unique_ptr<TBrioECFConsumidor> fpConsumidor;
    std::unique_ptr<TBrioECFDadosRZ> fpDadosReducaoZClass;
    std::unique_ptr<TBrioECFRodape> fpInfoRodapeCupom;
    std::unique_ptr<TBrioInformacoes> fpRespostasComando;

private:
    friend class TBrioECFFormMsg;
    void AtivarPortaSeFechada();
    void DesativarPortaSeControlada();
    void FormMsgTecla(int Tecla);
    void CarregaBaseAliquotas();
    void CarregaBaseTotalizadores();
    void CarregaBaseFormasPagamento();
    void CarregaBaseRelatoriosGerenciais();
    void CarregaBaseComprovantesNaoFiscais();
    void CarregaBaseUnidadesMedida();

    bool fsAguardandoResposta = false;
    uint64_t fsMovimentos = 0;
    int fsAvisosSemPapel = 0;
    TBrioFormMsgEstado fsFormMsgEstado = fmsNenhum;
    int fsBytesRec = 0;
    std::unique_ptr<TBrioECFFormMsg> fsFormMsg;
    bool fsEmFormMsg = false;  // FormMsgDoProcedure is running
    std::function<void()> fsFormMsgProcedureAExecutar;
    uint16_t fsFormMsgTeclaParaFechar = 0;
    std::string fsFormMsgException;
    std::exception_ptr fsFormMsgErro;
    bool fsUsandoBlockInput = false;
    rtl::TStringList fsRelatorio;
    uint16_t fsVias = 0;
    int fsIndiceRG = 0;
};

}  // namespace ecf
