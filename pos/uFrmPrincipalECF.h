#pragma once
// The till's home screen: tool bar, main menu, status bar and background
// picture, the one-shot start-up timer that brings the till into use (users
// and rights, the till's company, the printer checks, the login, the NCM
// table, a pending Z, the automatic till closing and opening, the fiscal day)
// and the commands with their rights and the document mode of the sale entry.
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"

class QAction;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTimer;
class QToolButton;

class TFrmPrincipalECF : public ui::TForm {
public:
    explicit TFrmPrincipalECF(QWidget* parent = nullptr);
    ~TFrmPrincipalECF() override;

    QTimer* Timer1;
    QStatusBar* StatusBar1;
    QLabel* Panels[6];
    QLabel* LbArqMD5;
    QLabel* ImgLogoMarca;
    QMenuBar* MainMenu1;
    QToolButton* SpeedButtons[10];  // SpeedButton1 to SpeedButton10

    // The action list.
    QAction* ActAbrirCaixa;
    QAction* ActFecharCaixa;
    QAction* ActSuprimento;
    QAction* ActSangria;
    QAction* ActCupomFiscal;
    QAction* ActMenuFiscal;
    QAction* ActRelFechamento;
    QAction* ActLerArqSPED;
    QAction* ActSobre;
    QAction* ActEncerrar;
    QAction* ActVendaNFCe;
    QAction* ActAbrirJornada;
    QAction* ActFecharJornada;

    void FormCreate();
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);
    void CarregarConfiguracao();
    void Timer1Timer();
    void AbreCaixaAutomatico();
    void FechaCaixaAutomatico();

    // "Abrir o Caixa": refused while the fiscal day is closed (coupon mode) or a
    // till is open; the opening value is a supply on the printer (coupon mode)
    // and a credit movement of the new till.
    void ActAbreCaixaExecute();
    // "Registrar Sangria" and "Registrar suprimento", by the operator of the
    // open till: the value on the printer (coupon mode, the withdrawal with its
    // management report) and a movement of the till. A withdrawal above the
    // till's balance is refused.
    void btSangriaClick();
    void btSuprimentoClick();
    // "Fechar o Caixa": the till's user, or another after a question, with a
    // supervisor's release; the counted total is withdrawn on the printer (coupon
    // mode), debited to the till, and the till is closed with the four amounts.
    void ActFechaCaixaExecute();
    // "Relatorio de fechamento de caixa": today's closing report on the printer.
    void Emitirorelatoriodefechamentodecaixa1Click();
    // The printer utilities: the document left open on it, a tax rate, a payment
    // form, a management report title, and the Z reductions of a SPED EFD file.
    void CancelarCupomPendente1Click();
    void CadastrarAliquotasnoECF1Click();
    void FormasdePagamentonoECF1Click();
    void CadastrarIndiceGerencial1Click();
    void LerreduoArqSPED1Click();
    void btVendasClick();
    void ActVendaNFCeExecute();
    void ActCupomFiscalExecute();
    void ActMenuFiscalExecute();
    void btMenuFiscalClick();
    void ActEncerrarExecute();
    // "Fechar Jornada": the Z reduction with its chain (the Z data, the Bloco X
    // file, the signed movement file); a fuel station whose printer demanded
    // an earlier day's Z opens the new day at once.
    void btFimDiaClick();
    // "Emitir Z Pendente": the Z of an earlier day, without the chain.
    void EmitirZPendente1Click();
    // "Abrir Jornada": with no till open and the day not open, the till opening
    // dialog; a value above 0 opens the day on the printer (Leitura X and its
    // supply), then the pending pre-sales and, at a fuel station, the fuel steps.
    void btJornadaClick();
    // "Ajuste de descontinuidade" (pump interventions) and "Registro de nota
    // manual" (manual notes, from the fuel list at a fuel station).
    void Ajustededescontinuidade1Click();
    void Registrodenotamanual1Click();

    // The movement file of a Z reduction: the Menu Fiscal folder, the national
    // code of the printer padded to 6 digits, the last 14 characters of its
    // serial number and the movement date as DDMMYYYY, ".TXT".
    static std::string NomeArquivoMovimento(const std::string& pasta, const std::string& codNacional,
                                            const std::string& serie, rtl::TDateTime dataMovimento);

    // Steps that other parts of the till fill in; each is empty until they do.
    struct TEtapas {
        // Writes the PAF-ECF registers of a day into a file; false when not written.
        std::function<bool(const std::string& arquivo, rtl::TDateTime data)> RegistrosMovimento;
        // Stores the data of the last Z reduction; false when it could not.
        std::function<bool(bool automatica)> GravaDadosUltimaReducaoZ;
        // The Bloco X file of a Z reduction and of the month's stock.
        std::function<void(const std::string& arquivo, rtl::TDateTime inicio, rtl::TDateTime fim)> XMLReducao;
        std::function<void(const std::string& arquivo, rtl::TDateTime inicio, rtl::TDateTime fim)> XMLEstoque;
        // Whether the Z of that counter and serial is stored.
        std::function<bool(int crz, const std::string& serie)> ReducaoZGravada;
        // Pending TEF transaction of the last order; pre-sales, open tables and
        // fuel reports of a new day; the Menu Fiscal window; the sale screen.
        std::function<void(int idPedido)> PendenciaTEF;
        std::function<void(rtl::TDateTime limite)> PendenciasDoDia;
        std::function<void()> MenuFiscal;
        std::function<void()> TelaVenda;
    } Etapas;

    // Whether the start-up issued a Z reduction.
    bool ZEmitida() const { return FZEmitida; }

    // The files of a Z reduction that a stop in the middle of its chain left unmade: before the
    // Z the chain notes them ("ReducaoZPendente.ini" beside the program), and each leaves the
    // note once it stands. The start-up calls this: when the printer's counter shows that the Z
    // was made, its data are stored if they are not yet and the files still noted are made;
    // otherwise the note goes.
    void CompletaArquivosDaReducao();

protected:
    bool event(QEvent* event) override;

private:
    void SequenciaInicial();
    void CriaMenu();
    void CriaBarra();
    bool ApenasConsulta();
    void EntradaVenda(int tipo);
    void ZPendente(rtl::TDateTime dataMovimento);
    void GravaUltimaReducaoZ(const std::string& aguarde);
    // At a fuel station: the fuel reports, the pending and remaining-balance
    // dispensings (of the day at its close, of the period since the last Z at
    // its opening) and the totalizer control; the month's tank stock on the
    // month's last day when estoqueMes. The no-communication report takes the
    // losses of dataComunicacao (0: today). After a Z, the day's LMC book page.
    void RotinasPosto(bool fechamentoDia, rtl::TDateTime movimento, bool estoqueMes,
                      rtl::TDateTime dataComunicacao = 0);
    // The month's physical tank stock: the last one cleared and the tank stock window.
    void EstoqueFisicoMes();
    void GravaPaginaLMC(rtl::TDateTime movimento);
    // The fuel steps of a day opened from the menu: the no-communication report,
    // the pending and remaining-balance dispensings and the totalizer control.
    void AberturaJornadaPosto();
    void ArquivoMovimento(rtl::TDateTime dataMovimento);
    // The movement file built under a temporary name, signed, and renamed over an old one:
    // a stop at any point leaves the old file or the new one. False (with the reason shown
    // by the step that failed) when it was not made.
    bool GravaArquivoMovimento(const std::string& arquivo, rtl::TDateTime data, bool removeEAD);
    // The note of the chain's files (see CompletaArquivosDaReducao); abreJornada when the day
    // is to be opened after the Z (the start's Z of an earlier day).
    void AnotaArquivosDaReducao(bool automatica, const std::string& xml, rtl::TDateTime xmlData,
                                const std::string& movimento, rtl::TDateTime movimentoData,
                                bool abreJornada = false);
    void ArquivoDaReducaoFeito(const std::string& chave);
    // A step of the chain besides its files noted with the day it is for ("LMC": the fuel book
    // page, "ESTOQUE": the day's stock); ArquivoDaReducaoFeito takes it away once done.
    void AnotaPassoDaReducao(const std::string& chave, rtl::TDateTime data);
    // The Bloco X file of the reduction, with its message; false when it could not be made.
    bool ArquivoXMLReducao(const std::string& arquivo, rtl::TDateTime data);
    // The Bloco X stock file of the month of `movimento`, with its message.
    void ArquivoXMLEstoque(const std::string& arquivo, rtl::TDateTime movimento);
    // A management report or non-fiscal receipt a stop left open on the printer, ended.
    void FechaDocumentoDeixadoAberto();
    // The open shift of this till: its operator's login name and its opening date.
    bool CaixaAberto(std::string& usuario, rtl::TDateTime& abertura);
    // The checks of a money movement: not only consultation, the PAF-ECF checks, the
    // operator's own open till and, in coupon mode, the fiscal day open.
    bool CaixaDoOperador(rtl::TDateTime& abertura);
    void MovimentoCaixa(bool sangria);
    bool FZEmitida = false;
    bool FEstoqueTirado = false;
};

extern TFrmPrincipalECF* FrmPrincipalECF;

// The Menu Fiscal command (Ctrl+Alt+M) of the till's dialogs: the printer test and
// the PAF-ECF checks every time (the consultation-only flag 1 or 2 on failure),
// then the Menu Fiscal over the dialog.
void ActMenuFiscalDialogoExecute();
// The temporary-files folder, kept at the program entry.
extern std::string PastaTemp;
