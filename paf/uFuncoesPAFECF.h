#pragma once
// TFuncoesPAF: the till's own layer over the fiscal printer. The front end,
// the commerce data module and the Menu Fiscal reach the printer through this
// one object (the field PAFECF of DmQuendor): coupons, non-fiscal documents,
// readings, the fiscal day, the PAF-ECF check, the settings file
// ArqVerifica.ini, the management reports, the scale and the till lookups.
// Its operations turn the printer component's exceptions into Boolean
// results and message boxes; its public fields hold the till's settings,
// counters and TEF exchange values.
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

class QLabel;
class QWidget;

namespace db {
class TClientDataSet;
}

namespace paf {

// Key byte of the scrambled values of ArqVerifica.ini (serial, grand total
// and the POSTO section), shared with whoever writes that section. It moves
// printable ASCII to the upper half of the code page, so a scrambled value
// never holds a control character, "=", ";" or a bracket that the INI format
// would eat.
constexpr unsigned char ChaveArqVerifica = 0x80;

// Name of the settings file beside the executable.
std::string ArquivoArqVerifica();
// Name of the last-Z text file beside the executable.
std::string ArquivoTempECF();
// The file of that name in the folder, its name compared without regard to
// case (as the Windows side of the exchange files sees it); the name as given
// when there is none.
std::string NomeSemCaixa(const std::string& pasta, const std::string& nome);
// The TEF base folder of a PathTEFDial value: the Windows default
// "C:\Tef_Dial\" (or an empty value) is the folder "Tef_Dial" beside the
// program; any other value is a folder of this platform, with the separator
// at its end.
std::string PastaTEF(const std::string& valor);

// The fuel queries of the printer layer that need no printer: the nozzle's
// last closing totalizer (proc_retorna_enc_final_real) and whether it has an
// intervention on the date.
double UltimoEncerranteBico(const std::string& pBico);
bool IntervencaoRegistrada(const std::string& pBico, rtl::TDateTime pData);

class TFuncoesPAF {
public:
    TFuncoesPAF();
    ~TFuncoesPAF();
    TFuncoesPAF(const TFuncoesPAF&) = delete;
    TFuncoesPAF& operator=(const TFuncoesPAF&) = delete;

    static std::unique_ptr<TFuncoesPAF> CrieInstancia();
    static void DestruaInstancia(std::unique_ptr<TFuncoesPAF>& Instancia);

    // ---------------------------------------------------------------- fields
    db::TClientDataSet* sCdsControleDoc = nullptr;   // controledocecf, owned by the commerce module
    db::TClientDataSet* sCdsDadosTecnico = nullptr;  // dados_tecnicos, owned by the commerce module
    std::string gSerial;
    std::string gGT;
    std::string gCaixa;
    std::string gPathArqMenu;
    int gCDC = 0, gCOO = 0, gGNF = 0, gGRG = 0, gCCF = 0, gCRZ = 0, gCRO = 0;
    int gModeloECF = 0;
    std::string gChavePub, gChavePriv;
    int sContaCER = 0;
    int sTipoTef = 0;
    int gQuantLinhas = 0;
    int gLinhaCorte = 0;
    bool sTEFViaUnica = false;
    bool gPossuiCampo29 = false, gPossuiCampo711 = false, gPossuiCampo713 = false, gPossuiCampo715 = false;
    int sControleECFAtivo = 0;
    std::string gMD5;
    std::string gNOME_APLICACAO;
    std::string gFormatoDec;
    std::string gMascaraDec;
    std::string gNOME_EXECUTAVEL, gVERSAO, gRazao_social;
    std::string gDINHEIRO, gCARTAO, gCHEQUE, gOUTROS, gNP, gCARNE, gBOLETO, gCONVENIO;
    std::string gVLEnvio, gVLResposta;
    int gModeloBal = 0, gHandShake = 0, gParity = 0, gStopBits = 0, gDataBits = 0;
    int gDecimais = 0;
    int gAbastCupom = 0;
    int gNumDigito = 0;
    std::string gPortaBal, gDigito, gUFAlternada;
    bool gBalAtiva = false;
    int gBaudRateECF = 0, gDataBitsECF = 0, gParityECF = 0, gStopBitsECF = 0, gHandShakingECF = 0;
    bool gHardFlowECF = false, gSoftFlowECF = false;
    bool gTEF = false, gDAVPV = false, gPosto = false, gRestaurante = false, gVerEstadoECF = false;
    int gCartoes = 0;
    int gBaudRate = 0;
    std::string gPathReqTEF, gPathRespTEF, gPathGT, gPathTEF;
    std::string ArqTemp;
    std::string gOperador, gNomeOperador;
    std::string gCodNacional;
    std::string pLetraMFAds, pMarcaECF, pTipoECF, gPortaECF, pModeloECF, pSerial, pVersao, pDataSP, pHoraSP;
    double gValorSangria = 0;
    int gIndiceGerencial = 0, gIndiceIdentifica = 0, gIndiceParametro = 0, gIndiceMesaAbr = 0, gIndiceConfMesa = 0,
        gIndiceTransfMesa = 0, gIndiceAfericao = 0, gIndiceEstFisico = 0, gIndicePerdaCom = 0, gIndiceRetCom = 0,
        gIndiceSemCom = 0, gIndicePerdaEst = 0, gIndiceDescontinua = 0, gIndiceEncerrante = 0, gIndiceAbastec = 0,
        gIndiceNFCe = 0;
    bool gGerFechaCaixa = false, gLXFechaCaixa = false, gArqTXTDav = false, gTXTAutomatico = false;
    QLabel* Painel = nullptr;
    std::string ArqTextoMD5;
    std::string gNSU, gIdentifica, gNomeRede, gValor, gData, gHora, gTransacao, gCodTrans, gFinalizacao,
        gNumeroCupom, gOperacao;
    int gIDOperador = 0;
    double gVrOriginalTEF = 0, gVrSaqueTEF = 0, gVrDescontoTEF = 0;
    int gParcelas = 0;
    std::string gBinCartao;
    QWidget* Hwnd = nullptr;
    // Where the plain receipt printer is (GERAL/IMPRESSORA_NFCE): a CUPS queue
    // name or a device/file path; empty for the CUPS default destination.
    // Reading the settings makes it the process printer object's port too.
    std::string gImpressoraNFCe;
    // Scale of every pause of the TEF exchange (1: the real pauses); tests
    // shorten them.
    double gEscalaEsperaTEF = 1.0;
    // How long the answer of a sale, top-up or administrative request is
    // awaited (the customer may take minutes at the card terminal), and how
    // many times the status file after a confirmation or refusal is looked
    // for, one second apart.
    int gLimiteRespostaTEF = 300;
    int gLimiteStatusTEF = 30;
    // The automation's fixed identification sent first in field 210-084 of an
    // administrative request to the SiTef-style client (setting
    // TEF/IDAUTOMACAO), ten characters.
    std::string gIdAutomacaoTEF = "QUENDORPDV";

    // ---------------------------------------------------------------- connection and state
    bool AbrePortaSerial();
    void FechaPortaSerial();
    bool VerificaImpressoraLigada();
    bool VerificaCupomAberto();
    bool VerificaCupomFiscalFechado();

    // ---------------------------------------------------------------- fiscal coupon
    bool AbreCupomFiscal();
    bool ImprimeItemECF(const std::string& pUnid, const std::string& pEAN, const std::string& pDesc,
                        const std::string& pAliq, const std::string& pTipo, const std::string& tipoDescAcre,
                        double pQuant, double pVal, double pDesconto);
    bool CancelarItemCupom(const std::string& pItem);
    bool IniciaFechamentoCupom(const std::string& pTipo, const std::string& pVal);
    bool RegistraFormaPagtoCupom(const std::string& pFormaPag, double pVal);
    bool TerminaFechamentoCupom(const std::string& pMensagem);
    bool CancelaCupomECF();

    // ---------------------------------------------------------------- non-fiscal documents (0 linked voucher, 1 report)
    bool AbreCupomNaoFiscalECF(int pTipoRel, const std::string& pFormaPag, const std::string& pCOO, double pValor);
    bool ImprimeLinhaDocNaoFiscalECF(int pTipoRel, const std::string& pTexto);
    bool FechaCupomNaoFiscalECF();
    void CancelarCupomNaoFiscal();

    // ---------------------------------------------------------------- cash movements and drawer
    // True when the document was printed and recorded.
    bool EfetuaSangria(const std::string& pValor);
    bool EfetuaSuprimento(const std::string& pValor);
    void AbreGavetaDinheiro();

    // ---------------------------------------------------------------- printer tables
    void AdicionarAliquotaECF(const std::string& pAliq, int pTipo);
    void AdicionarFormaPagtoECF(const std::string& pFormaPag);
    void AdicionarRelatorioGerencialECF(const std::string& pDescricao);
    void RetornaIndiceAliquota(db::TClientDataSet& CdsTotalizador);

    // ---------------------------------------------------------------- counters and document control
    void CapturaContadoresECF(int pTipo);
    bool GravaDadosDocECF(const std::string& pSigla, int pTipo);

    // ---------------------------------------------------------------- PAF-ECF check, fiscal day, printer data
    bool VerificacoesPAFECF(std::string& Mensagem);
    void AbreJornadaFiscal(double pValor);
    void FecharAbreJornadaFiscal(rtl::TDateTime DataHora);
    bool VerificaJornadaFiscal();
    void EmiteReducaoZ();
    void LeituraX(bool Arquivo, const std::string& NomeArquivo);
    bool RetornaDataHoraECF(std::string& Mensagem, std::string& pData, std::string& pHora);
    double RetornaVBECF();
    void CapturaDadosECF();
    void CapturaDadosUltimaZBanco(int& CRZ, int& CRO, double& VB, const std::string& NumSerie);
    void CapturaDadosUltimaZECF(int& CRZ, int& CRO, double& VB);

    // ---------------------------------------------------------------- settings file ArqVerifica.ini
    void LeArquivoINI();
    // The file is rewritten only when something in it changed; with `gtEspera`
    // a change of the grand total alone waits for the next rewrite.
    void GravaArqINI(const std::string& pSerial, const std::string& pTotalizador, const std::string& pMD5,
                     int pModeloECF, bool gtEspera = false);
    // `gtEspera`: from an item of an open coupon, whose grand total is written
    // when the document ends (a grand total left behind by a stop is set right
    // by the opening check against the last Z).
    void AtualizaINI(bool CapturaMD5Atual, bool gtEspera = false);
    void ZeraContadorCER();
    void IncrementaContadorCER();
    void CapturaConfigECFBanco();
    // Writes and signs ArqMD5.txt beside the executable (ArqTextoMD5) and
    // returns the MD5 of the signed file.
    std::string GeraMD5PAFECF();

    // ---------------------------------------------------------------- Menu Fiscal: fiscal and detail memory
    // The fiscal-memory reading: to the file pNomeArq (pTipo) or printed; by
    // dates (pInterval) or by the reduction counters pInicio..pFim; simplified
    // with pTipoLeitura. Printer and conversion errors reach the caller.
    void MemoriaFiscal(const std::string& pInicio, const std::string& pFim, rtl::TDateTime pDatai,
                       rtl::TDateTime pDataf, bool pTipo, bool pInterval, bool pTipoLeitura,
                       const std::string& pNomeArq);
    // The detail-memory mirror by dates (pinterval) or by COO; false on any error, no message.
    bool EspelhoMFD(const std::string& pArquivo, const std::string& pInicio, const std::string& pFim,
                    rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool pinterval);
    // The detail memory in the Ato Cotepe 17/04 layout; an error is shown and gives false.
    bool ArqAC1704(const std::string& pArquivo, const std::string& pInicio, const std::string& pFim,
                   rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool pinterval);
    // The binary files, signed by the component; an error is shown and gives false.
    bool ArquivoMFD(const std::string& pArquivo);
    bool ArquivoMF(const std::string& pArquivo);
    // Bloco X files still in gPathArqMenu: "REDUCAO_*.xml" (Tipo 0) or "ESTOQUE_*.xml".
    int RetornaQuantArqXML(int Tipo);

    // ---------------------------------------------------------------- management reports (fiscal printer)
    bool Abre_RelatorioGerencial(int Indice);
    void ImprimeRelatorioGerencial(const std::string& pTexto);
    void FechaRelatorioGerencial(int pTipoDoc);
    void EmiteGerencialSangria(const std::string& pCaixa, const std::string& pOperador, rtl::TDateTime pData,
                               double pValor);
    void EmiteGerencialVendaPrazo(rtl::TDateTime pData, double pValor, const std::string& pCliente);
    void ImprimirFechamentoCaixa(const std::string& Operador, const std::string& Caixa, double Valor);
    void MesasTransferidas();
    void MesasAbertas(db::TClientDataSet& pCdsMesas);
    void EmiteGerencialVidaLink(const std::string& Texto, const std::string& pCOO, const std::string& pFormaPag,
                                double pValor);

    // ---------------------------------------------------------------- fuel reports (uFuncoesPAFECF_Posto.cpp)
    // Each a management report on its index; the data-set ones walk their set
    // from its current row and mark the rows printed where the report does.
    void RelatorioAfericao(int Codigo, const std::string& Bico, const std::string& Combustivel, double quantiade,
                           double EI, double EF);
    void RelatorioDescontinuidadeEncerrante(const std::string& Bomba, const std::string& Bico,
                                            const std::string& Motivo, const std::string& Justifica,
                                            const std::string& Justifica1, const std::string& Justifica2,
                                            const std::string& Medidas, const std::string& Medidas1,
                                            const std::string& Medidas2, rtl::TDateTime Data, rtl::TDateTime hora,
                                            double EI, double EF);
    void RelatorioEstoqueCombustivel(db::TClientDataSet& CdsTanqueEstoque);
    void RelatorioPerdaCombustive(db::TClientDataSet& CdsTanquePerda);
    void RelatorioPerdaComunicacao(db::TClientDataSet& CdsBicoComunica);
    void RelatorioRetornoComunicacao(db::TClientDataSet& CdsBicoComunica);
    void RelatorioSemComunicacao(db::TClientDataSet& CdsBicoComunica);
    void GravaPerdaCombustivelImpresso(int pID);
    void GravaRegistrodePerdaImpresso(int pID, int pImpresso);
    void LimpaInformacaoPerdaComunicacao();
    double RetornaUltimoEncerranteBico(const std::string& pBico);
    double RetornaVolPerdaPendente(const std::string& pBico);
    bool VerificaRegistro1320(const std::string& pBico, rtl::TDateTime pData);
    int RetornaTotalAbastcimentoCupom(int pIDCupom);
    // The elapsed time of a loss still open, as the no-communication report prints it.
    static std::string TempoSemComunicacao(rtl::TDateTime DataMovimento, rtl::TDateTime DataPerda,
                                           rtl::TDateTime Inicio, rtl::TDateTime HoraDocumento);

    // ---------------------------------------------------------------- NFC-e receipts (plain receipt printer)
    // True when the printer took every byte.
    bool EmiteGerencialVendaPrazoNFCe(rtl::TDateTime pData, double pValor, const std::string& pCliente);
    bool EmiteGerencialVidaLinkNFCe(const std::string& Texto, const std::string& pCOO, const std::string& pFormaPag,
                                    double pValor);
    bool EmiteGerencialSangriaNFCe(const std::string& pCaixa, const std::string& pOperador, rtl::TDateTime pData,
                                   double pValor);
    bool EmiteGerencialSSuprimentoNFCe(const std::string& pCaixa, const std::string& pOperador, rtl::TDateTime pData,
                                       double pValor);

    // ---------------------------------------------------------------- scale
    bool AtivarBalancaCaixa();
    double CapturarPesoBalanca();
    void FinalizaLeitura();

    // ---------------------------------------------------------------- TEF file exchange
    void CarregarDadosPathTEF();
    bool VerificaGerenciadorPadrao(const std::string& Identifica);
    bool VerificaArquivoSTS();
    bool AbreGerenciadorPadrao();
    bool FuncaoAdministrativaTEF();
    bool FuncaoVendaTEF(int pTipo);
    bool FuncaoVendaRecarga(const std::string& pDDD, const std::string& pNumTel, const std::string& pCEP);
    bool AnalizaArquivoRetorno(bool& Aprovado, std::string& Mensagem, bool& EhCheque, int pControle,
                               const std::string& ArqOrigCancelamento);
    void ApagaArquivosTEF(int pControle);
    void ApagaArquivosTemporariosTEF();
    int RetornaNumeroBandeira(const std::string& fArquivo);
    void ExibeMensagem(int Tempo, const std::string& Mensagem);
    // The stored answer of card n ("INTPOS" + n + ".001" in the folder of ArqTemp).
    std::string ArquivoRespostaTEF(int pControle) const;
    // The print copy "IMPRIME.000" beside the executable.
    std::string ArquivoImpressaoTEF() const;

    // ---------------------------------------------------------------- TEF receipts
    bool ImprimeTransacaoTEF(int pTipoRel, int pVias, int pControle, const std::string& pFormaPag,
                             const std::string& pCOO, double pValor);
    bool ImprimeTransacaoTEFNFCe(int pTipoRel, int pVias, int pControle, const std::string& pFormaPag,
                                 const std::string& pCOO, double pValor);

    // ---------------------------------------------------------------- TEF confirmation, cancellation, pending
    bool ConfirmaTransacao(int pControle, const std::string& pArquivo);
    bool NaoConfirmaTransacao(int pControle, const std::string& pArquivo, bool pExibeMensagemTef);
    bool CancelaTransacaoTEF(int pControle, const std::string& pArquivo);
    void VerificaResolvePendenciaTEF(db::TClientDataSet& CdsPedidoFP, bool FechamentoCupom, bool AberturaSistema);
    void Verifica_Campo9();
    bool TransasaoTEFConfirmada(const std::string& pArquivo);

    // ---------------------------------------------------------------- till and company, helpers
    int RetornaIDEmpresa();
    int RetornaIDEmpresaCaixa();
    double RetornaSaldoCaixa(const std::string& pCaixa, rtl::TDateTime pData);
    bool RestauraAplicativo();
    std::string RemoveAspas(const std::string& pTexto);
    bool VerificaCaracterString(const std::string& Texto, char Caracter);

private:
    // TEF: one request written whole and moved to its final name; the pauses.
    void EnviaRequisicaoTEF(const std::vector<std::string>& Linhas, bool ApagaStatus);
    void PausaTEF(int ms);
    bool ProcuraStatusTEF(int Tentativas);
    // The time "hhmmss" for a request that gets an answer, never the one of
    // the previous such request: a late answer to that one must not pass for
    // the answer to this one.
    std::string NovaIdentificacaoTEF();
    std::string FUltimaIdentificacaoTEF;
    bool AguardaStatusTEF(int Tentativas);  // with the operator's warning when it does not come
    void ReativaGerenciador(const std::string& Identifica, bool AvisoEmCaixa);
    std::string ArquivoTEF(int pControle, const std::string& pArquivo) const;
    // Receipt lines of the print copy to a sink; false when a line failed.
    bool EnviaComprovanteTEF(int pVias, const std::function<bool(const std::string&)>& Linha);
    bool EfetuaMovimentoCaixa(bool Sangria, const std::string& pValor);
    // ESC "@", the texts and a form feed as one raw job; Tolerante lets each
    // stage swallow its own errors. True when the printer took the job.
    bool EmiteTextoNFCe(const std::vector<std::string>& Textos, bool Tolerante);
    bool ErroIgnoradoNoCupom(const std::string& Etapa, const std::exception& Erro,
                             std::initializer_list<int> EstadosAceitos);
    bool ConfirmaAposFaltaPapel(int FaltasAntes, std::initializer_list<int> EstadosAceitos);
    int FaltasDePapel() const;
    // The settings file filled from the till's settings, with `pTotalizador` as its grand total
    // (null: the one it holds). Rewritten when that changed it (with `gtEspera`, not for the grand
    // total alone). False, and nothing written, when null was given and the file must change
    // beyond the grand total or holds none: the caller then asks the printer's.
    bool GravaArqINI(const std::string& pSerial, const std::string* pTotalizador, bool gtEspera);
    // The printer's serial number read since its port was last opened (a serial number does not
    // change while the port stays open), and whether its grand total and date-time have changed
    // since they were read (an item sold): read again by the next check that compares them.
    bool FSerieDaSessao = false;
    bool FDadosECFAntigos = false;
};

}  // namespace paf
