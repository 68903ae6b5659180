/*
 * Runs the till's main window: it builds the actions, menu and buttons, then starts the session
 * from a timer and serves the operator's commands. Start-up links the till to its company, checks
 * the printer, logs the operator in and finishes what an earlier day left open. Commands share
 * PAF().sControleECFAtivo, where a value above 0 limits the till to consultation, and TipoEmissor,
 * 0 for the fiscal coupon and 1 for the NFC-e. Steps that belong to other modules are reached
 * through the Etapas callbacks. A small note file written before each Z reduction lets the next
 * start complete a chain that was interrupted.
 */
#include "pos/uFrmPrincipalECF.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "core/uDMClientes.h"
#include "pos/uFrmPequenas.h"
#include "pos/uMenuFiscalDialogo.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/uMensagem.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmAbreCaixa.h"
#include "pos/uFrmFechaCaixa.h"
#include "pos/uFrmLiberacao.h"
#include "pos/uFrmLoginUsuario.h"
#include "pos/uFrmValSupSangria.h"

// Set by the constructor and cleared by the destructor. Code outside the class, such as
// ActMenuFiscalDialogoExecute, must test it for null.
TFrmPrincipalECF* FrmPrincipalECF = nullptr;
std::string PastaTemp;

namespace {

// Whether the folder holds any schema file.
bool TemSchemas(const std::string& pasta) {
    // With the error code a folder that doesn't exist gives an empty iteration instead of an
    // exception, and the answer is then false.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pasta, ec))
        if (e.path().extension() == ".xsd") return true;
    return false;
}

const char* const kApenasConsulta = "Sistema habilitado apenas para consultas!";

// Both accessors dereference without a test. Code that can run before the data modules exist, such
// as FormCreate and FormShow, checks the pointers itself first.
paf::TFuncoesPAF& PAF() { return *DmQuendor->PAFECF; }
ecf::TBrioECF& ECF() { return *paf::DmBrio->BrioECF1; }

void Aviso(const std::string& texto, ui::TMsgDlgType tipo = ui::TMsgDlgType::mtWarning) {
    ui::MessageDlg(texto, tipo, ui::mbOK);
}

// A withdrawal of `valor` ("0.00") on the fiscal printer. The printer's drawer holds only the
// cash it took in (supplies and coupons, less its withdrawals); what the NFC-e sales put in
// the till never reached it, so the printer gives at most what it holds and the rest leaves
// the till in the data base only. The whole value when the printer's totals cannot be read
// (the withdrawal itself then reports the failure).
void SangriaNaImpressora(paf::TFuncoesPAF& p, const std::string& valor) {
    std::string texto = valor;
    try {
        ecf::TBrioECF& e = ECF();
        // The totals have to be read from the printer before the lookup, so that Total is the
        // present one.
        e.LerTotaisFormaPagamento();
        const ecf::TBrioECFFormaPagamento* dinheiro = e.AchaFPGDescricao("DINHEIRO", true, true, false);
        // With 100.00 held and 150.00 asked, the printer gets "100.00"; with 200.00 held it gets
        // the 150.00 as asked. A negative total counts as 0, and a missing DINHEIRO entry leaves
        // the asked value untouched.
        const double naGaveta = dinheiro ? std::max(dinheiro->Total, 0.0) : 0.0;
        if (dinheiro && naGaveta < rtl::StrToFloat(valor)) texto = rtl::FormatFloat("0.00", naGaveta);
    } catch (const std::exception&) {
        texto = valor;
    }
    p.EfetuaSangria(texto);
}

// Only asks the application to end; the running function goes on. Callers therefore return at once
// or test Terminando before the next step.
void Termina() {
    if (ui::TApplication* app = ui::Application()) app->Terminate();
}

bool Terminando() {
    ui::TApplication* app = ui::Application();
    return app && app->Terminated();
}

// Qt objects below are owned by the window.
QAction* NovaAcao(QWidget* dono, const char* nome, const char* texto) {
    auto* a = new QAction(QString::fromUtf8(texto), dono);
    a->setObjectName(nome);
    // Adding the action to the window makes its shortcut work even when no menu or button holds
    // the action itself.
    dono->addAction(a);
    return a;
}

// Makes a separate menu entry that triggers executa instead of placing the shared action in the
// menu, so each entry has its own name and its own state. With executa null the caller connects
// the returned entry itself.
QAction* Item(QMenu* menu, const char* nome, const char* texto, QAction* executa) {
    QAction* a = menu->addAction(QString::fromUtf8(texto));
    a->setObjectName(nome);
    if (executa) QObject::connect(a, &QAction::triggered, executa, &QAction::trigger);
    return a;
}

QMenu* Submenu(QMenu* pai, const char* nome, const char* texto) {
    QMenu* m = pai->addMenu(QString::fromUtf8(texto));
    m->menuAction()->setObjectName(nome);
    return m;
}

}  // namespace

// The order of construction matters. The actions come before CriaMenu and CriaBarra, which connect
// to them, and FormCreate comes last because it uses the buttons, the logo label and the timer.
TFrmPrincipalECF::TFrmPrincipalECF(QWidget* parent) : ui::TForm(parent) {
    FrmPrincipalECF = this;
    setObjectName("FrmPrincipalECF");
    SetCaption("Emissor de Cupom Fiscal");
    ActAbrirCaixa = NovaAcao(this, "ActAbrirCaixa", "Abrir o Caixa");
    ActFecharCaixa = NovaAcao(this, "ActFecharCaixa", "Fechar o Caixa");
    ActSuprimento = NovaAcao(this, "ActSuprimento", "Registrar suprimento");
    ActSangria = NovaAcao(this, "ActSangria", "Registrar Sangria");
    ActCupomFiscal = NovaAcao(this, "ActCupomFiscal", "Emitir Documento Fiscal");
    ActMenuFiscal = NovaAcao(this, "ActMenuFiscal", "Menu Fiscal");
    ActMenuFiscal->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    ActRelFechamento = NovaAcao(this, "ActRelFechamento", "Rel. Fechamento");
    ActLerArqSPED = NovaAcao(this, "ActLerArqSPED", "Ler Arq. SPED");
    ActSobre = NovaAcao(this, "ActSobre", "Sobre o Sistema");
    ActEncerrar = NovaAcao(this, "ActEncerrar", "Encerrar");
    ActEncerrar->setShortcut(QKeySequence(Qt::Key_F10));
    ActVendaNFCe = NovaAcao(this, "ActVendaNFCe", "Emitir NFC-e");
    ActVendaNFCe->setShortcut(QKeySequence(Qt::Key_F11));
    ActAbrirJornada = NovaAcao(this, "ActAbrirJornada", "Abrir Jornada");
    ActFecharJornada = NovaAcao(this, "ActFecharJornada", "Fechar Jornada");
    // The till operations and the fiscal day need the printer.
    QObject::connect(ActAbrirCaixa, &QAction::triggered, this, [this] { ActAbreCaixaExecute(); });
    QObject::connect(ActSangria, &QAction::triggered, this, [this] { btSangriaClick(); });
    QObject::connect(ActSuprimento, &QAction::triggered, this, [this] { btSuprimentoClick(); });
    QObject::connect(ActFecharCaixa, &QAction::triggered, this, [this] { ActFechaCaixaExecute(); });
    QObject::connect(ActRelFechamento, &QAction::triggered, this,
                     [this] { Emitirorelatoriodefechamentodecaixa1Click(); });
    QObject::connect(ActLerArqSPED, &QAction::triggered, this, [this] { LerreduoArqSPED1Click(); });
    QObject::connect(ActAbrirJornada, &QAction::triggered, this, [this] { btJornadaClick(); });
    QObject::connect(ActFecharJornada, &QAction::triggered, this, [this] { btFimDiaClick(); });
    // The Z data of the commerce module, for the start-up's pending or unrecorded Z.
    Etapas.GravaDadosUltimaReducaoZ = [](bool automatica) { return DmQuendor->GravaDadosUltimaReducaoZ(automatica); };
    Etapas.ReducaoZGravada = [](int crz, const std::string& serie) {
        return DmQuendor->VerificaReducaoZGravada(std::to_string(crz), serie);
    };
    // The Bloco X files of a reduction and of the month's stock.
    Etapas.XMLReducao = [](const std::string& arquivo, rtl::TDateTime inicio, rtl::TDateTime fim) {
        // The callback takes the file name first while the data module takes it last; these
        // wrappers reorder the arguments.
        DmQuendor->GerarXMLReducao(inicio, fim, arquivo);
    };
    Etapas.XMLEstoque = [](const std::string& arquivo, rtl::TDateTime inicio, rtl::TDateTime fim) {
        DmQuendor->GerarXMLEstoque(inicio, fim, arquivo);
    };
    // The movement file of the day: the registers of the products that moved.
    Etapas.RegistrosMovimento = [](const std::string& arquivo, rtl::TDateTime data) {
        // An exception becomes a message and a false result, so GravaArquivoMovimento has a single
        // kind of failure to handle and can remove its temporary file.
        try {
            return DmQuendor->RegistrosECF(arquivo, data, data, true);
        } catch (const std::exception& e) {
            ui::ShowMessage(e.what());
            return false;
        }
    };
    QObject::connect(ActCupomFiscal, &QAction::triggered, this, [this] { ActCupomFiscalExecute(); });
    QObject::connect(ActVendaNFCe, &QAction::triggered, this, [this] { ActVendaNFCeExecute(); });
    QObject::connect(ActMenuFiscal, &QAction::triggered, this, [this] { ActMenuFiscalExecute(); });
    QObject::connect(ActEncerrar, &QAction::triggered, this, [this] { ActEncerrarExecute(); });
    // The about box is a temporary: it lives until ShowModal returns and is destroyed with the
    // statement.
    QObject::connect(ActSobre, &QAction::triggered, this, [] { TFrmImforma().ShowModal(); });

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    CriaMenu();
    raiz->setMenuBar(MainMenu1);
    CriaBarra();
    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(4, 4, 4, 4);
    // SpeedButtons is filled by CriaBarra, so this loop must come after that call.
    for (QToolButton* b : SpeedButtons) barra->addWidget(b);
    barra->addStretch(1);
    raiz->addLayout(barra);
    ImgLogoMarca = new QLabel(this);
    ImgLogoMarca->setObjectName("ImgLogoMarca");
    ImgLogoMarca->setScaledContents(true);
    ImgLogoMarca->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImgLogoMarca->setVisible(false);
    raiz->addWidget(ImgLogoMarca, 1);
    auto* fundo = new QWidget(this);
    // The name is how CarregarConfiguracao finds this filler. Logo and filler take turns in the
    // free space of the window: one is shown while the other is hidden.
    fundo->setObjectName("Fundo");
    raiz->addWidget(fundo, 1);
    LbArqMD5 = new QLabel(this);
    LbArqMD5->setObjectName("LbArqMD5");
    LbArqMD5->setContentsMargins(6, 2, 6, 2);
    raiz->addWidget(LbArqMD5, 0, Qt::AlignLeft);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 6; ++i) {
        Panels[i] = new QLabel(StatusBar1);
        Panels[i]->setObjectName(QString("Panel%1").arg(i));
        Panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Panel 4 alone stretches, since it carries the long text: the application line at first
        // and the control hints afterwards.
        StatusBar1->addWidget(Panels[i], i == 4 ? 1 : 0);
    }
    raiz->addWidget(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    // The start-up must run once per program run, hence the single shot.
    Timer1->setSingleShot(true);
    // The start-up runs modal windows: it leaves the timer's dispatch first, so that the
    // timers of those windows (and of anything they run) still fire.
    QObject::connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        QMetaObject::invokeMethod(this, [this] { Timer1Timer(); }, Qt::QueuedConnection);
    });

    OnShow = [this](QObject* Sender) { FormShow(Sender); };
    OnClose = [this](QObject* Sender) { FormClose(Sender); };
    SetKeyPreview(true);
    SetClientWidth(1024);
    SetClientHeight(740);
    FormCreate();
}

TFrmPrincipalECF::~TFrmPrincipalECF() {
    // The comparison keeps a window that is being destroyed from clearing the pointer of a newer
    // one.
    if (FrmPrincipalECF == this) FrmPrincipalECF = nullptr;
}

// Entries that share a command with the toolbar go through Item and the common action; the others
// call their method directly. The object names are more than labels: "PDV1" and "MenuFiscal1" are
// the same strings that ActCupomFiscalExecute and ActMenuFiscalExecute pass to VerificaPermissao,
// so they must be changed together.
void TFrmPrincipalECF::CriaMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    QMenu* paf = MainMenu1->addMenu(QString::fromUtf8("Menu PAF-ECF"));
    paf->menuAction()->setObjectName("MenuPAFECF1");
    QMenu* mov = Submenu(paf, "MovimentaodeCaixa1", "Movimentação de Caixa");
    Item(mov, "AbrirJornada1", "Abrir Jornada", ActAbrirJornada);
    Item(mov, "FecharJornada1", "Fechar Jornada", ActFecharJornada);
    Item(mov, "AbrirCaixa1", "Abrir Caixa", ActAbrirCaixa);
    Item(mov, "FecharCaixa1", "Fechar Caixa", ActFecharCaixa);
    Item(mov, "Relatoriodefechamentodecaixa1", "Relatorio de fechamento de caixa", ActRelFechamento);
    QMenu* opc = Submenu(paf, "OpesdoECF1", "Opções do ECF");
    Item(opc, "LanarSuprimento1", "Lançar Suprimento", ActSuprimento);
    Item(opc, "EfetuarSangria1", "Efetuar Sangria", ActSangria);
    Item(opc, "PDV1", "PDV", ActCupomFiscal);
    Item(opc, "MenuFiscal1", "Menu Fiscal", ActMenuFiscal);
    QObject::connect(Item(opc, "Ajustededescontinuidade1", "Ajuste de descontinuidade", nullptr), &QAction::triggered,
                     this, [this] { Ajustededescontinuidade1Click(); });
    QMenu* sis = Submenu(paf, "OpesdoSistema1", "Opções do Sistema");
    Item(sis, "SobreoAplicativo1", "Sobre o Aplicativo", ActSobre);
    Item(sis, "Encerrar1", "Encerrar", ActEncerrar);
    QMenu* uti = MainMenu1->addMenu(QString::fromUtf8("Utilitários"));
    uti->menuAction()->setObjectName("Utilitrios1");
    // The printer utilities.
    using TComando = void (TFrmPrincipalECF::*)();
    // Ties an entry to a method of this class through a member pointer, which spares one lambda
    // for each utility. The pointer is copied into the connection because comando ends with this
    // call.
    const auto utilitario = [this, uti](const char* nome, const char* texto, TComando comando) {
        QObject::connect(Item(uti, nome, texto, nullptr), &QAction::triggered, this,
                         [this, comando] { (this->*comando)(); });
    };
    utilitario("CancelarCupomPendente1", "Cancelar Cupom Pendente", &TFrmPrincipalECF::CancelarCupomPendente1Click);
    utilitario("CadastrarAliquotasnoECF1", "Cadastrar Aliquotas no ECF",
               &TFrmPrincipalECF::CadastrarAliquotasnoECF1Click);
    utilitario("FormasdePagamentonoECF1", "Formas de Pagamento no ECF",
               &TFrmPrincipalECF::FormasdePagamentonoECF1Click);
    Item(uti, "LerreduoArqSPED1", "Ler redução Arq. SPED", ActLerArqSPED);
    QObject::connect(Item(uti, "EmitirZPendente1", "Emitir Z Pendente", nullptr), &QAction::triggered, this,
                     [this] { EmitirZPendente1Click(); });
    utilitario("CadastrarIndiceGerencial1", "Cadastrar Indice  Gerencial",
               &TFrmPrincipalECF::CadastrarIndiceGerencial1Click);
    QObject::connect(Item(uti, "Registrodenotamanual1", "Registro de nota manual", nullptr), &QAction::triggered,
                     this, [this] { Registrodenotamanual1Click(); });
    QAction* encerrar = MainMenu1->addAction("Encerrar");
    encerrar->setObjectName("Encerrar2");
    // This entry sits on the bar itself and also runs through ActEncerrar, so menu, button and F10
    // end the program in the same way.
    QObject::connect(encerrar, &QAction::triggered, ActEncerrar, &QAction::trigger);
}

// acoes and dicas are matched by position, so an insertion must be made in both at the same place.
// FormCreate also relabels buttons 2, 3 and 4 by index. Names count from 1: SpeedButtons[0] is
// "SpeedButton1".
void TFrmPrincipalECF::CriaBarra() {
    QAction* acoes[10] = {ActAbrirCaixa, ActFecharCaixa, ActSuprimento, ActSangria, ActCupomFiscal,
                          ActMenuFiscal, ActRelFechamento, ActLerArqSPED, ActSobre, ActEncerrar};
    const char* dicas[10] = {"Abertura do caixa", "Fechamento do caixa", "Registrar suprimento no caixa",
                             "Registrar sangria do caixa", "Emitir documento fiscal", "Menu Fiscal (Ctrl+Alt+M)",
                             "Relatório de fechamento de caixa", "Ler redução Z de um arquivo SPED",
                             "Informações sobre o sistema", "Encerrar o aplicativo (F10)"};
    for (int i = 0; i < 10; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString("SpeedButton%1").arg(i + 1));
        b->setText(acoes[i]->text());
        // The status tip reaches the window as a StatusTip event, which event() writes into panel
        // 4; the tool tip shows the same text beside the mouse.
        b->setStatusTip(QString::fromUtf8(dicas[i]));
        b->setToolTip(QString::fromUtf8(dicas[i]));
        b->setMinimumSize(92, 56);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QObject::connect(b, &QToolButton::clicked, acoes[i], &QAction::trigger);
        SpeedButtons[i] = b;
    }
}

void TFrmPrincipalECF::FormCreate() {
    // A provisional company; SequenciaInicial replaces it with the one linked to the till.
    IdEmpresa = 1;
    CarregarConfiguracao();
    if (DmQuendor && DmQuendor->PAFECF) PAF().LeArquivoINI();
    // Maximised; the screen's size too, where no window manager maximises it.
    if (QScreen* tela = QGuiApplication::primaryScreen()) {
        SetClientWidth(tela->availableGeometry().width());
        SetClientHeight(tela->availableGeometry().height());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    TipoEmissor = 0;
    SpeedButtons[2]->setText("Registrar\nsuprimento");
    SpeedButtons[3]->setText("Registrar\nSangria");
    SpeedButtons[4]->setText("Emitir Doc.\nFiscal");
    // Started at the end of construction. The timeout needs the event loop, so the start-up can't
    // begin before the constructor has returned.
    Timer1->start();
}

void TFrmPrincipalECF::CarregarConfiguracao() {
    const std::string arquivo = rtl::ApplicationPath() + rtl::NativePath("imagens\\fundosys.jpg");
    QPixmap figura;
    // The file must exist and also decode as an image. In any other case the logo stays hidden and
    // the filler keeps the space.
    if (rtl::FileExists(arquivo) && figura.load(QString::fromStdString(arquivo))) {
        ImgLogoMarca->setPixmap(figura);
        ImgLogoMarca->setVisible(true);
        if (QWidget* fundo = findChild<QWidget*>("Fundo")) fundo->setVisible(false);
    } else {
        ImgLogoMarca->setVisible(false);
    }
}

void TFrmPrincipalECF::FormShow(QObject*) {
    if (DmQuendor && DmQuendor->PAFECF) PAF().ArqTemp = rtl::ApplicationPath() + "INTPOS.001";
    // Panels 2 and 3 are left alone here: the operator and the company name are known only after
    // the login in SequenciaInicial.
    Panels[0]->setText(QString::fromStdString(rtl::FormatDateTime("dd/mm/yyyy", DataAtual())));
    Panels[1]->setText(QString::fromStdString("IP: " + RetornaIPLocal()));
    Panels[4]->setText(QString::fromUtf8("Aplicativo para Emissão de Documento Fiscal - Versão: 1.0.0.0"));
    Panels[5]->setText("Ctrl+Alt+M - Menu Fiscal ");
}

void TFrmPrincipalECF::FormClose(QObject*) {
    // Closing the port needs both data modules, and either may be missing if the start failed
    // early. The program is asked to end in any case, as this is its main window.
    if (DmQuendor && DmQuendor->PAFECF && paf::DmBrio) PAF().FechaPortaSerial();
    Termina();
}

// The hint of the control under the mouse goes to panel 4.
bool TFrmPrincipalECF::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        const QString dica = static_cast<QStatusTipEvent*>(e)->tip();
        // Qt sends an empty tip when the mouse leaves a control; ignoring it keeps the last hint
        // readable. Returning true ends the event here.
        if (!dica.isEmpty()) Panels[4]->setText(dica);
        return true;
    }
    return ui::TForm::event(e);
}

// ---------------------------------------------------------------- start-up

void TFrmPrincipalECF::Timer1Timer() {
    Timer1->stop();
    try {
        SequenciaInicial();
        // The operator takes over in the main window.
        if (!Terminando()) activateWindow();
    } catch (const rtl::EAbort&) {
        // A step told the operator and gave up the rest: the window stays as it is.
    } catch (const std::exception& e) {
        // An unexpected error leaves the till in consultation mode. A value already above 0 is
        // kept, because it records a more precise reason: 2 for failed checks, 3 for a blocked
        // printer.
        if (PAF().sControleECFAtivo == 0) PAF().sControleECFAtivo = 1;
        Aviso(e.what(), ui::TMsgDlgType::mtError);
    }
}

// Brings the till from program start to a state ready for sale. The order is binding: company and
// printer first, then the legal checks, the login, the company data, the documents and Z left from
// before, and the opening of the new day. Each Termina is followed by a Terminando test or a
// return, so that later steps don't run on a program that is ending.
void TFrmPrincipalECF::SequenciaInicial() {
    paf::TFuncoesPAF& p = PAF();
    {
        // The wait window lives in this block so that it is gone before the login window is shown.
        TAguarde aguarde("Aguarde... enquanto o sistema é inicializado!");
        // Users, profiles and rights, each only when missing.
        DmClientes->PreparaAcessoInicial(MainMenu1);

        FZEmitida = false;
        // The company is first taken from the till's own record; once the port opens,
        // RetornaIDEmpresa replaces it.
        IdEmpresa = p.RetornaIDEmpresaCaixa();
        if (DmQuendor->Dados_Empresa(IdEmpresa))
            DmQuendor->CarregaDadosEmpresa();
        else
            TipoEmissor = 0;

        if (Etapas.PendenciaTEF) {
            // The last order of this till is loaded before the TEF callback, which receives its
            // number to settle what was left pending.
            const int ultimo = RetornaUltimoPedido(p.gCaixa);
            DmQuendor->Dados_PedidoFP(ultimo, true);
            Etapas.PendenciaTEF(ultimo);
        }

        // Set to 0 and then raised by the steps that fail: 1 when the port doesn't open, 2 when a
        // check refuses. The tests for 0 below skip the printer work after either.
        p.sControleECFAtivo = 0;
        if (p.AbrePortaSerial())
            IdEmpresa = p.RetornaIDEmpresa();
        else
            p.sControleECFAtivo = 1;
        // A till without a company can't work at all, so the program ends instead of falling back
        // to consultation.
        if (IdEmpresa == 0) {
            ui::MessageDlg("É necessário vincular o caixa a empresa. Entre em contato com o suporte técnico!",
                           ui::TMsgDlgType::mtError, ui::mbOK);
            Termina();
        }

        if (!Terminando()) {
            if (DmQuendor->Dados_DadosTecnicos()) {
                db::TClientDataSet& t = DmQuendor->CdsDadosTecnicos;
                // Loaded before the printer is addressed, because the application name is part of
                // the identification sent further down.
                p.gNOME_EXECUTAVEL = t.FieldByName("PAFECF").AsString();
                p.gNOME_APLICACAO = t.FieldByName("DENOMINACAO").AsString();
                p.gVERSAO = t.FieldByName("VERSAO").AsString();
                p.gRazao_social = t.FieldByName("EMPRESA").AsString();
            }
            SetCaption("Emissor de Cupom Fiscal - versão " + p.gVERSAO);
            // A TEF answer the manager marked as void ("FF") does not outlive the restart.
            p.Verifica_Campo9();

            std::string mensagem;
            if (p.sControleECFAtivo == 0) {
                // The checks below need the printer's data, so these are captured first; the INI
                // is updated only after the checks have passed.
                p.CapturaDadosECF();
                if (p.VerificacoesPAFECF(mensagem)) {
                    p.AtualizaINI(true);
                } else {
                    Aviso(mensagem);
                    p.sControleECFAtivo = 2;
                }
            }
            LbArqMD5->setText(QString::fromStdString("Arquivo MD5 gerado em " + p.ArqTextoMD5));
            if (p.sControleECFAtivo == 0) {
                try {
                    ECF().IdentificaPAF(p.gNOME_APLICACAO, p.gMD5);
                } catch (const std::exception& e) {
                    // A failed identification doesn't stop the start. It is reported only when the
                    // exception carries a text.
                    if (*e.what()) Aviso(e.what());
                }
                // The same checks are run a second time after the identification, and a refusal
                // now also puts the till in consultation mode.
                if (!p.VerificacoesPAFECF(mensagem)) {
                    Aviso(mensagem);
                    p.sControleECFAtivo = 2;
                }
            }
        }
    }

    // Login; the window is freed when this handler ends, whatever happens.
    auto login = std::make_unique<TFrmLoginUsuario>();
    login->sOK = false;
    login->sSelEmpresa = false;
    if (!Terminando()) login->ShowModal();
    // Covers a cancelled login and also the case where an earlier step asked to end: the login
    // window was then never shown and sOK is still false.
    if (!login->sOK || Terminando()) {
        Termina();
        return;
    }
    db::TClientDataSet& u = DmClientes->CdsUsuarios;
    // The current row of CdsUsuarios is taken as the operator who has just logged in. gOperador is
    // the name later compared with the user of the open till.
    p.gIDOperador = u.FieldByName("ID").AsInteger();
    p.gOperador = u.FieldByName("USUARIO").AsString();
    // A user with no display name (the initial ADMIN has none) is named by the login, so the
    // sale screen and the receipts never show an empty operator.
    p.gNomeOperador = u.FieldByName("NOME_USUAIO").AsString();
    if (rtl::Trim(p.gNomeOperador).empty()) p.gNomeOperador = p.gOperador;
    Panels[2]->setText(QString::fromStdString(p.gNomeOperador));
    // The start's routines talk to the printer, which answers one command at a time: the
    // window takes no click or key until they end (a button pressed meanwhile met the printer
    // busy with them, and said it could not reach it).
    struct Ocupada {
        QWidget* janela;
        explicit Ocupada(QWidget* j) : janela(j) { janela->setEnabled(false); }
        // Runs on every way out of the function, early returns and exceptions included, so the
        // window can't stay disabled. Focus is set only when no control inside the window has it.
        ~Ocupada() {
            janela->setEnabled(true);
            janela->activateWindow();
            if (!janela->focusWidget()) janela->setFocus(Qt::OtherFocusReason);
        }
    } ocupada(this);
    DmClientes->PreparaPermissoesPerfil(IdPerfilUsuario);

    // The company is loaded again after the login, and this time its absence ends the program.
    if (DmQuendor->Dados_Empresa(IdEmpresa)) {
        Panels[3]->setText(QString::fromStdString(DmQuendor->CdsEmpresa.FieldByName("RAZAO_SOCIAL").AsString()));
        DmQuendor->CarregaDadosEmpresa();
    } else {
        Aviso("Não foi encontrado dados da configuração da empresa!");
        Termina();
        return;
    }

    if (!DmProdutos->Dados_NCM()) {
        TAguarde aguarde("Aguarde... Importando registro da tabela NCM!");
        DmProdutos->ImportaDadosTabelaNCM();
    }
    // A till set up for the NFC-e cannot issue one without the official schemas beside the
    // program: said at the start, not at the first sale.
    if (!rtl::Trim(DmQuendor->sToken).empty()) {
        const std::string schemas = rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath()) + "Schemas/";
        if (!TemSchemas(schemas))
            Aviso("Os schemas oficiais da NF-e não foram encontrados na pasta " + schemas +
                  ". A NFC-e não poderá ser emitida até que o pacote de schemas seja instalado nessa pasta.");
    }

    // Stays 0 when the printer isn't in use; it is read from the printer below.
    rtl::TDateTime dataMovimento = 0;
    if (p.sControleECFAtivo == 0) {
        // An open report or receipt is dealt with first, since the printer must be free for the
        // steps after it. Only then is an interrupted Z chain completed, which may set FZEmitida
        // and so cause the day to be opened below.
        FechaDocumentoDeixadoAberto();
        CompletaArquivosDaReducao();
    }
    if (p.sControleECFAtivo == 0) {
        TAguarde aguarde("Aguarde... verificando pendencias!");
        // Both dates lose their time part, so the comparison counts whole days: a movement of the
        // 10th at 23:50 and a start on the 11th at 00:10 are one day apart. The Z is issued only
        // when the printer asks for it as well.
        dataMovimento = rtl::DateOf(ECF().DataMovimento());
        const rtl::TDateTime hoje = rtl::DateOf(DataAtual());
        if (hoje > dataMovimento && ECF().Estado() == ecf::estRequerZ) ZPendente(dataMovimento);

        // The Z of an earlier day made here is followed by the new day's opening, whether or
        // not the printer already counts its day as begun (the stand-in, or a printer whose Z
        // of an earlier day leaves it free, does).
        if ((FZEmitida || !p.VerificaJornadaFiscal()) && ECF().Estado() != ecf::estBloqueada) {
            // Used up here: the flag has done its work of forcing the opening, and it is tested
            // again at the end of this function.
            FZEmitida = false;
            p.AbreJornadaFiscal(0.01);
            // The old shift is closed before the new one is opened, because AbreCaixaAutomatico
            // does nothing while a till is open.
            FechaCaixaAutomatico();
            AbreCaixaAutomatico();
            p.AtualizaINI(false);
            // Dates count in days, so on the 15th this passes the 13th.
            if (Etapas.PendenciasDoDia) Etapas.PendenciasDoDia(DataAtual() - 2);
            if (p.gPosto) {
                // FEstoqueTirado tells the fuel routines whether ZPendente has already taken the
                // month's tank stock.
                RotinasPosto(false, dataMovimento, FEstoqueTirado, dataMovimento);
                p.ZeraContadorCER();
            }
        }
    }

    // At most one of three branches runs. An open day only gets its last Z stored if that is
    // missing, a blocked printer puts the till in consultation mode, and otherwise, when no Z was
    // made, an X reading opens the work.
    if (p.VerificaJornadaFiscal()) {
        GravaUltimaReducaoZ("Aguarde... Gravando redução Z pendente!");
    } else if (ECF().Estado() == ecf::estBloqueada) {
        p.sControleECFAtivo = 3;
        Aviso("A ECF esta bloqueada. Sistema liberado apenas para consulta!");
        GravaUltimaReducaoZ("Aguarde... Gravando dados da ultima redução!");
    } else if (!FZEmitida) {
        p.LeituraX(false, "");
        if (p.gPosto) DmQuendor->EmiteControleEncerranteReducaoZ();
        DmQuendor->AtualizaEstoquedoDia();
    }
}

// Issues the Z of an earlier day and makes the files that go with it. The note is written before
// the Z and shortened after the steps that finish, so a power cut in between leaves exactly what
// CompletaArquivosDaReducao needs.
void TFrmPrincipalECF::ZPendente(rtl::TDateTime dataMovimento) {
    paf::TFuncoesPAF& p = PAF();
    FZEmitida = true;
    Aviso("Há redução Z pendente e será Emitida agora!");
    // Unlike the day close, the Bloco X files of this Z are named by the day the till
    // starts on; their contents and the movement file are of the reduction's day.
    const std::string data = rtl::FormatDateTime("ddmmyyyy", DataAtual());
    // The movement of 31 January is equal to the last day of its month and gives the stock file;
    // that of 30 January is not.
    if (rtl::DateOf(dataMovimento) == rtl::DateOf(UltimoDiaMes(dataMovimento))) {
        // The month's physical tank stock is taken before its last Z.
        EstoqueFisicoMes();
        FEstoqueTirado = true;
        ArquivoXMLEstoque(p.gPathArqMenu + "ESTOQUE_" + data + ".xml", dataMovimento);
    }
    // Must be written before ReducaoZ, because it stores the reduction counter as it stands before
    // the Z. The last argument asks the next start to open the day too if this one stops here.
    AnotaArquivosDaReducao(false, p.gPathArqMenu + "REDUCAO_" + data + ".xml", dataMovimento,
                           NomeArquivoMovimento(p.gPathArqMenu, p.gCodNacional, ECF().NumSerie(), dataMovimento),
                           dataMovimento, true);
    if (p.gPosto) AnotaPassoDaReducao("LMC", dataMovimento);
    AnotaPassoDaReducao("ESTOQUE", dataMovimento);
    ECF().ReducaoZ(0);
    // Each step is marked as done only after it has returned. A stop between the two repeats the
    // step at the next start instead of losing it.
    GravaPaginaLMC(dataMovimento);
    ArquivoDaReducaoFeito("LMC");
    DmQuendor->AtualizaEstoquedoDia();
    ArquivoDaReducaoFeito("ESTOQUE");
    // Without the callback the data count as stored and the files are made all the same.
    const bool gravou = Etapas.GravaDadosUltimaReducaoZ ? Etapas.GravaDadosUltimaReducaoZ(false) : true;
    // The XML and the movement file are made only from a reduction that was stored; after a
    // failure the operator gets the message alone.
    if (!gravou) {
        Aviso("Erro ao gravar os dados da redução. Use o cadastro para armazenar os mesmos!");
    } else {
        ArquivoXMLReducao(p.gPathArqMenu + "REDUCAO_" + data + ".xml", dataMovimento);
        ArquivoMovimento(dataMovimento);
    }
    // The chain is over, so the whole note goes. It protects against a stop in the middle, not
    // against a failure already reported to the operator.
    ArquivoDaReducaoFeito("");
    p.ZeraContadorCER();
}

namespace {

// The note of a Z chain's files still to be made, beside the program.
std::string ArquivoNotaReducao() { return rtl::ApplicationPath() + "ReducaoZPendente.ini"; }

}  // namespace

// Starts a new note with the state before the Z and the names and dates of the files to come.
// Names are stored instead of being built again later, because by the next start the current date
// may have changed.
void TFrmPrincipalECF::AnotaArquivosDaReducao(bool automatica, const std::string& xml, rtl::TDateTime xmlData,
                                              const std::string& movimento, rtl::TDateTime movimentoData,
                                              bool abreJornada) {
    try {
        ini::TMemIniFile nota(ArquivoNotaReducao());
        // Whatever an older note still held is thrown away, so that sections of two chains are
        // never mixed.
        nota.SetText("");
        // The counter before the Z. With 120 noted here, the printer answers 121 once the Z is
        // made, and CompletaArquivosDaReducao knows from the difference that there is something to
        // complete.
        nota.WriteInteger("REDUCAO", "CRZ", rtl::StrToIntDef(ECF().NumCRZ(), 0));
        nota.WriteString("REDUCAO", "Serie", ECF().NumSerie());
        nota.WriteBool("REDUCAO", "Automatica", automatica);
        if (abreJornada) nota.WriteBool("REDUCAO", "AbreJornada", true);
        // A file whose callback isn't set gets no section. Its name then reads as empty at the
        // next start and the file is skipped.
        if (Etapas.XMLReducao) {
            nota.WriteString("XML", "Arquivo", xml);
            nota.WriteDate("XML", "Data", xmlData);
        }
        if (Etapas.RegistrosMovimento) {
            nota.WriteString("MOVIMENTO", "Arquivo", movimento);
            nota.WriteDate("MOVIMENTO", "Data", movimentoData);
        }
        nota.UpdateFile();
    } catch (const std::exception& e) {
        // Without the note the chain still runs; only a stop in its middle would not be mended.
        Aviso(e.what());
    }
}

void TFrmPrincipalECF::AnotaPassoDaReducao(const std::string& chave, rtl::TDateTime data) {
    const std::string arquivo = ArquivoNotaReducao();
    if (!rtl::FileExists(arquivo)) return;  // no note of the chain: nothing to mend after a stop
    try {
        ini::TMemIniFile nota(arquivo);
        // The section itself is the mark of the pending step; the date in it is what
        // GravaPaginaLMC gets when the step is repeated for "LMC".
        nota.WriteDate(chave, "Data", data);
        nota.UpdateFile();
    } catch (const std::exception& e) {
        Aviso(e.what());
    }
}

// Removes one section from the note, or the whole file when chave is empty. Calling it without a
// note is harmless, so the file routines can be used outside a Z chain.
void TFrmPrincipalECF::ArquivoDaReducaoFeito(const std::string& chave) {
    const std::string arquivo = ArquivoNotaReducao();
    if (!rtl::FileExists(arquivo)) return;
    try {
        if (chave.empty()) {
            rtl::DeleteFile(arquivo);
            rtl::SyncParentFolder(arquivo);
            return;
        }
        ini::TMemIniFile nota(arquivo);
        nota.EraseSection(chave);
        nota.UpdateFile();
    } catch (const std::exception&) {
        // a note left behind only makes the next start make that file again
    }
}

// The reduction covers a single day, so data is passed as start and end. On failure the section
// stays in the note until the caller drops the note as a whole.
bool TFrmPrincipalECF::ArquivoXMLReducao(const std::string& arquivo, rtl::TDateTime data) {
    if (!Etapas.XMLReducao) return false;
    try {
        Etapas.XMLReducao(arquivo, data, data);
    } catch (const std::exception& e) {
        Aviso(e.what());
        return false;
    }
    ArquivoDaReducaoFeito("XML");
    Aviso("Arquivo XML de redução gerado: " + arquivo, ui::TMsgDlgType::mtInformation);
    return true;
}

void TFrmPrincipalECF::ArquivoXMLEstoque(const std::string& arquivo, rtl::TDateTime movimento) {
    if (!Etapas.XMLEstoque) return;
    TAguarde aguarde("Aguarde... Criando arquivo XML de estoque!", 100);
    // A stock file that cannot be made (no certificate, say) is reported; the Z goes on.
    try {
        // Covers the full month of the movement: for 31 January, from the 1st to the 31st. This
        // file has no section in the note, so it is made before the note is written.
        Etapas.XMLEstoque(arquivo, PrimeiroDiaMes(movimento), UltimoDiaMes(movimento));
        Aviso("Arquivo XML de redução gerado: " + arquivo, ui::TMsgDlgType::mtInformation);
    } catch (const std::exception& e) {
        Aviso(e.what());
    }
}

// Deals with two states only, an open report and an open non-fiscal receipt. A sale left open
// keeps its state here and is cancelled by the operator through CancelarCupomPendente1Click.
void TFrmPrincipalECF::FechaDocumentoDeixadoAberto() {
    paf::TFuncoesPAF& p = PAF();
    ecf::TBrioECFEstado estado = ecf::estDesconhecido;
    try {
        estado = ECF().Estado();
    } catch (const std::exception&) {
        return;  // a printer that cannot say is met by the steps that follow
    }
    // A report is closed as it stands (it was printed); a non-fiscal receipt, whose money
    // nothing booked yet, is cancelled.
    if (estado == ecf::estRelatorio) {
        p.FechaRelatorioGerencial(0);
    } else if (estado == ecf::estNaoFiscal) {
        try {
            p.CancelarCupomNaoFiscal();
        } catch (const std::exception&) {
            Aviso("Erro ao tentar cancelar documento na ECF!");
        }
    }
}

// Writes, signs and only then publishes the file: the work is done under a temporary name that is
// renamed at the end. A failure at any step removes the temporary file and leaves a file already
// bearing the final name as it was.
bool TFrmPrincipalECF::GravaArquivoMovimento(const std::string& arquivo, rtl::TDateTime data, bool removeEAD) {
    if (!Etapas.RegistrosMovimento) return false;
    const std::string temporario = arquivo + ".tmp";
    // A run that stopped before the rename may have left this file behind; its contents must not
    // mix with the new ones.
    if (rtl::FileExists(temporario)) rtl::DeleteFile(temporario);
    if (!Etapas.RegistrosMovimento(temporario, data)) {
        if (rtl::FileExists(temporario)) rtl::DeleteFile(temporario);
        return false;
    }
    try {
        // Signed while still under the temporary name, so the final name is not given to an
        // unsigned file.
        paf::DmBrio->BrioEAD1->AssinarArquivoComEAD(temporario, removeEAD);
    } catch (const std::exception& e) {
        rtl::DeleteFile(temporario);
        Aviso(e.what());
        return false;
    }
    // The contents are flushed before the rename, so that after a power cut the final name can't
    // point to data that never reached the disk. If the flush fails the rename isn't tried.
    if (!rtl::SyncFile(temporario) || !rtl::RenameFile(temporario, arquivo)) {
        rtl::DeleteFile(temporario);
        Aviso("Não foi possível gravar o arquivo \"" + arquivo + "\"");
        return false;
    }
    rtl::SyncParentFolder(arquivo);
    ArquivoDaReducaoFeito("MOVIMENTO");
    Aviso("Arquivo de movimento criado em: " + arquivo);
    return true;
}

// Decides from the note whether the Z it announced was really made and, if so, repeats what is
// still listed. A missing note means that the last chain ran to its end.
void TFrmPrincipalECF::CompletaArquivosDaReducao() {
    const std::string arquivo = ArquivoNotaReducao();
    if (!rtl::FileExists(arquivo)) return;
    // Read once into memory. The calls below erase sections of the file on disk, but the later
    // reads from this object still see the note as it was at the start.
    ini::TMemIniFile nota(arquivo);
    const int crzAntes = nota.ReadInteger("REDUCAO", "CRZ", 0);
    int crz = 0;
    std::string serie;
    try {
        crz = rtl::StrToIntDef(ECF().NumCRZ(), 0);
        serie = ECF().NumSerie();
    } catch (const std::exception&) {
        return;  // a printer that cannot say keeps the note for the next start
    }
    // The Z is proven by a higher counter on the same printer: noted 120, now 121. With 120 still
    // there it never happened, and another serial number means that the printer was changed; in
    // both cases the note is dropped.
    if (crz <= crzAntes || rtl::Trim(serie) != rtl::Trim(nota.ReadString("REDUCAO", "Serie", ""))) {
        ArquivoDaReducaoFeito("");  // the Z was not made: nothing of it to complete
        return;
    }
    TAguarde aguarde("Aguarde... Completando os arquivos da redução Z!");
    // The start's Z of an earlier day stopped before the new day was opened: it is opened now.
    if (nota.ReadBool("REDUCAO", "AbreJornada", false)) FZEmitida = true;
    // The data are stored only when this counter and serial are not in the data base yet, so a
    // stop just after the storing gives no second record. The warning appears when a storing was
    // tried and failed; the files are still made.
    if (Etapas.ReducaoZGravada && Etapas.GravaDadosUltimaReducaoZ && !Etapas.ReducaoZGravada(crz, serie) &&
        !Etapas.GravaDadosUltimaReducaoZ(nota.ReadBool("REDUCAO", "Automatica", false)))
        Aviso("Erro ao gravar os dados da redução. Use o cadastro para armazenar os mesmos!");
    const std::string xml = nota.ReadString("XML", "Arquivo", "");
    if (!xml.empty()) {
        rtl::RemoveCutReplaces(xml);  // the stop may have cut its writing short
        ArquivoXMLReducao(xml, nota.ReadDate("XML", "Data", 0));
    }
    const std::string movimento = nota.ReadString("MOVIMENTO", "Arquivo", "");
    // The noted name is used as it stands, with the date noted beside it, even if this start is on
    // a later day.
    if (!movimento.empty()) GravaArquivoMovimento(movimento, nota.ReadDate("MOVIMENTO", "Data", 0), true);
    // The steps besides the files the stop came before: the fuel book page, the day's stock.
    if (nota.SectionExists("LMC")) GravaPaginaLMC(nota.ReadDate("LMC", "Data", 0));
    // The presence of the section is enough here; its date isn't used, as the routine takes none.
    if (nota.SectionExists("ESTOQUE")) DmQuendor->AtualizaEstoquedoDia();
    ArquivoDaReducaoFeito("");
}

// Puts together the folder, the code filled to 6 places, the last 14 characters of the serial, the
// day and the extension: code "123" gives "000123", and a serial of 20 characters loses its first
// 6. The folder must end in a separator, since none is added.
std::string TFrmPrincipalECF::NomeArquivoMovimento(const std::string& pasta, const std::string& codNacional,
                                                   const std::string& serie, rtl::TDateTime dataMovimento) {
    const std::string s = rtl::Trim(serie);
    const std::string fim = s.size() > 14 ? s.substr(s.size() - 14) : s;
    return pasta + ZerosEsquerda(rtl::Trim(codNacional), 6) + fim + rtl::FormatDateTime("ddmmyyyy", dataMovimento) +
           ".TXT";
}

void TFrmPrincipalECF::ArquivoMovimento(rtl::TDateTime dataMovimento) {
    paf::TFuncoesPAF& p = PAF();
    // One date serves both for the name and for the registers inside the file.
    GravaArquivoMovimento(NomeArquivoMovimento(p.gPathArqMenu, p.gCodNacional, ECF().NumSerie(), dataMovimento),
                          dataMovimento, true);
}

// Stores the printer's last reduction if the data base lacks it. Being silent when there is
// nothing to do, it can be called at each start.
void TFrmPrincipalECF::GravaUltimaReducaoZ(const std::string& aguarde) {
    if (!Etapas.ReducaoZGravada || !Etapas.GravaDadosUltimaReducaoZ) return;
    TAguarde janela(aguarde);
    const int crz = rtl::StrToIntDef(ECF().NumCRZ(), 0);
    if (crz <= 0) return;  // a printer that has made no reduction yet has none to store
    // Counter and serial together identify a reduction; one already stored is not written twice.
    if (Etapas.ReducaoZGravada(crz, ECF().NumSerie())) return;
    if (!Etapas.GravaDadosUltimaReducaoZ(true))
        Aviso("Erro ao gravar os dados da redução. Use o cadastro para armazenar os mesmos!");
}

// ---------------------------------------------------------------- automatic till routines

bool TFrmPrincipalECF::CaixaAberto(std::string& usuario, rtl::TDateTime& abertura) {
    return DmQuendor->VerificaCaixaAberto(usuario, abertura);
}

// Opens a till for the logged-in operator without asking, with the same 0.01 that is given to the
// opening of the fiscal day. It does nothing when a till is already open.
void TFrmPrincipalECF::AbreCaixaAutomatico() {
    std::string usuario;
    rtl::TDateTime abertura = 0;
    if (CaixaAberto(usuario, abertura)) return;
    paf::TFuncoesPAF& p = PAF();
    DmQuendor->Dados_Caixa(DataAtual(), false);
    DmQuendor->Dados_Config(IdEmpresa);
    db::TClientDataSet& cx = DmQuendor->CdsCaixa;
    cx.Append();
    cx.FieldByName("CAIXA").SetAsString(p.gCaixa);
    cx.FieldByName("NUMSERIEFAB").SetAsString(p.gSerial);
    cx.FieldByName("IDOPERADOR").SetAsInteger(p.gIDOperador);
    cx.FieldByName("VALOR_ABERTURA").SetAsFloat(0.01);
    // The default seller comes from the company's configuration; without a configuration row the
    // field gets 0.
    cx.FieldByName("IDFUNC").SetAsInteger(DmQuendor->CdsConfig.Active() && !DmQuendor->CdsConfig.IsEmpty()
                                              ? DmQuendor->CdsConfig.FieldByName("VENDEDOR_PADRAO").AsInteger()
                                              : 0);
    cx.Post();
    GravaDataSet(cx);
    // The new row is saved and read back before the opening movement is added. If it can't be
    // found, no movement is written.
    if (DmQuendor->Dados_Caixa(DataAtual(), true)) {
        DmQuendor->Dados_CaixaMov(0);
        db::TClientDataSet& mov = DmQuendor->CdsCaixaMov;
        mov.Append();
        mov.FieldByName("HISTORICO").SetAsString("ABERTURA AUTOMATICA");
        mov.FieldByName("ORIGEM").SetAsString("MOVIMENTO");
        mov.FieldByName("DC").SetAsString("C");
        mov.FieldByName("VALOR").SetAsFloat(0.01);
        mov.Post();
        GravaDataSet(mov);
    }
    p.AtualizaINI(false);
}

// Closes the open shift with its computed balance, as nobody has counted the drawer. It works on
// the shift's own opening date, which may be an earlier day.
void TFrmPrincipalECF::FechaCaixaAutomatico() {
    std::string usuario;
    rtl::TDateTime abertura = 0;
    if (!CaixaAberto(usuario, abertura)) return;
    if (!DmQuendor->Dados_Caixa(abertura, true)) return;
    DmQuendor->Dados_CaixaMov(0);
    db::TClientDataSet& mov = DmQuendor->CdsCaixaMov;
    mov.Append();
    mov.FieldByName("HISTORICO").SetAsString("FECHAMENTO AUTOMATICO");
    mov.FieldByName("ORIGEM").SetAsString("MOVIMENTO");
    mov.FieldByName("DC").SetAsString("D");
    // The movement only documents the closing; with a value of 0 it doesn't change the totals
    // taken next.
    mov.FieldByName("VALOR").SetAsFloat(0);
    mov.Post();
    GravaDataSet(mov);
    // The day's close of the shift: credits minus debits of the date.
    db::TClientDataSet& cx = DmQuendor->CdsCaixa;
    // Has to run before the closing value is set, which is credits minus debits: 500.01 in and
    // 200.00 out store 300.01.
    TotalizaCaixaDia(abertura, cx.FieldByName("ID").AsInteger());
    cx.Edit();
    cx.FieldByName("DATA_FECHAMENTO").SetAsDateTime(DataAtual());
    cx.FieldByName("HORA_FECHAMENTO").SetAsDateTime(HoraAtual());
    cx.FieldByName("VALOR_FECHAMENTO").SetAsFloat(static_cast<double>(TotalCreditoCaixa - TotalDebitoCaixa));
    cx.FieldByName("FECHADO").SetAsString("S");
    cx.Post();
    GravaDataSet(cx);
}

// ---------------------------------------------------------------- commands

bool TFrmPrincipalECF::ApenasConsulta() {
    if (PAF().sControleECFAtivo <= 0) return false;
    Aviso(kApenasConsulta);
    return true;
}

// Checks everything a sale depends on before opening the sale screen: printer, legal checks, open
// till, operator and date. A refusal by the checks or by the printer is also remembered in
// sControleECFAtivo, so the next command stops at the first gate.
void TFrmPrincipalECF::EntradaVenda(int tipo) {
    TipoEmissor = tipo;
    paf::TFuncoesPAF& p = PAF();
    if (ApenasConsulta()) return;
    std::string mensagem;
    if (!p.VerificacoesPAFECF(mensagem)) {
        Aviso(mensagem);
        p.sControleECFAtivo = 2;
        return;
    }
    if (!p.VerificaImpressoraLigada()) {
        p.sControleECFAtivo = 1;
        Aviso(kApenasConsulta);
        return;
    }
    std::string usuario;
    rtl::TDateTime abertura = 0;
    if (!CaixaAberto(usuario, abertura)) {
        Aviso("Não há caixa aberto para realização do procedimento!", ui::TMsgDlgType::mtInformation);
        return;
    }
    // A till belongs to the operator who opened it. Both names are trimmed, so padding from the
    // data base makes no difference.
    if (rtl::Trim(usuario) != rtl::Trim(p.gOperador)) {
        Aviso("Operador atual difere do operador do caixa aberto!");
        return;
    }
    // Compares days only: a till opened yesterday at any hour is refused today, while one opened
    // this morning is accepted.
    if (rtl::DateOf(DataAtual()) > rtl::DateOf(abertura)) {
        Aviso("A Data do caixa aberto não conhecide com a data atual do sistema. Verfique!");
        return;
    }
    if (!DmQuendor->Dados_Caixa(abertura, false)) return;
    // Too much cash only brings a reminder; the sale goes on.
    if (p.RetornaSaldoCaixa(p.gCaixa, abertura) > p.gValorSangria)
        Aviso("É necessário a realização de sangria no caixa!", ui::TMsgDlgType::mtInformation);
    // The NFC-e doesn't depend on the printer's fiscal day, and the short circuit means that the
    // printer isn't even asked in that mode.
    if (TipoEmissor == 1 || p.VerificaJornadaFiscal()) {
        if (Etapas.TelaVenda) Etapas.TelaVenda();
    } else {
        Aviso("É necessário abrir a jornada fiscal!!!");
    }
}

// ---------------------------------------------------------------- till commands

void TFrmPrincipalECF::ActAbreCaixaExecute() {
    paf::TFuncoesPAF& p = PAF();
    if (ApenasConsulta()) return;
    const bool cupom = TipoEmissor == 0;
    try {
        if (cupom && !p.VerificaJornadaFiscal()) {
            Aviso("A jornada fiscal esta fechada no ECF. Favor abrir caixa pela opção!", ui::TMsgDlgType::mtInformation);
            return;
        }
    } catch (const rtl::EAbort&) {
        // EAbort ends a command quietly; the step that raised it has already spoken to the
        // operator.
        return;
    }
    std::string usuario;
    rtl::TDateTime abertura = 0;
    if (CaixaAberto(usuario, abertura)) {
        Aviso("O caixa esta aberto para " + usuario + " na data " + rtl::DateToStr(abertura) + ". Proceda o fechamento!",
              ui::TMsgDlgType::mtInformation);
        return;
    }
    DmClientes->Dados_Funcionario();
    DmQuendor->Dados_Caixa(DataAtual(), true);
    auto frm = std::make_unique<TFrmAbreCaixa>(this);
    frm->ShowModal();
    // Written as a negation so that a value that isn't a number is refused along with 0 and
    // negatives.
    if (!(frm->sValor > 0)) return;  // a till opened with 0 has no movement
    if (cupom) p.EfetuaSuprimento(rtl::FloatToStr(frm->sValor));
    // The movement is booked in both modes, the printer's supply in coupon mode only.
    DmQuendor->LancaMovimentoCaixa("SUPRIMENTO DE CAIXA", "C", frm->sValor, 0);
    p.AtualizaINI(false);
}

// Shared entry check of supplies and withdrawals. On success abertura holds the opening date and
// the shift's row is loaded, which the booking that follows relies on.
bool TFrmPrincipalECF::CaixaDoOperador(rtl::TDateTime& abertura) {
    paf::TFuncoesPAF& p = PAF();
    if (ApenasConsulta()) return false;
    std::string mensagem;
    if (!p.VerificacoesPAFECF(mensagem)) {
        Aviso(mensagem);
        p.sControleECFAtivo = 2;
        return false;
    }
    if (!p.VerificaImpressoraLigada()) p.sControleECFAtivo = 1;
    std::string usuario;
    if (!CaixaAberto(usuario, abertura)) {
        Aviso("Não há caixa aberto para realização do procedimento!", ui::TMsgDlgType::mtInformation);
        return false;
    }
    if (rtl::Trim(usuario) != rtl::Trim(p.gOperador)) {
        Aviso("Operador atual difere do operador do caixa aberto!");
        return false;
    }
    // The till is looked up by its opening date and not by today, so a shift begun before midnight
    // is still found.
    if (!DmQuendor->Dados_Caixa(abertura, true)) return false;
    try {
        if (TipoEmissor == 0 && !p.VerificaJornadaFiscal()) {
            Aviso("É necessário abrir a jornada fiscal!!!");
            return false;
        }
    } catch (const rtl::EAbort&) {
        return false;
    }
    return true;
}

// Serves both directions: a withdrawal is booked as "D" and a supply as "C". The printer comes
// first, so an exception from it leaves the function before anything is written to the data base.
void TFrmPrincipalECF::MovimentoCaixa(bool sangria) {
    paf::TFuncoesPAF& p = PAF();
    rtl::TDateTime abertura = 0;
    if (!CaixaDoOperador(abertura)) return;
    double valor = 0;
    {
        TFrmValSupSangria frm(this);
        frm.ShowModal();
        valor = frm.sValor;
    }
    if (!(valor > 0)) return;
    // Printed and stored as the two decimals the printer takes.
    const std::string texto = rtl::FormatFloat("0.00", valor);
    // Converted back from the printed text, so that paper and data base hold the same amount to
    // the cent.
    valor = rtl::StrToFloat(texto);
    if (TipoEmissor == 0) {
        if (sangria) {
            SangriaNaImpressora(p, texto);
            // The receipt shows the full amount taken from the till, even when SangriaNaImpressora
            // withdrew less on the printer.
            p.EmiteGerencialSangria(p.gCaixa, p.gOperador, rtl::Now(), valor);
        } else {
            p.EfetuaSuprimento(texto);
        }
        p.AtualizaINI(false);
    }
    DmQuendor->LancaMovimentoCaixa(sangria ? "SANGRIA DE CAIXA" : "SUPRIMENTO DE CAIXA", sangria ? "D" : "C", valor, 0);
}

void TFrmPrincipalECF::btSangriaClick() { MovimentoCaixa(true); }
void TFrmPrincipalECF::btSuprimentoClick() { MovimentoCaixa(false); }

// Closes the shift in a fixed order: permission, counting, confirmation, printer, withdrawal
// movement and closing record. Up to the confirmation nothing is written, so the operator can
// still step back.
void TFrmPrincipalECF::ActFechaCaixaExecute() {
    paf::TFuncoesPAF& p = PAF();
    std::string usuario;
    rtl::TDateTime abertura = 0;
    if (!CaixaAberto(usuario, abertura)) {
        Aviso("Não há caixa aberto para o fechamento!", ui::TMsgDlgType::mtInformation);
        return;
    }
    if (ApenasConsulta()) return;
    // Unlike a sale or a withdrawal, the closing may be done by another operator, but only after
    // an explicit yes.
    if (rtl::Trim(usuario) != rtl::Trim(p.gOperador) &&
        ui::MessageDlg("Operador atual difere do operador do caixa aberto. Prosseguir mesmo assim?",
                       ui::TMsgDlgType::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    if (!DmQuendor->Dados_Caixa(abertura, true)) return;
    {
        auto liberacao = std::make_unique<TFrmLiberacao>(this);
        liberacao->ShowModal();
        // Without the release the closing ends here, before the amounts are asked for.
        if (!liberacao->sOk) return;
    }
    double dinheiro = 0, cartao = 0, cheque = 0, outros = 0;
    {
        TFrmFechaCaixa frm(this);
        frm.ShowModal();
        dinheiro = frm.sDinheiro;
        cartao = frm.sCartao;
        cheque = frm.sCheque;
        outros = frm.sOutros;
    }
    // Printed and stored with the two decimals the printer takes.
    const std::string texto = rtl::FormatFloat("0.00", dinheiro + cartao + cheque + outros);
    const double total = rtl::StrToFloat(texto);
    if (!(total > 0)) return;  // nothing counted: the till stays open
    if (ui::MessageDlg("Confirma o fechamento do caixa aberto para " + usuario, ui::TMsgDlgType::mtConfirmation,
                       ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    // The closing withdrawal takes the cash out of the drawer; the card slips, cheques and
    // the rest counted are no cash, so neither the printer nor the till's movements book them
    // as such (they stay on the shift's row as counted).
    const std::string textoDinheiro = rtl::FormatFloat("0.00", dinheiro);
    const double retirado = rtl::StrToFloat(textoDinheiro);
    const bool cupom = TipoEmissor == 0;
    if (cupom) {
        SangriaNaImpressora(p, textoDinheiro);
        // The printed closing gets the full counted total, while the withdrawal above took the
        // cash alone.
        if (p.gGerFechaCaixa) p.ImprimirFechamentoCaixa(p.gOperador, usuario, total);
    }
    // The closing withdrawal goes to the shift being closed, whatever day it was opened.
    if (!DmQuendor->Dados_Caixa(abertura, true)) return;
    // A shift closed with cards or cheques only has no cash to take out and gets no movement.
    if (retirado > 0) {
        DmQuendor->Dados_CaixaMov(0);
        db::TClientDataSet& mov = DmQuendor->CdsCaixaMov;
        mov.Append();
        mov.FieldByName("HISTORICO").SetAsString("SANGRIA DE CAIXA");
        mov.FieldByName("ORIGEM").SetAsString("MOVIMENTO");
        mov.FieldByName("DC").SetAsString("D");
        mov.FieldByName("VALOR").SetAsFloat(retirado);
        mov.Post();
        // If the withdrawal can't be saved the pending row is discarded and the function ends, so
        // the shift isn't marked as closed without it.
        if (!GravaDataSet(mov)) {
            mov.CancelUpdates();
            return;
        }
    }
    // The four counted amounts are passed separately, so the shift's record keeps each kind of
    // payment apart.
    DmQuendor->GravaFechamentoCaixaDiario(abertura, dinheiro, cartao, cheque, outros);
    if (cupom && p.gLXFechaCaixa) p.LeituraX(false, "");
}

void TFrmPrincipalECF::Emitirorelatoriodefechamentodecaixa1Click() {
    TAguarde aguarde("Aguarde... Emitindo relatorio de caixa!");
    DmQuendor->RelatorioFechamentoCaixa(DataAtual());
}

// ---------------------------------------------------------------- printer utilities

void TFrmPrincipalECF::CancelarCupomPendente1Click() {
    if (!MensagemConfirmacao("Confirma o cancelamento do documento em aberto?")) return;
    paf::TFuncoesPAF& p = PAF();
    try {
        ecf::TBrioECF& e = ECF();
        const ecf::TBrioECFEstado estado = e.Estado();
        if (estado == ecf::estVenda || estado == ecf::estPagamento) p.CancelaCupomECF();
        // The state is read again before each test, because the step above may have changed it.
        if (e.Estado() == ecf::estNaoFiscal) p.CancelarCupomNaoFiscal();
        if (e.Estado() == ecf::estRelatorio) p.FechaRelatorioGerencial(0);
    } catch (const std::exception&) {
        Aviso("Erro ao tentar cancelar documento na ECF!");
    }
}

void TFrmPrincipalECF::CadastrarAliquotasnoECF1Click() {
    std::string texto;
    if (!ui::InputQuery("Cadastrar aliquota", "Aliquota", texto)) return;
    try {
        const double aliquota = rtl::StrToFloat(rtl::Trim(texto));
        // Accepts rates above 0 and below 100: 18 passes, 0 and 100 do not. The exception is
        // caught just below, so text that isn't a number and a number out of range give the same
        // message.
        if (!(aliquota > 0) || aliquota >= 100) throw rtl::EConvertError("'" + texto + "' is not a valid rate");
        // A rate the printer already has takes no second place in its table, which cannot
        // be undone.
        ECF().CarregaAliquotas();
        if (ECF().AchaICMSAliquota(aliquota, 'T')) {
            Aviso("Aliquota " + rtl::FormatFloat("0.00", aliquota) + " já cadastrada no ECF!",
                  ui::TMsgDlgType::mtInformation);
            return;
        }
        // The rate is sent with two decimals, 18 as "18.00".
        PAF().AdicionarAliquotaECF(rtl::FormatFloat("0.00", aliquota), 0);
    } catch (const std::exception&) {
        Aviso("Erro ao cadastrar aliquota!!!");
    }
}

void TFrmPrincipalECF::FormasdePagamentonoECF1Click() {
    std::string texto;
    // Cancelling the question and leaving it blank both end the command without touching the
    // printer.
    if (!ui::InputQuery("Cadastrar Forma de Pagamento", "Descricao", texto) || rtl::Trim(texto).empty()) return;
    try {
        PAF().AdicionarFormaPagtoECF(texto);
    } catch (const std::exception&) {
        Aviso("Erro ao cadastrar forma de pagamento!!!");
    }
}

void TFrmPrincipalECF::CadastrarIndiceGerencial1Click() {
    std::string texto;
    if (!ui::InputQuery("Cadastrar Relatório Gerencial", "Descricao", texto) || rtl::Trim(texto).empty()) return;
    try {
        PAF().AdicionarRelatorioGerencialECF(texto);
    } catch (const std::exception&) {
        Aviso("Erro ao cadastrar Relatório Gerencial!!!");
    }
}

void TFrmPrincipalECF::LerreduoArqSPED1Click() {
    std::string arquivo;
    if (!ui::Dialogs().OpenFile("Abrir", "Arquivos TXT|*.txt|Todos os arquivos|*.*", arquivo)) return;
    if (rtl::Trim(arquivo).empty()) return;
    Aviso("Este procedimento irá importar apenas as reduções da ECF vinculada ao caixa!",
          ui::TMsgDlgType::mtInformation);
    bool ok = false;
    {
        // The block removes the wait window before the result message appears.
        TAguarde aguarde("Aguarde... enquanto e realizado o processo de importação!", 150, 650);
        ok = DmQuendor->GravaDadosReducaoArqSPED(rtl::Trim(arquivo));
    }
    if (ok)
        Aviso("Procedimento concluído com sucesso!", ui::TMsgDlgType::mtInformation);
    else
        Aviso("Erro ao processar os dados do arquivo!");
}

// ---------------------------------------------------------------- opening of the fiscal day

void TFrmPrincipalECF::btJornadaClick() {
    paf::TFuncoesPAF& p = PAF();
    if (ApenasConsulta()) return;
    if (!p.VerificaImpressoraLigada()) p.sControleECFAtivo = 1;
    std::string usuario;
    rtl::TDateTime abertura = 0;
    if (CaixaAberto(usuario, abertura)) {
        Aviso("O caixa esta aberto para " + usuario + " na data " + rtl::DateToStr(abertura) + ". Proceda o fechamento!",
              ui::TMsgDlgType::mtInformation);
        return;
    }
    try {
        if (p.VerificaJornadaFiscal()) {
            Aviso("A jornada fiscal esta aberta no ECF. Para suprimento use a opção do menu!",
                  ui::TMsgDlgType::mtInformation);
            return;
        }
    } catch (const rtl::EAbort&) {
        return;
    }
    // Reset before the opening, so that the new day starts its count from nothing.
    p.ZeraContadorCER();
    DmClientes->Dados_Funcionario();
    DmQuendor->Dados_Caixa(DataAtual(), false);
    auto frm = std::make_unique<TFrmAbreCaixa>(this);
    frm->ShowModal();
    // A till opened with 0 leaves the day closed; the till row stays.
    if (!(frm->sValor > 0)) return;
    {
        TAguarde aguarde("Aguarde... realizando abertura da jornada fiscal!");
        // The amount entered for the till is also the one the fiscal day is opened with.
        p.AbreJornadaFiscal(frm->sValor);
        p.AtualizaINI(false);
    }
    TAguarde aguarde("Aguarde... Resolvendo pendentes!");
    p.AtualizaINI(false);
    try {
        // Old pre-sales, up to two days back, are cancelled. An EAbort here ends only this step,
        // and the ones after it still run.
        DmQuendor->LocalizaCancelaPrevendaPendente(DataAtual() - 2);
    } catch (const rtl::EAbort&) {
    }
    if (p.gRestaurante) {
        try {
            DmQuendor->LocalizaEmiteMesaAberta(DataAtual() - 2);
        } catch (const rtl::EAbort&) {
        } catch (const std::exception& e) {
            // The day is already open at this point, so a failure with the open tables is shown
            // and doesn't keep the fuel routines below from running.
            ui::ShowMessage(e.what());
        }
    }
    if (p.gPosto) AberturaJornadaPosto();
}

// ---------------------------------------------------------------- end of the fiscal day

void TFrmPrincipalECF::btFimDiaClick() {
    paf::TFuncoesPAF& p = PAF();
    if (ApenasConsulta()) return;
    if (!p.VerificaImpressoraLigada()) p.sControleECFAtivo = 1;
    std::string usuario;
    rtl::TDateTime abertura = 0;
    if (CaixaAberto(usuario, abertura)) {
        Aviso("Há caixa aberto. Proceda o fechamento antes de finalizar a jornada fiscal!",
              ui::TMsgDlgType::mtInformation);
        return;
    }
    if (ui::MessageDlg("Após o fechamento da jornada não mais será possível emitir cupons fiscais!\rContinuar?",
                       ui::TMsgDlgType::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    try {
        if (!p.VerificaJornadaFiscal()) {
            Aviso("A jornada fiscal já esta fechada!");
            return;
        }
    } catch (const rtl::EAbort&) {
        return;
    }
    auto liberacao = std::make_unique<TFrmLiberacao>(this);
    liberacao->ShowModal();
    if (!liberacao->sOk) return;

    // A report a stop left open (the fuel reports before an earlier Z) is closed before
    // this day's reports.
    FechaDocumentoDeixadoAberto();
    // With no till of any number open, what is left of yesterday is issued before the Z.
    if (Etapas.PendenciasDoDia && DmQuendor->VerificaUltimoCaixaAberto()) Etapas.PendenciasDoDia(DataAtual() - 1);
    // Read before the Z because the files must carry the day being closed; after it the printer
    // may already report another movement date.
    const rtl::TDateTime movimento = rtl::DateOf(ECF().DataMovimento());
    // Remembers whether the printer was already asking for the Z of an earlier day. The answer
    // decides on the fuel routines before the Z and on the reopening after it.
    const bool pendente = ECF().Estado() == ecf::estRequerZ;
    if (!pendente) RotinasPosto(true, movimento, true);
    // The month's last Z gives the month's stock file, as at the start.
    if (movimento == rtl::DateOf(UltimoDiaMes(movimento)))
        ArquivoXMLEstoque(p.gPathArqMenu + "ESTOQUE_" + rtl::FormatDateTime("ddmmyyyy", movimento) + ".xml", movimento);
    const std::string xml = p.gPathArqMenu + "REDUCAO_" + rtl::FormatDateTime("ddmmyyyy", movimento) + ".xml";
    DmQuendor->RetornaDadosImpressora(p.gCaixa);
    // The movement file is named by today, while the XML above is named by the printer's day of
    // movement. The two differ when the Z of an earlier day is being closed.
    const std::string arquivo = NomeArquivoMovimento(p.gPathArqMenu, p.gCodNacional, p.pSerial, DataAtual());
    // Comes before the Z for the same reason as in ZPendente: it has to hold the counter from
    // before the reduction.
    AnotaArquivosDaReducao(pendente, xml, movimento, arquivo, DataAtual());
    if (p.gPosto) AnotaPassoDaReducao("LMC", movimento);
    p.FecharAbreJornadaFiscal(0);
    GravaPaginaLMC(movimento);
    ArquivoDaReducaoFeito("LMC");
    // Here a failed storing only warns and the XML is still made, whereas ZPendente leaves its
    // files out in that case.
    if (!DmQuendor->GravaDadosUltimaReducaoZ(pendente))
        Aviso("Erro ao gravar os dados da redução. Use o cadastro para armazenar os mesmos!");
    ArquivoXMLReducao(xml, movimento);
    p.AtualizaINI(false);
    p.ZeraContadorCER();
    p.sControleECFAtivo = 3;  // consultation only until the program starts again

    // For a fuel station a pending Z closed the earlier day only, so the current day is opened at
    // once: printer first, then the old shift closed and a new one opened.
    if (pendente && p.gPosto) {
        p.AbreJornadaFiscal(0.01);
        FechaCaixaAutomatico();
        AbreCaixaAutomatico();
        p.AtualizaINI(false);
        if (Etapas.PendenciasDoDia) Etapas.PendenciasDoDia(DataAtual() - 2);
        // The movement date is read anew, since the printer has just begun another day.
        RotinasPosto(false, rtl::DateOf(ECF().DataMovimento()), true);
        p.ZeraContadorCER();
        DmQuendor->GravaReducaoZNaoAutomatica();
    }

    // The movement file of today, named by the printer of this till (the name taken before the
    // Z, with the note).
    GravaArquivoMovimento(arquivo, DataAtual(), false);
    ArquivoDaReducaoFeito("");
}

// The checks and the messages are those of EmiteReducaoZ; this command writes no note and makes no
// files itself.
void TFrmPrincipalECF::EmitirZPendente1Click() {
    try {
        PAF().EmiteReducaoZ();
    } catch (const rtl::EAbort&) {
        // refused with its message: the day of movement is closed with "Fechar Jornada"
    }
}

void TFrmPrincipalECF::btVendasClick() { EntradaVenda(0); }
// The mode stays the last entry's, tried or entered: back on the main window the till's
// opening, supplies, withdrawals and closing follow it.
void TFrmPrincipalECF::ActVendaNFCeExecute() { EntradaVenda(1); }

void TFrmPrincipalECF::ActCupomFiscalExecute() {
    // The right is looked up under the name of the menu entry, so the menu, the toolbar button and
    // any other trigger of the action obey the same permission.
    if (VerificaPermissao(IdPerfilUsuario, "PDV1")) btVendasClick();
}

void TFrmPrincipalECF::ActMenuFiscalExecute() {
    if (VerificaPermissao(IdPerfilUsuario, "MenuFiscal1")) btMenuFiscalClick();
}

namespace {
// Can only lower what the till may do: it sets 2 for failed checks and 1 for a printer that
// doesn't answer, and leaves the value alone when both are fine.
void TestaImpressoraEVerificacoes(paf::TFuncoesPAF& p) {
    if (p.VerificaImpressoraLigada()) {
        std::string mensagem;
        if (!p.VerificacoesPAFECF(mensagem)) {
            Aviso(mensagem);
            p.sControleECFAtivo = 2;
        }
    } else {
        p.sControleECFAtivo = 1;
    }
}
}  // namespace

void TFrmPrincipalECF::btMenuFiscalClick() {
    paf::TFuncoesPAF& p = PAF();
    // Tested only while the till is fully working, so the reason for an earlier restriction isn't
    // overwritten. The fiscal menu opens in any state, also in consultation mode.
    if (p.sControleECFAtivo == 0) TestaImpressoraEVerificacoes(p);
    if (Etapas.MenuFiscal) Etapas.MenuFiscal();
}

// The same menu reached from a dialog, where the main window's own action can't be used. The
// callback belongs to the main window, hence the test for null.
void ActMenuFiscalDialogoExecute() {
    TestaImpressoraEVerificacoes(PAF());
    if (FrmPrincipalECF && FrmPrincipalECF->Etapas.MenuFiscal) FrmPrincipalECF->Etapas.MenuFiscal();
}

// A modal dialog keeps the main window from receiving its shortcut, so each dialog gets an action
// of its own with the same keys. The dialog owns it, and it answers while that dialog is the
// active window.
QAction* AdicionaMenuFiscalDialogo(QWidget* dialogo) {
    auto* a = new QAction(QString::fromUtf8("Menu Fiscal"), dialogo);
    a->setObjectName("ActMenuFiscal");
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    a->setShortcutContext(Qt::WindowShortcut);
    dialogo->addAction(a);
    QObject::connect(a, &QAction::triggered, dialogo, [] { ActMenuFiscalDialogoExecute(); });
    return a;
}

// Closing leads to FormClose, which releases the serial port and ends the application.
void TFrmPrincipalECF::ActEncerrarExecute() { Close(); }
