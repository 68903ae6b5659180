/*
 * Builds the fiscal menu window and runs its commands: printer readings, fiscal memory files,
 * printed reports and signed text files. The constructor creates the widgets and connects them;
 * FormShow loads the company, printer and SPED data and enables the buttons that the control mode
 * allows. The range group at the top is the shared input of the commands that work on a period or
 * a number range. Bloqueia and Gerando hold the buttons while work is in course. DmQuendor, DmSPED
 * and DmBrio must be ready before the window is shown.
 */
#include "fiscal_files/uFrmMenuFiscal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/uDmAuxiliar.h"
#include "core/uDmQuendor.h"
#include "core/uMensagem.h"
#include "ecf/BrioECF.h"
#include "core/uLibrary.h"
#include "fiscal_files/uDmSPED.h"
#include "fiscal_files/uFrmSelListaEstoque.h"
#include "fiscal_files/uRotinas_EFD.h"
#include "fiscal_files/uVendasPeriodo.h"
#include "paf/BrioEAD.h"
#include "paf/BrioPAFClass.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace {

void Aviso(const std::string& t) { ui::MessageDlg(t, ui::TMsgDlgType::mtWarning, ui::mbOK); }
void Informa(const std::string& t) { ui::MessageDlg(t, ui::TMsgDlgType::mtInformation, ui::mbOK); }
void Erro(const std::string& t) { ui::MessageDlg(t, ui::TMsgDlgType::mtError, ui::mbOK); }

// The time of day is dropped, so a value taken through this function and DeQDate comes back as
// midnight of the same day.
QDate ParaQDate(rtl::TDateTime d) {
    return QDate(rtl::YearOf(d), rtl::MonthOf(d), rtl::DayOf(d));
}
rtl::TDateTime DeQDate(const QDate& d) { return rtl::EncodeDate(d.year(), d.month(), d.day()); }

// Paf and ECF dereference the shared modules without a test, so they may be called only once
// DmQuendor and DmBrio are set up.
paf::TFuncoesPAF& Paf() { return *DmQuendor->PAFECF; }
ecf::TBrioECF& ECF() { return *paf::DmBrio->BrioECF1; }

// In these format strings "nn" is the minutes, as "mm" is the month: 5 March 2024 at 14:07:09
// gives "05032024_140709".
std::string Carimbo() {
    return rtl::FormatDateTime("ddmmyyyy", DataAtual()) + "_" + rtl::FormatDateTime("hhnnss", HoraAtual());
}

// Called before a generation, so that a later FileExists tells whether this run wrote the file and
// not an earlier one.
void Apaga(const std::string& caminho) {
    if (rtl::FileExists(caminho)) rtl::DeleteFile(caminho);
}

// The calendar order matters: PreencheAnos and BtnVendasIdentClick convert between list index and
// month number by adding or taking 1.
const char* const kMeses[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                              "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

}  // namespace

TFrmMenuFiscal::TFrmMenuFiscal(QWidget* parent) : TFrmPadrao(parent) {
    setObjectName("FrmMenuFiscal");
    SetCaption("Menu Fiscal");
    // Room for the eighteen buttons at a readable height, within 1024 by 768.
    SetClientWidth(560);
    SetClientHeight(600);
    SetPosition(ui::TPosition::poDesktopCenter);

    auto* raiz = new QVBoxLayout(this);
    GrpFaixa = new QGroupBox(" Faixa de Dados ", this);
    auto* faixa = new QGridLayout(GrpFaixa);
    ChData = new QCheckBox("Intervalo de data", GrpFaixa);
    ChData->setChecked(true);
    ChCOO = new QCheckBox("Faixa de COO", GrpFaixa);
    EdInicio = new QLineEdit(GrpFaixa);
    EdFim = new QLineEdit(GrpFaixa);
    Datai = new QDateEdit(GrpFaixa);
    Dataf = new QDateEdit(GrpFaixa);
    for (QDateEdit* d : {Datai, Dataf}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    faixa->addWidget(ChData, 0, 0);
    faixa->addWidget(ChCOO, 0, 1);
    faixa->addWidget(new QLabel("Início", GrpFaixa), 1, 0);
    faixa->addWidget(new QLabel("Fim", GrpFaixa), 1, 1);
    faixa->addWidget(EdInicio, 2, 0);
    faixa->addWidget(EdFim, 2, 1);
    faixa->addWidget(Datai, 3, 0);
    faixa->addWidget(Dataf, 3, 1);
    raiz->addWidget(GrpFaixa);

    auto* opcoes = new QHBoxLayout;
    auto* grpLMF = new QGroupBox(" Leitura da Memoria Fiscal  ", this);
    auto* lmf = new QVBoxLayout(grpLMF);
    // Qt makes radio buttons with the same parent exclude one another, so each pair needs its own
    // group box; otherwise choosing a stock option would clear the reading option.
    RdLMFCompleta = new QRadioButton("LMF Completa", grpLMF);
    RdLMFSimplificada = new QRadioButton("LMF Simplificada", grpLMF);
    RdLMFCompleta->setChecked(true);
    lmf->addWidget(RdLMFCompleta);
    lmf->addWidget(RdLMFSimplificada);
    auto* grpEst = new QGroupBox(" Registros do PAF-ECF ", this);
    auto* est = new QVBoxLayout(grpEst);
    RdEstoqueTotal = new QRadioButton("Estoque Total", grpEst);
    RdEstoqueParcial = new QRadioButton("Estoque Parcial", grpEst);
    RdEstoqueTotal->setChecked(true);
    est->addWidget(RdEstoqueTotal);
    est->addWidget(RdEstoqueParcial);
    opcoes->addWidget(grpLMF);
    opcoes->addWidget(grpEst);
    raiz->addLayout(opcoes);

    auto* botoes = new QGridLayout;
    // b is a reference to the member pointer, so one call both creates the button and stores it.
    // The last two arguments are its row and column in the grid.
    const auto botao = [&](QPushButton*& b, const char* nome, const char* texto, int linha, int coluna) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(nome);
        botoes->addWidget(b, linha, coluna);
    };
    botao(BtnLeituraX, "BtnLeituraX", "LX", 0, 0);
    botao(BtnLMF, "BtnLMF", "LMF", 1, 0);
    botao(BtnArqMF, "BtnArqMF", "Arq. MF", 2, 0);
    botao(BtnArquivo, "BtnArquivo", "Arq. MFD", 3, 0);
    botao(BtnArq1704, "BtnArq1704", "Arq. AC 17/04", 4, 0);
    botao(BtnIdentifica, "BtnIdentifica", "Identificação do PAF-ECF", 5, 0);
    botao(BtnVendas, "BtnVendas", "Vendas do Período", 6, 0);
    botao(BtnTabIndTec, "BtnTabIndTec", "Tab. Índice Técnico Produção", 7, 0);
    botao(BtnParamentros, "BtnParamentros", "Parâmetros de Configuração", 8, 0);
    botao(BtnMovimento, "BtnMovimento", "Registros do PAF-ECF", 0, 1);
    botao(BtnTransfMesa, "BtnTransfMesa", "Transferência de Mesas", 1, 1);
    botao(BtnEncerrantes, "BtnEncerrantes", "Relatório de Encerrantes", 2, 1);
    botao(BtnAbastecPend, "BtnAbastecPend", "Abastecimentos Pendentes", 3, 1);
    botao(BtnEspelho, "BtnEspelho", "Espelho MFD", 4, 1);
    botao(BtnFiscoRedZ, "BtnFiscoRedZ", "Envio ao FISCO-REDUÇÃO Z", 5, 1);
    botao(BtnFiscoEst, "BtnFiscoEst", "Envio ao FISCO-ESTOQUE", 6, 1);
    botao(BtnVendasIdent, "BtnVendasIdent", "Vendas Identificadas pelo CPF/CNPJ", 7, 1);
    botao(BtnEncerrar, "BtnEncerrar", "Encerrar", 8, 1);
    raiz->addLayout(botoes);

    auto* ident = new QHBoxLayout;
    CbxMes = new QComboBox(this);
    for (const char* m : kMeses) CbxMes->addItem(QString::fromUtf8(m));
    CbxAno = new QComboBox(this);
    EdtCNPJCPF = new QLineEdit(this);
    ident->addWidget(CbxMes);
    ident->addWidget(CbxAno);
    ident->addWidget(new QLabel("CPF/CNPJ", this));
    ident->addWidget(EdtCNPJCPF);
    raiz->addLayout(ident);

    // The progress of a long generation, with the count of rows done and
    // the way out; shown only while a file is being generated.
    auto* progresso = new QHBoxLayout;
    LbMensagem = new QLabel(this);
    LbRegistros = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar2 = new QProgressBar(this);
    // Hidden and not placed in the layout, yet FormShow hands it to the EFD generator together
    // with the first bar.
    ProgressBar2->hide();
    BtnCancelar = new QPushButton("Cancelar", this);
    BtnCancelar->setObjectName("BtnCancelar");
    progresso->addWidget(LbMensagem, 2);
    progresso->addWidget(ProgressBar1, 2);
    progresso->addWidget(LbRegistros);
    progresso->addWidget(BtnCancelar);
    raiz->addLayout(progresso);
    StatusBar1 = new QLabel(this);
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    // The fixed height keeps this line from taking a share of the spare space when the window
    // grows.
    StatusBar1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    raiz->addWidget(StatusBar1);
    // Hides the progress row from the start. No hold has been taken yet, so the Bloqueia(false)
    // inside returns at once.
    Gerando(false);

    // Qt emits clicked for the operator's action and not for setChecked. ChDataClick can therefore
    // uncheck ChCOO without running ChCOOClick, and FormShow has to call ChDataClick itself.
    QObject::connect(ChData, &QCheckBox::clicked, [this] { ChDataClick(); });
    QObject::connect(ChCOO, &QCheckBox::clicked, [this] { ChCOOClick(); });
    // Connected without the wrapper below: BtnVendasClick has its own catch clauses, and
    // VendasPeriodo holds the buttons through Gerando while the EFD file is generated.
    QObject::connect(BtnVendas, &QPushButton::clicked, [this] { BtnVendasClick(); });
    // Takes the handler as a member pointer and runs it between a hold and its release. The
    // release stands after the catch, so it is reached on an early return of the handler as well
    // as on a reported error, and the count in Bloqueia stays balanced.
    const auto liga = [this](QPushButton* b, void (TFrmMenuFiscal::*h)()) {
        QObject::connect(b, &QPushButton::clicked, [this, h] {
            // The printer answers one command at a time: no other button is taken while this
            // one's command runs (a click meanwhile met the printer busy). A failing printer,
            // file or data base ends the handler with its message.
            Bloqueia(true);
            try {
                (this->*h)();
            } catch (const std::exception& e) {
                Erro(e.what());
            }
            Bloqueia(false);
        });
    };
    liga(BtnLeituraX, &TFrmMenuFiscal::BtnLeituraXClick);
    liga(BtnLMF, &TFrmMenuFiscal::BtnLMFClick);
    liga(BtnArqMF, &TFrmMenuFiscal::BtnArqMFClick);
    liga(BtnArquivo, &TFrmMenuFiscal::BtnArquivoClick);
    liga(BtnArq1704, &TFrmMenuFiscal::BtnArq1704Click);
    liga(BtnEspelho, &TFrmMenuFiscal::BtnEspelhoClick);
    liga(BtnTransfMesa, &TFrmMenuFiscal::BtnTransfMesaClick);
    liga(BtnIdentifica, &TFrmMenuFiscal::BtnIdentificaClick);
    liga(BtnParamentros, &TFrmMenuFiscal::BtnParamentrosClick);
    liga(BtnEncerrantes, &TFrmMenuFiscal::BtnEncerrantesClick);
    liga(BtnAbastecPend, &TFrmMenuFiscal::BtnAbastecPendClick);
    QObject::connect(BtnFiscoRedZ, &QPushButton::clicked, [this] { BtnFiscoRedZClick(); });
    QObject::connect(BtnFiscoEst, &QPushButton::clicked, [this] { BtnFiscoEstClick(); });
    QObject::connect(BtnTabIndTec, &QPushButton::clicked, [this] { BtnTabIndTecClick(); });
    QObject::connect(BtnMovimento, &QPushButton::clicked, [this] { BtnMovimentoClick(); });
    QObject::connect(BtnVendasIdent, &QPushButton::clicked, [this] { BtnVendasIdentClick(); });
    QObject::connect(BtnEncerrar, &QPushButton::clicked, [this] { BtnEncerrarClick(); });
    // A command leaves the focus on its button (a generation disables the buttons, and a message
    // hands the focus back to whatever Qt picks), so the next key goes where the operator was.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        // After Cancelar or Encerrar the focus is not brought back, as those end a generation or
        // the window.
        if (b == BtnCancelar || b == BtnEncerrar) continue;
        // Qt runs the slots of a signal in the order they were connected. This loop must stay
        // below the connections above: the focus is then set after the command has ended and its
        // button is enabled again, and a disabled button is skipped.
        QObject::connect(b, &QPushButton::clicked, this, [b] {
            if (b->isVisible() && b->isEnabled()) b->setFocus(Qt::OtherFocusReason);
        });
    }
    // Esc closes the window, as "Encerrar" does.
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) {
        if (Key != Qt::Key_Escape) return;
        Key = 0;
        BtnEncerrarClick();
    };
    // Only raises a flag, because GeraArquivoEFD is still on the call stack at this moment. A
    // cancelled run ends in BtnVendasClick, which catches EGeracaoCancelada.
    QObject::connect(BtnCancelar, &QPushButton::clicked, [] {
        if (DmSPED && DmSPED->oSpedEFD) DmSPED->oSpedEFD->sCancelar = true;
    });
    // The count is refreshed when the bar changes value, so rows read between two steps of the bar
    // show up at the next step.
    QObject::connect(ProgressBar1, &QProgressBar::valueChanged, [this] {
        if (DmSPED && DmSPED->oSpedEFD)
            LbRegistros->setText(QString::number(DmSPED->oSpedEFD->sRegistrosLidos) + " registros");
    });
    OnShow = [this](QObject*) { FormShow(); };
    OnCloseQuery = [this](QObject*, bool& CanClose) {
        // A generation in course is cancelled first; the window closes after it.
        if (BtnCancelar->isVisible()) {
            if (DmSPED && DmSPED->oSpedEFD) DmSPED->oSpedEFD->sCancelar = true;
            // Refused because VendasPeriodo has not returned yet and the generator still holds
            // pointers to the bars and the label of this window. The visible Cancelar button is
            // the sign of a running generation, since Gerando alone shows and hides it.
            CanClose = false;
        }
    };
    FormCreate();
}

// The generator belongs to DmSPED and can outlive this window. Without this it would keep pointers
// to widgets that are destroyed right after this body. The tests cover a module that has already
// gone.
TFrmMenuFiscal::~TFrmMenuFiscal() {
    if (DmSPED && DmSPED->oSpedEFD) {
        DmSPED->oSpedEFD->sProgressBar1 = nullptr;
        DmSPED->oSpedEFD->sProgressBar2 = nullptr;
        DmSPED->oSpedEFD->sLbMensagem = nullptr;
    }
}

// Gives the two in-memory sets their structure once; VendasPeriodo passes them to GeraArquivoEFD.
void TFrmMenuFiscal::FormCreate() {
    TSPED_EFD::CriaCdsInventario(CdsInventario);
    TSPED_EFD::CriaCdsUFST(CdsUFST);
}

// Each call with true needs one with false on every way out, including exceptions, or the buttons
// stay held. The range group is disabled too, so that the period on screen remains the one being
// generated.
void TFrmMenuFiscal::Gerando(bool Ativo) {
    for (QWidget* w : {static_cast<QWidget*>(LbMensagem), static_cast<QWidget*>(ProgressBar1),
                       static_cast<QWidget*>(LbRegistros), static_cast<QWidget*>(BtnCancelar)})
        w->setVisible(Ativo);
    Bloqueia(Ativo);
    GrpFaixa->setEnabled(!Ativo);
}

// Calls may nest: true, true, false, false takes the counter through 1, 2, 1, 0, and only the
// first and the last touch the buttons. A release without a hold is ignored. BtnCancelar is left
// out because it must work during a generation.
void TFrmMenuFiscal::Bloqueia(bool Ativo) {
    // Held once however many times asked (a command that generates a file holds them again),
    // and given back when the outermost hold ends.
    if (Ativo && FBloqueios++ > 0) return;
    if (!Ativo && (FBloqueios == 0 || --FBloqueios > 0)) return;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b == BtnCancelar) continue;
        if (Ativo) {
            // The former state is remembered per button, so one that FormShow disabled for the
            // control mode is still disabled after the release. A change made to a button during a
            // hold is overwritten when the hold ends.
            b->setProperty("habilitado", b->isEnabled());
            b->setEnabled(false);
        } else if (b->property("habilitado").isValid()) {
            b->setEnabled(b->property("habilitado").toBool());
        }
    }
}

// Gives the name that NomeArquivo starts with when the window is shown, such as
// "MFD05032024140709.TXT" in the menu folder; commands that write a file under NomeArquivo set
// their own name first.
std::string TFrmMenuFiscal::GeraNomeArquivo(bool pExtensao) {
    return Paf().gPathArqMenu + "MFD" + rtl::FormatDateTime("ddmmyyyy", DataAtual()) +
           rtl::FormatDateTime("hhnnss", HoraAtual()) + (pExtensao ? ".TXT" : "");
}

// The list begins at 2000, so the index is the year minus 2000: 2024 is item 24. It is cleared
// first because the window can be shown more than once and the years would otherwise repeat.
void TFrmMenuFiscal::PreencheAnos() {
    const rtl::TDateTime agora = rtl::Now();
    CbxAno->clear();
    for (int a = 2000; a <= 2200; ++a) CbxAno->addItem(QString::number(a));
    CbxAno->setCurrentIndex(rtl::YearOf(agora) - 2000);
    CbxMes->setCurrentIndex(rtl::MonthOf(agora) - 1);
}

// Runs at each showing, so the settings, the dates and the permitted buttons are set afresh. The
// order counts: the printer data are fetched and the SPED settings read before the fields that
// depend on them are used by a command.
void TFrmMenuFiscal::FormShow() {
    DmQuendor->Dados_Empresa(IdEmpresa);
    DmQuendor->RetornaDadosImpressora(Paf().gCaixa);
    DmSPED->LeIni();
    BtnTransfMesa->setVisible(Paf().gRestaurante);
    BtnEncerrantes->setVisible(Paf().gPosto);
    BtnAbastecPend->setVisible(Paf().gPosto);
    // The generator receives plain pointers and does not own the widgets; the destructor of this
    // window takes them back.
    DmSPED->oSpedEFD->sProgressBar1 = ProgressBar1;
    DmSPED->oSpedEFD->sProgressBar2 = ProgressBar2;
    DmSPED->oSpedEFD->sLbMensagem = LbMensagem;
    StatusBar1->setText(QString::fromStdString("Pasta de gravação de arquivos: " + Paf().gPathArqMenu));
    NomeArquivo = GeraNomeArquivo(true);
    PreencheAnos();
    Datai->setDate(ParaQDate(DataAtual()));
    Dataf->setDate(ParaQDate(DataAtual()));
    ChDataClick();
    // All are enabled first because a former showing may have disabled some under another control
    // mode.
    for (QPushButton* b : {BtnLeituraX, BtnLMF, BtnArqMF, BtnArquivo, BtnArq1704, BtnIdentifica, BtnVendas,
                           BtnTabIndTec, BtnParamentros, BtnMovimento, BtnTransfMesa, BtnEncerrantes,
                           BtnAbastecPend})
        b->setEnabled(true);
    // Mode 1 blocks seven buttons. Modes 2 and 3 block the same ones except LX and LMF, which stay
    // available. Any other value blocks none.
    const int restrito = Paf().sControleECFAtivo;
    if (restrito == 1) {
        for (QPushButton* b : {BtnLeituraX, BtnLMF, BtnIdentifica, BtnParamentros, BtnTransfMesa, BtnEncerrantes,
                               BtnAbastecPend})
            b->setEnabled(false);
    } else if (restrito == 2 || restrito == 3) {
        for (QPushButton* b : {BtnIdentifica, BtnParamentros, BtnTransfMesa, BtnEncerrantes, BtnAbastecPend})
            b->setEnabled(false);
    }
}

// Sets up entry by CRZ first, with two four-character fields, and then replaces it with the two
// dates if the date box is checked. Either way the typed numbers are lost and ChCOO ends
// unchecked; it can be checked only while the range is not by date.
void TFrmMenuFiscal::ChDataClick() {
    GrpFaixa->setTitle(" Faixa de Dados - CRZ ");
    ChCOO->setEnabled(true);
    ChCOO->setChecked(false);
    for (QLineEdit* e : {EdInicio, EdFim}) {
        e->clear();
        e->setMaxLength(4);
        e->show();
    }
    Datai->hide();
    Dataf->hide();
    if (ChData->isChecked()) {
        GrpFaixa->setTitle(" Faixa de Dados - Data ");
        ChCOO->setEnabled(false);
        EdInicio->hide();
        EdFim->hide();
        Datai->show();
        Dataf->show();
    }
}

// The fields are cleared because a CRZ typed before means nothing as a COO, and the reverse. The
// limit goes back to 4 characters and rises to 6 only for COO.
void TFrmMenuFiscal::ChCOOClick() {
    for (QLineEdit* e : {EdInicio, EdFim}) {
        e->clear();
        e->setMaxLength(4);
    }
    GrpFaixa->setTitle(" Faixa de Dados - CRZ ");
    if (ChCOO->isChecked()) {
        GrpFaixa->setTitle(" Faixa de Dados - COO ");
        EdInicio->setMaxLength(6);
        EdFim->setMaxLength(6);
    }
}

// Asks the printer itself for its state, so a communication failure can raise here; the handlers
// that call this run inside the wrapper that shows the error. AceitaBloqueada lets the X reading
// and the fiscal memory reading run on a blocked printer. Every other state gives the same notice
// and false.
bool TFrmMenuFiscal::EstadoPermite(bool AceitaBloqueada) {
    const ecf::TBrioECFEstado e = ECF().Estado();
    if (e == ecf::estLivre || (AceitaBloqueada && e == ecf::estBloqueada)) return true;
    Aviso("Existe um cupom aberto na ECF. Verifique!");
    return false;
}

void TFrmMenuFiscal::BtnLeituraXClick() {
    if (!EstadoPermite(true)) return;
    NomeArquivo = Paf().gPathArqMenu + "LeituraX.txt";
    Apaga(NomeArquivo);
    Paf().LeituraX(false, "");
    // A fuel station in normal mode follows with its totalizer control report.
    if (Paf().gPosto && Paf().sControleECFAtivo == 0) {
        DmQuendor->EmiteControleEncerranteReducaoZ();
        return;
    }
    if (ECF().Estado() != ecf::estBloqueada) Aviso("Existe dados incoerentes na configuração do sistema!");
}

void TFrmMenuFiscal::BtnLMFClick() {
    if (!EstadoPermite(true)) return;
    const bool simplificada = RdLMFSimplificada->isChecked();
    // With neither option checked there is nothing to read, and the old file is left alone.
    if (!simplificada && !RdLMFCompleta->isChecked()) return;
    const bool porData = ChData->isChecked();
    // The name tells the kind and the range: a complete reading by number goes to "LMFC_CRZ.TXT",
    // a simplified one by date to "LMFS_DATA.TXT". A repeated reading of the same kind replaces
    // the file.
    NomeArquivo = Paf().gPathArqMenu + (simplificada ? "LMFS_" : "LMFC_") + (porData ? "DATA.TXT" : "CRZ.TXT");
    Apaga(NomeArquivo);
    // Both ranges are passed whatever is on screen; porData tells which one counts.
    Paf().MemoriaFiscal(EdInicio->text().toStdString(), EdFim->text().toStdString(), DeQDate(Datai->date()),
                        DeQDate(Dataf->date()), false, porData, simplificada, NomeArquivo);
}

// Serves both memory files, which differ in extension, texts and the call made. The name carries
// the printer's serial number and the time, so files of different runs stay side by side.
void TFrmMenuFiscal::ArquivoMemoria(bool MFD) {
    TAguarde aguarde(MFD ? "Aguarde... Criando arquivo MFD!" : "Aguarde... Criando arquivo MF!");
    const std::string carimbo = Carimbo();
    NomeArquivo = Paf().gPathArqMenu + ECF().NumSerie() + "_" + carimbo + (MFD ? ".MFD" : ".MF");
    const std::string texto = rtl::ChangeFileExt(NomeArquivo, ".TXT");
    Apaga(NomeArquivo);
    if (MFD) Paf().ArquivoMFD(NomeArquivo);
    else Paf().ArquivoMF(NomeArquivo);
    // The calls above return nothing that is used here, so success is judged by the presence of
    // the binary file. The text file is named in the message but not tested.
    if (rtl::FileExists(NomeArquivo))
        Aviso(std::string(MFD ? "Arquivo MFD " : "Arquivo MF ") + NomeArquivo + " e \r\nArquivo TXT " + texto +
              "\r\ngerado com sucesso!!!");
    else
        Aviso("Erro ao gerar o arquivo. Verifique a DLL.");
}

void TFrmMenuFiscal::BtnArqMFClick() { ArquivoMemoria(false); }
void TFrmMenuFiscal::BtnArquivoClick() { ArquivoMemoria(true); }

// Serves the AC 17/04 file and the MFD mirror. The mirror has a fixed name for each kind of range
// and is replaced at each run; the other carries the serial number and the time.
void TFrmMenuFiscal::ArquivoTexto(bool Espelho) {
    TAguarde aguarde(Espelho ? "Aguarde... Criando arquivo de espelho MFD!" : "Aguarde... Criando arquivo AC 17/04!");
    const bool porData = ChData->isChecked();
    NomeArquivo = Espelho ? Paf().gPathArqMenu + (porData ? "ESPELHO_MFD_DATA.TXT" : "ESPELHO_MFD_COO.TXT")
                          : Paf().gPathArqMenu + "MFD" + ECF().NumSerie() + "_" + Carimbo() + ".TXT";
    Apaga(NomeArquivo);
    const std::string ini = EdInicio->text().toStdString(), fim = EdFim->text().toStdString();
    const bool gerado =
        Espelho ? Paf().EspelhoMFD(NomeArquivo, ini, fim, DeQDate(Datai->date()), DeQDate(Dataf->date()), porData)
                : Paf().ArqAC1704(NomeArquivo, ini, fim, DeQDate(Datai->date()), DeQDate(Dataf->date()), porData);
    // A printer that could not give the file: said once, and nothing is signed (the AC 17/04
    // generation has told why already).
    if (!gerado && !Espelho) return;
    // Two conditions must hold before signing: the call reported success and the file is really on
    // disk.
    if (!gerado || !rtl::FileExists(NomeArquivo)) {
        Aviso("Erro ao gerar o arquivo. Verifique a DLL.");
        return;
    }
    // A signature already in the file is removed before the new one is made. Signing has to be the
    // last change, since a signature no longer matches a file edited after it.
    RemoveAssinaturaEAD(NomeArquivo);
    paf::DmBrio->BrioEAD1->AssinarArquivoComEAD(NomeArquivo, false);
    Aviso("Arquivo " + NomeArquivo + "\r\ngerado com sucesso!!!");
}

void TFrmMenuFiscal::BtnArq1704Click() { ArquivoTexto(false); }
void TFrmMenuFiscal::BtnEspelhoClick() { ArquivoTexto(true); }

void TFrmMenuFiscal::BtnTransfMesaClick() {
    if (!EstadoPermite(false)) return;
    Paf().MesasTransferidas();
}

// Gathers the technical data, the list of program files with their MD5 and the printer's serial
// number into one object, prints it as the identification report, and then records the printed
// document.
void TFrmMenuFiscal::BtnIdentificaClick() {
    if (!EstadoPermite(false)) return;
    paf::TBrioECFIdentificacaoPAF id;
    db::TDataSet& dt = DmQuendor->CdsDadosTecnicos;
    // Loaded only if the set is not open yet; the fields below are read from its current row.
    if (!dt.Active()) DmQuendor->Dados_DadosTecnicos();
    const auto campo = [&dt](const char* nome) { return dt.FieldByName(nome).AsString(); };
    id.NumeroLaudo = campo("NR_LAUDO_TECNICO");
    id.VersaoER = campo("VERSAO_ERPAFECF");
    paf::TBrioECFEmpresa& emp = id.Empresa();
    emp.RazaoSocial = campo("EMPRESA");
    emp.SetCNPJ(campo("CNPJ"));
    emp.Endereco = campo("ENDERECO");
    emp.Cidade = campo("CIDADE");
    emp.Uf = campo("UF");
    emp.Cep = campo("CEP");
    emp.Telefone = campo("TELEFONE");
    emp.Contato = campo("CONTATO");
    emp.Email = campo("EMAIL");
    // The program's files as its authenticated list gives them: the main program and the others.
    const std::string lista = rtl::ApplicationPath() + "ArqMD5.txt";
    if (rtl::FileExists(lista)) {
        id.ArquivoListaAutenticados().SetNome("ArqMD5.txt");
        id.ArquivoListaAutenticados().SetMD5(Paf().gMD5);
        // Both names are compared in upper case and trimmed, so a difference in case does not move
        // the main program to the list of other files.
        const std::string principal = rtl::UpperCase(rtl::Trim(campo("PAFECF")));
        rtl::TStringList linhas;
        linhas.LoadFromFile(lista, rtl::TCodePage::CP1252);
        for (int i = 0; i < linhas.Count(); ++i) {
            const std::string& l = linhas[i];
            // A line that passes has at least two characters, so the substr below starts within
            // it. The name takes 50 characters after "N3" and the MD5 the next 32.
            if (l.compare(0, 2, "N3") != 0) continue;
            const std::string nome = rtl::Trim(l.substr(2, 50));
            // A line that ends before the MD5 gives an empty text; without the length test substr
            // would throw on a shorter line and stop the report.
            const std::string md5 = l.size() > 52 ? l.substr(52, 32) : "";
            if (rtl::UpperCase(nome) == principal) {
                id.Paf().Nome = campo("DENOMINACAO");
                id.Paf().SetVersao(campo("VERSAO"));
                id.Paf().PrincipalExe().SetNome(campo("PAFECF"));
                id.Paf().PrincipalExe().SetMD5(md5);
            } else {
                // Add returns the position of the new entry, which is used at once to set its MD5.
                id.OutrosArquivos().Items(id.OutrosArquivos().Add(nome)).SetMD5(md5);
            }
        }
    }
    // The list is emptied so that the report names just the printer now connected.
    id.ECFsAutorizados().Clear();
    id.ECFsAutorizados().New().NumeroSerie = ECF().NumSerie();
    // A configured report index below 1 is passed as 0.
    ECF().PafMF_RelIdentificacaoPafECF(&id, Paf().gIndiceIdentifica >= 1 ? Paf().gIndiceIdentifica : 0);
    // The date and time come from the printer's clock, not the computer's, and are set before
    // GravaDadosDocECF is called.
    DataDocumentoECF = rtl::DateOf(ECF().DataHora());
    const rtl::TDateTime relogio = ECF().DataHora();
    // Takes the milliseconds off: 14:07:09.350 becomes 14:07:09.000.
    HoraDocumentoECF = rtl::IncMilliSecond(rtl::TimeOf(relogio), -rtl::MilliSecondOf(relogio));
    Paf().GravaDadosDocECF("RG", 1);
}

void TFrmMenuFiscal::BtnParamentrosClick() {
    if (!EstadoPermite(false)) return;
    DmQuendor->Imprime_ParametrosPAFECF();
}

void TFrmMenuFiscal::BtnEncerrantesClick() {
    if (!EstadoPermite(false)) return;
    if (!ChData->isChecked()) {
        Aviso("Apenas por intervado de data!");
        return;
    }
    DmQuendor->EmiteControleEncerranteReducaoZ();
}

void TFrmMenuFiscal::BtnAbastecPendClick() {
    if (!EstadoPermite(false)) return;
    // A false result is reported here; an exception is reported by the wrapper in the constructor.
    if (!DmQuendor->AbastecimentosPendentes()) Erro("Erro ao emitir relatorio de abastecimentos pendentes!!!");
}

void TFrmMenuFiscal::BtnVendasClick() {
    if (!ChData->isChecked()) {
        Aviso("Apenas por intervado de data!");
        return;
    }
    std::string tipo;
    // Leaving the question without confirming ends the command with no message.
    if (!ui::InputQuery("Selecione o Tipo de Relatorio", "S - Sintegra / E - SPED EFD", tipo)) return;
    // " e " becomes "E", so blanks and lower case are accepted.
    tipo = rtl::UpperCase(rtl::Trim(tipo));
    if (tipo != "S" && tipo != "E") {
        Aviso("O tipo de relatório selecionado é inválido!");
        return;
    }
    try {
        VendasPeriodo(tipo, DeQDate(Datai->date()), DeQDate(Dataf->date()));
    } catch (const EGeracaoCancelada&) {
        // Kept apart from the general catch so that a cancel reads as a notice and not as an
        // error.
        Aviso("Geração do arquivo cancelada. Nenhum arquivo foi gravado.");
    } catch (const std::exception& e) {
        Erro(e.what());
    }
}

// Generates the Sintegra or the EFD file for the period and signs it. Exceptions are left to
// BtnVendasClick, and since the signature comes after the generation, a failed or cancelled run is
// not signed.
void TFrmMenuFiscal::VendasPeriodo(const std::string& Tipo, rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    DmQuendor->Dados_Empresa(IdEmpresa);
    // The company must be loaded first, because its row gives the accountant's number.
    DmQuendor->Dados_Contador(DmQuendor->CdsEmpresa.FieldByName("IDCONTADOR").AsInteger());
    DmQuendor->Dados_DadosTecnicos();
    const std::string arquivo = NomeArquivoPeriodo(
        DmQuendor->CdsDadosTecnicos.FieldByName("NR_LAUDO_TECNICO").AsString(), pDatai, rtl::Now());
    NomeArquivo = Paf().gPathArqMenu + arquivo;
    if (Tipo == "S") {
        // This branch does not call Gerando, so it shows neither progress nor a cancel button.
        GeraArquivoSintegra(*DmQuendor, *paf::DmBrio->BrioSintegra1, NomeArquivo, pDatai, pDataf);
        paf::DmBrio->BrioEAD1->AssinarArquivoComEAD(NomeArquivo, false);
        Informa("Arquios gerados em: " + NomeArquivo);
        return;
    }
    TParametrosEFD p;
    p.Datai = pDatai;
    p.Dataf = pDataf;
    p.CodEmp = std::to_string(IdEmpresa);
    // These settings are the ones LeIni read when the window was shown.
    p.COD_VER = DmSPED->sCOD_VER;
    p.PERFIL = DmSPED->sPERFIL;
    p.INDICADOR = DmSPED->sINDICADOR;
    p.COD_FIN = DmSPED->sCOD_FIN;
    p.CodRec = DmSPED->sCodRec;
    // Path and Arquivo must together give NomeArquivo, as that is the file signed below.
    p.Path = Paf().gPathArqMenu;
    p.Arquivo = arquivo;
    Gerando(true);
    try {
        GeraArquivoEFD(*DmSPED->oSpedEFD, *paf::DmBrio->BrioSPEDFiscal1, CdsInventario, CdsUFST,
                       DmQuendor->CdsEmpresa, DmQuendor->CdsContador, p);
    } catch (...) {
        // The buttons and the range are given back before the exception leaves; otherwise the menu
        // would stay held after a cancel or an error.
        Gerando(false);
        throw;
    }
    Gerando(false);
    paf::DmBrio->BrioEAD1->AssinarArquivoComEAD(NomeArquivo, false);
    Informa("Arquios gerados em: " + NomeArquivo);
}

// Tipo 0 comes from the Z reduction button and 1 from the stock button. A count of 0 shows no
// message.
void TFrmMenuFiscal::ArquivosXML(int Tipo) {
    try {
        const int n = Paf().RetornaQuantArqXML(Tipo);
        if (n > 0) Informa("Arquivo pendentes de envio: " + std::to_string(n));
    } catch (const std::exception& e) {
        ui::ShowMessage(e.what());
    }
}


void TFrmMenuFiscal::BtnFiscoRedZClick() { ArquivosXML(0); }
void TFrmMenuFiscal::BtnFiscoEstClick() { ArquivosXML(1); }

void TFrmMenuFiscal::BtnTabIndTecClick() {
    const std::string caminho = Paf().gPathArqMenu + "TAB.IND.TEC.PRODUCAO.TXT";
    if (rtl::FileExists(caminho)) rtl::DeleteFile(caminho);
    // False ends the command before signing, so no success message appears for a file that was not
    // generated.
    if (!DmQuendor->GeraRelatorioEstoqueComposto(caminho)) return;
    paf::DmBrio->BrioEAD1->AssinarArquivoComEAD(caminho, false);
    Aviso("Arquivo \"" + caminho + "\",\r\ngerado com sucesso!!!");
}

void TFrmMenuFiscal::BtnMovimentoClick() {
    if (!ChData->isChecked()) {
        Aviso("Apenas por intervado de data!");
        return;
    }
    // The partial stock is the list of products the operator picks; the total stock an empty list.
    if (DmAuxiliar) {
        // Emptied at each run; otherwise the products picked for a partial stock would still limit
        // a later total one.
        DmAuxiliar->CdsListaEstoque.EmptyDataSet();
        if (RdEstoqueParcial->isChecked()) {
            TFrmSelListaEstoque lista;
            lista.ShowModal();
        }
    }
    std::string serie = ECF().NumSerie();
    // The last 14 characters are kept: a serial number of 20 loses its first six.
    if (serie.size() > 14) serie = serie.substr(serie.size() - 14);
    // Only the first day of the period enters the name, so two periods that begin on the same day
    // share one file and the later run replaces the earlier.
    const std::string caminho = Paf().gPathArqMenu + ZerosEsquerda(rtl::Trim(Paf().gCodNacional), 6) + serie +
                                rtl::FormatDateTime("ddmmyyyy", DeQDate(Datai->date())) + ".TXT";
    try {
        bool gerado = false;
        {
            // The inner block destroys the waiting notice before the signing and the messages that
            // follow.
            TAguarde aguarde("Aguarde... Criando arquivo de registros do PAF-ECF!");
            if (rtl::FileExists(caminho)) rtl::DeleteFile(caminho);
            gerado = DmQuendor->RegistrosECF(caminho, DeQDate(Datai->date()), DeQDate(Dataf->date()), false);
        }
        // False returns without signing and without the success message.
        if (!gerado) return;
        paf::DmBrio->BrioEAD1->AssinarArquivoComEAD(caminho, false);
    } catch (const std::exception& e) {
        Erro(e.what());
        return;
    }
    Informa("Arquivo gerado em: " + caminho);
}

void TFrmMenuFiscal::BtnVendasIdentClick() {
    const std::string caminho = Paf().gPathArqMenu + "Vendas_Identifidacadas.txt";
    if (rtl::FileExists(caminho)) rtl::DeleteFile(caminho);
    // The list index starts at 0, so March, item 2, is passed as month 3.
    const int mes = CbxMes->currentIndex() + 1;
    const int ano = rtl::StrToIntDef(CbxAno->currentText().toStdString(), 0);
    try {
        // The CPF or CNPJ goes as typed. A false result ends the command with nothing signed.
        if (!DmQuendor->VendasIdentificadas(caminho, EdtCNPJCPF->text().toStdString(), mes, ano)) return;
        paf::DmBrio->BrioEAD1->AssinarArquivoComEAD(caminho, false);
    } catch (const std::exception& e) {
        Erro(e.what());
        return;
    }
    Informa("Arquivo gerado em: " + caminho);
}

// Esc also comes here, even while the button is disabled, so during a generation the close query
// answers with a cancel.
void TFrmMenuFiscal::BtnEncerrarClick() { Close(); }
