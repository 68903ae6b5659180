/*
 * Shows a grid of fuel dispensings, reads new ones from the pump controller on a timer, and lets
 * the operator pick one for a receipt, send one to calibration or enter one by hand. FormShow
 * loads the list and the settings, then AtivaConexaoConcentrador starts the timer; a tick opens
 * the link while sConectado is false and reads dispensings once it is true. CONCENTRADOR other
 * than 0 selects the ControlTech library, otherwise TIPO_CBC 1 selects Companytec. Data sits in
 * the shared DmPosto, so the settings must be loaded before anything that asks ConfigInt. The
 * picked dispensing is left in AbastecimentoAtual when the window closes.
 */
#include "fuel/uFrmCupomAbastecimento.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "fuel/uFrmProdPosto.h"
#include "fuel/uFuncoesPosto.h"
#include "fuel/uFuncoesVarnelis.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"

// Static, so one hook serves all instances of the window. It starts empty, and
// ActMenuFiscalExecute skips the call until something is assigned.
std::function<void()> TFrmCupomAbastecimento::MostraMenuFiscal;

namespace {

// Button and shortcut run the same f. A tecla of 0 makes a button that answers only to clicks;
// otherwise a form-level action is added, so the key also works while the grid has the focus.
QPushButton* Botao(QWidget* form, const char* texto, int tecla, const std::function<void()>& f) {
    auto* b = new QPushButton(QString::fromUtf8(texto), form);
    if (tecla) {
        auto* a = new QAction(b->text(), form);
        a->setShortcut(QKeySequence(tecla));
        a->setShortcutContext(Qt::WindowShortcut);
        form->addAction(a);
        QObject::connect(a, &QAction::triggered, form, f);
    }
    QObject::connect(b, &QPushButton::clicked, form, f);
    return b;
}

void Aviso(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtWarning, ui::mbOK); }

// Null when there is no DmQuendor or it holds no PAFECF; callers test the pointer and leave out
// the fiscal part.
paf::TFuncoesPAF* PAF() { return DmQuendor ? DmQuendor->PAFECF.get() : nullptr; }

db::TClientDataSet& Config() { return DmPosto->CdsConfigPosto; }
// A closed or empty configuration reads as 0, the same as a stored 0. A timer tick without
// settings therefore passes the CONCENTRADOR test, finds TIPO_CBC different from 1 and returns
// without touching a controller.
int ConfigInt(const char* campo) {
    return Config().Active() && !Config().IsEmpty() ? Config().FieldByName(campo).AsInteger() : 0;
}
std::string ConfigTxt(const char* campo) {
    return Config().Active() && !Config().IsEmpty() ? rtl::Trim(Config().FieldByName(campo).AsString()) : "";
}

// The grid's columns: field and caption, in the order shown.
const std::pair<const char*, const char*> kColunas[] = {
    {"DATA", "Data"},   {"HORA", "Hora"},         {"NUM_BICO", "BICO"},        {"DESCRICAO", "Descrição"},
    {"LITROS", "Litros"}, {"PRECO_UNIT", "Valor unit."}, {"VALOR_TOTAL", "Valor Total"}, {"NOTAFISCAL_NUM", "NF"}};


}  // namespace

TFrmCupomAbastecimento::TFrmCupomAbastecimento(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Emitir Cupom Fiscal de Abastecimentos");
    SetClientWidth(900);
    SetClientHeight(520);
    // Stays in this blank state unless ActEmitirCupomExecute fills it, so closing the window by
    // another route hands no dispensing to the caller.
    AbastecimentoAtual = TAbastecimento{};
    sConectado = false;

    auto* raiz = new QVBoxLayout(this);
    GridAbastecimentos = new QTableView(this);
    GridAbastecimentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAbastecimentos->setSelectionMode(QAbstractItemView::SingleSelection);
    GridAbastecimentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAbastecimentos->horizontalHeader()->setStretchLastSection(true);
    // The filter sees Enter and Esc before the table's own key handling does; see eventFilter.
    GridAbastecimentos->installEventFilter(this);
    raiz->addWidget(GridAbastecimentos, 1);
    PnInforma = new QLabel(QString::fromUtf8("Sem Conexão"), this);
    PnInforma->setAlignment(Qt::AlignCenter);
    PnInforma->setAutoFillBackground(true);
    PnInforma->setMinimumHeight(32);
    raiz->addWidget(PnInforma);

    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    BtnAfericao = Botao(this, "F2 - Enviar para aferição", Qt::Key_F2, [this] { ActAfericaoExecute(); });
    BtnEmitir = Botao(this, "F4 - Emitir Cupom", Qt::Key_F4, [this] { ActEmitirCupomExecute(); });
    BtnAtualizar = Botao(this, "F5 - Atualizar", Qt::Key_F5, [this] { ActAtualizarExecute(); });
    BtnEncerrar = Botao(this, "F10 - Encerrar", Qt::Key_F10, [this] { Close(); });
    BtnConexao = Botao(this, "Ativar Conexão", 0, [this] { AtivaConexaoConcentrador(); });
    BtnSemComunicacao = Botao(this, "Gerar abastecimento sem comunicação", 0, [this] { ActSemComunicacaoExecute(); });
    for (QPushButton* b : {BtnAfericao, BtnEmitir, BtnAtualizar, BtnEncerrar, BtnConexao, BtnSemComunicacao})
        botoes->addWidget(b);
    auto* menuFiscal = new QAction(this);
    menuFiscal->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    addAction(menuFiscal);
    QObject::connect(menuFiscal, &QAction::triggered, this, [this] { ActMenuFiscalExecute(); });

    // Created stopped. AtivaConexaoConcentrador starts it, and Timer1Timer stops it for the length
    // of a tick, so the 2000 ms count from the end of one pass to the start of the next.
    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    QObject::connect(GridAbastecimentos, &QTableView::doubleClicked, this, [this] { ActEmitirCupomExecute(); });
    // c is the logical section, which is the model column and not the place on screen. It keeps
    // matching the field index after ConfiguraGrade has moved the sections around.
    QObject::connect(GridAbastecimentos->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        OrdenaGridTitulo(DmPosto->CdsAbastecimentos1, GridAbastecimentos, c);
    });

    // The model is built on FFonte, so the source has to exist first. The grid receives the model
    // later, in ConfiguraGrade.
    FFonte = std::make_unique<db::TDataSource>(DmPosto->CdsAbastecimentos1);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    OnShow = [this](QObject*) { FormShow(); };
    OnClose = [this](QObject*) { FormClose(); };
}

TFrmCupomAbastecimento::~TFrmCupomAbastecimento() {
    Timer1->stop();
    // The class members are destroyed before the QWidget base deletes its child widgets, so the
    // grid has to let go of the model while the model still exists.
    GridAbastecimentos->setModel(nullptr);
}

bool TFrmCupomAbastecimento::TimerAtivo() const { return Timer1->isActive(); }

// The background colour shows only because the constructor turned on autoFillBackground for the
// label. Callers pass grey (128,128,128) while switching, green (0,128,0) when connected and dark
// red (128,0,0) when disconnected or out of contact.
void TFrmCupomAbastecimento::Painel(int r, int g, int b) {
    QPalette p = PnInforma->palette();
    p.setColor(QPalette::Window, QColor(r, g, b));
    p.setColor(QPalette::WindowText, Qt::white);
    PnInforma->setPalette(p);
}

void TFrmCupomAbastecimento::Legenda(const std::string& texto) { PnInforma->setText(QString::fromStdString(texto)); }

// Waits without freezing the window by handling messages until the time is up. Handlers set off by
// those messages run inside the wait, so a caller can't assume that the form's state is the same
// afterwards. Zero or a negative time returns at once.
void TFrmCupomAbastecimento::EsperaMs(int ms) {
    if (ms <= 0) return;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) ui::ProcessMessages();
}

// Hides the whole set of columns and then brings back those of kColunas in their order. It starts
// from scratch on each call, so it can run again after any reload.
void TFrmCupomAbastecimento::ConfiguraGrade() {
    db::TClientDataSet& ds = DmPosto->CdsAbastecimentos1;
    FModelo->Refresh();
    if (GridAbastecimentos->model() != FModelo.get()) GridAbastecimentos->setModel(FModelo.get());
    if (!ds.Active()) return;
    QHeaderView* h = GridAbastecimentos->horizontalHeader();
    for (int i = 0; i < ds.FieldCount(); ++i) GridAbastecimentos->setColumnHidden(i, true);
    int visual = 0;
    for (const auto& [campo, titulo] : kColunas) {
        db::TField* f = ds.FindField(campo);
        // A field absent from the dataset takes up no position: without HORA, DATA lands at 0 and
        // NUM_BICO at 1.
        if (!f) continue;
        f->DisplayLabel = titulo;
        const int i = f->Index();
        GridAbastecimentos->setColumnHidden(i, false);
        // moveSection works with screen positions while the hide and width calls use the logical
        // index, hence the conversion. It is looked up afresh for each column because earlier
        // moves have shifted the others.
        h->moveSection(h->visualIndex(i), visual++);
        GridAbastecimentos->setColumnWidth(i, std::string(campo) == "DESCRICAO" ? 240 : 90);
    }
    // Refreshed a second time because the captions were set after the first refresh.
    FModelo->Refresh();
    // A negative record number falls back to the first row, so a filled list always has a row
    // selected.
    if (!ds.IsEmpty()) GridAbastecimentos->selectRow(std::max(0, FFonte->CurrentRecord()));
}

void TFrmCupomAbastecimento::ActAtualizarExecute() {
    DmPosto->Dados_Abastecimentos1(0, 0);
    ConfiguraGrade();
}

// The order matters: the settings are loaded before the reports and the connection, which read
// them. A missing station configuration or company record ends the method before the timer is
// started, so no controller is contacted. Without an Application object the window just closes.
void TFrmCupomAbastecimento::FormShow() {
    ActAtualizarExecute();
    BtnSemComunicacao->setVisible(DmPosto->VerificaPerdaComunicacaoGeral());
    if (DmPosto->Dados_ConfigPosto()) {
        // Decides how LeAbastecimentosCompanytec reads: "N" takes the plain record, any other
        // value, blank included, the one from LeAbastecimentoFid2.
        sIdentificacao = ConfigTxt("CBC_IDENTIFICADOR");
        CarregaListaBicos();
    } else {
        Aviso("É necessário inserir as configurações de posto!!!");
        if (ui::Application()) ui::Application()->Terminate();
        Close();
        return;
    }
    if (DmQuendor) {
        if (DmQuendor->Dados_Empresa()) {
            IdEmpresa = DmQuendor->CdsEmpresa.FieldByName("ID").AsInteger();
            DmQuendor->Dados_Config(IdEmpresa);
            DmQuendor->CarregaDadosEmpresa();
        } else {
            ui::MessageDlg("É necessário configurar os dados da empresa!!", ui::TMsgDlgType::mtError, ui::mbOK);
            if (ui::Application()) ui::Application()->Terminate();
            Close();
            return;
        }
    }
    ImprimeRelatoriosPendentes();
    AtivaConexaoConcentrador();
    GridAbastecimentos->setFocus();
}

void TFrmCupomAbastecimento::FormClose() {
    Timer1->stop();
    // Loaded again because the ConfigInt calls below need an open configuration dataset to choose
    // which link to close.
    if (!DmPosto->Dados_ConfigPosto()) {
        Aviso("É necessário inserir as configurações de posto!!!");
        return;
    }
    if (ConfigInt("TIPO_CBC") != 1) return;
    // An exception from the controller library is dropped here so that it can't keep the window
    // from closing.
    try {
        if (!DmPosto->Concentrador.Carregada()) DmPosto->Concentrador.Carregar();
        if (ConfigInt("PORTA_CBC") < 1) DmPosto->Concentrador.FechaSocket();
        else DmPosto->Concentrador.FechaSerial();
    } catch (const std::exception&) {
    }
}

// Runs when the window opens and again at the start of each tick. The first two reports both print
// from CdsBicoComunica, so each must directly follow its own check. Without the fiscal module the
// checks aren't made at all.
void TFrmCupomAbastecimento::ImprimeRelatoriosPendentes() {
    paf::TFuncoesPAF* paf = PAF();
    if (!paf) return;
    if (DmPosto->VerificaComunicacaoBicos(false, false, 0)) paf->RelatorioPerdaComunicacao(DmPosto->CdsBicoComunica);
    if (DmPosto->VerificaRetornoComunicacaoBico(false)) paf->RelatorioRetornoComunicacao(DmPosto->CdsBicoComunica);
    if (DmPosto->Dados_TanquePerda()) paf->RelatorioPerdaCombustive(DmPosto->CdsTanquePerda);
}

// Acts as a switch on the timer's state: a running timer is stopped, a stopped one is started
// after closing any earlier link. No link is opened here; that is left to the first tick, 2
// seconds later. An error while closing the old link is shown, but the timer still starts.
void TFrmCupomAbastecimento::AtivaConexaoConcentrador() {
    Painel(128, 128, 128);
    if (Timer1->isActive()) {
        Painel(128, 0, 0);
        Timer1->stop();
        Legenda("Desconectado...");
    } else {
        try {
            if (ConfigInt("CONCENTRADOR") != 0) {
                if (DmPosto->ConcentradorCT.Carregada()) DmPosto->ConcentradorCT.FinalizaCom();
            } else if (ConfigInt("TIPO_CBC") == 1) {
                if (!DmPosto->Concentrador.Carregada()) DmPosto->Concentrador.Carregar();
                if (ConfigInt("PORTA_CBC") < 1) DmPosto->Concentrador.FechaSocket();
                else DmPosto->Concentrador.FechaSerial();
            }
        } catch (const std::exception& e) {
            MensagemAlerta(std::string("Erro ao acessar a biblioteca do concentrador: ") + e.what(), "ERRO");
        }
        // The operator's restart opens the link again at the next tick.
        sConectado = false;
        Timer1->start();
        Legenda("Sem Conexão...");
    }
    ui::ProcessMessages();
}

void TFrmCupomAbastecimento::EnviaPrecos() {
    struct Preco {
        std::string bico;
        double valor;
    };
    // The prices are copied out and the inner block ends the query before the first controller
    // call, so no query stays open while talking to the pumps.
    std::vector<Preco> precos;
    {
        TConsulta c({"select b.bico_concentrador, p.preco_venda from bicos_abastec b",
                     "inner join tanques_abastec t on t.id = b.id_tanque", "inner join produtos p on p.id = t.id_produto",
                     "where p.combustivel = 'S' order by b.bico_concentrador"});
        for (c.q.Open(); !c.q.Eof(); c.q.Next())
            precos.push_back({rtl::Trim(c.F("BICO_CONCENTRADOR").AsString()), c.F("PRECO_VENDA").AsFloat()});
    }
    for (const Preco& p : precos) {
        if (ConfigInt("CONCENTRADOR") != 0) {
            // ControlTech wants the nozzle as a number and the price as text with three decimals.
            // A nozzle code that isn't a number becomes 0. A refusal only changes the caption, and
            // the loop goes on with the next nozzle.
            const int bico = rtl::StrToIntDef(p.bico, 0);
            if (DmPosto->ConcentradorCT.AlteraPreco(bico, rtl::FormatFloat("0.000", p.valor)) != 0)
                Legenda("Preço do bico " + p.bico + " recusado pelo concentrador.");
        } else {
            DmPosto->Concentrador.AlteraPreco(p.bico, p.valor, 3);
        }
    }
}

// One tick: it either tries to connect or does one reading pass, never both. The timer is stopped
// first so that the messages handled along the way can't start a second tick inside this one.
void TFrmCupomAbastecimento::Timer1Timer() {
    Timer1->stop();
    // Its destructor runs on each way out, the early returns included, and restarts the timer only
    // when connected. After a failed attempt the timer stays stopped, and the connection button,
    // finding it stopped, begins a new attempt. As it is declared outside the try, an alert from
    // the catch comes before the restart.
    struct Religa {
        TFrmCupomAbastecimento* f;
        ~Religa() {
            if (f->sConectado) f->Timer1->start();
        }
    } religa{this};
    try {
        ImprimeRelatoriosPendentes();
        if (ConfigInt("CONCENTRADOR") != 0) {
            if (sConectado) {
                repaint();
                LeAbastecimentosControlTech();
                return;
            }
            Legenda("Conectando...");
            ui::ProcessMessages();
            repaint();
            try {
                TControlTech32& ct = DmPosto->ConcentradorCT;
                if (!ct.Carregada()) ct.Carregar();
                std::string tensoes;
                // The tests run left to right and stop at the first nonzero result. GetTensoes
                // serves only as a last proof that the controller answers; the text it returns
                // isn't used.
                if (ct.InicializaCom(ConfigInt("SPI_SERIAL"), ConfigTxt("SPI_HOST"), ConfigInt("SPI_IP")) == 0 &&
                    ct.StatusCom() == 0 && ct.GetTensoes(tensoes) == 0) {
                    sConectado = sComunica = true;
                    ct.SetLog(0);
                    Painel(0, 128, 0);
                    Legenda("Conectado");
                    // Repeated here because the library is certain to be loaded now. The call in
                    // FormShow leaves the list empty if it wasn't, and the reading loop visits
                    // only the nozzles in that list.
                    CarregaListaBicos();
                } else {
                    Legenda("Erro ao iniciar comunicação.");
                }
            } catch (const std::exception&) {
                Legenda("Erro ao iniciar comunicação.");
            }
            return;
        }
        if (ConfigInt("TIPO_CBC") != 1) return;
        if (sConectado) {
            repaint();
            LeAbastecimentosCompanytec();
            return;
        }
        Legenda("Conectando...");
        ui::ProcessMessages();
        repaint();
        TCompanytec& cbc = DmPosto->Concentrador;
        if (!cbc.Carregada()) cbc.Carregar();
        const int porta = ConfigInt("PORTA_CBC");
        // PORTA_CBC also selects the kind of link: 0 opens a socket to IP_CBC, while 3 opens
        // serial port 3 and shows "PORTA:3". FormClose and AtivaConexaoConcentrador close by the
        // same rule, so the three must change together.
        if (porta < 1) {
            if (cbc.InicializaSocket(ConfigTxt("IP_CBC"))) {
                sConectado = sComunica = true;
                Legenda("IP:" + ConfigTxt("IP_CBC"));
            }
        } else if (cbc.InicializaSerial(porta)) {
            sConectado = sComunica = true;
            Legenda("PORTA:" + std::to_string(porta));
        }
        if (sConectado) {
            Painel(0, 128, 0);
            // The codes are copied first so that the next loop doesn't depend on CdsBicos keeping
            // its contents and position while other DmPosto methods run.
            std::vector<std::string> bicos;
            for (DmPosto->Dados_Bicos(); !DmPosto->CdsBicos.Eof(); DmPosto->CdsBicos.Next())
                bicos.push_back(rtl::Trim(DmPosto->CdsBicos.FieldByName("BICO_CONCENTRADOR").AsString()));
            // A first argument of 0 records a nozzle as in contact, here with the totalizer read
            // from the controller. The calls with 1 record a loss, and an empty nozzle code then
            // stands for the general one.
            for (const std::string& b : bicos)
                DmPosto->GravaPerdaComunicacaoBico(0, b, DmPosto->RetornaEncBicoConcentrador(b));
            EsperaMs(sEspera);
            EnviaPrecos();
        } else {
            Legenda("Perda de comunicação geral...");
            ui::ProcessMessages();
            if (!DmPosto->VerificaComunicacaoBicos(true, false, 0)) DmPosto->GravaPerdaComunicacaoBico(1, "", 0);
            Painel(128, 0, 0);
        }
    } catch (const std::exception& e) {
        MensagemAlerta(e.what(), "ERRO");
    }
}

// One reading pass: test the link, read at most one dispensing, bring the communication records up
// to date, and only then hand the dispensing to AceitaAbastecimento. The refresh at the end makes
// it appear in the grid.
void TFrmCupomAbastecimento::LeAbastecimentosCompanytec() {
    DmPosto->Dados_Abastecimentos(0, 0);
    DmPosto->Dados_AbastTemp();
    if (!sConectado) return;
    TCompanytec& cbc = DmPosto->Concentrador;
    // A serial link is tested with Comunica, a socket with SocketOpen. An exception counts as no
    // answer, so it leads to the loss handling instead of ending the pass.
    auto responde = [&] {
        try {
            return ConfigInt("PORTA_CBC") > 0 ? cbc.Comunica() : cbc.SocketOpen();
        } catch (const std::exception&) {
            return false;
        }
    };
    TDadosAbastecimentoCBC registro;
    const bool resposta = responde();
    if (sIdentificacao == "N") {
        if (resposta) {
            sComunica = true;
            Painel(0, 128, 0);
            registro = cbc.LeAbastecimento();
            if (DmPosto->VerificaPerdaComunicacaoBicos()) {
                std::vector<std::string> bicos;
                for (DmPosto->Dados_Bicos(); !DmPosto->CdsBicos.Eof(); DmPosto->CdsBicos.Next())
                    bicos.push_back(rtl::Trim(DmPosto->CdsBicos.FieldByName("BICO_CONCENTRADOR").AsString()));
                for (const std::string& b : bicos)
                    DmPosto->GravaPerdaComunicacaoBico(0, b, DmPosto->RetornaEncBicoConcentrador(b));
            }
        } else if (sComunica) {
            // Reached only on the change from answering to silent, since sComunica is cleared
            // below. For the answers yes, no, no, yes, the loss is recorded once, on the second
            // pass; the third skips this block and the fourth sets sComunica again.
            Painel(128, 0, 0);
            DmPosto->GravaPerdaComunicacaoBico(1, "", 0);
            Legenda("Perda de comunicação geral...");
            ui::ProcessMessages();
            sComunica = false;
        }
        if (sComunica) DmPosto->VerificaComunicacaoBicosAtivos();
        if (registro.Valido) DmPosto->AceitaAbastecimento(registro, false);
    } else {
        if (resposta) {
            sComunica = true;
            registro = cbc.LeAbastecimentoFid2();
            // A dispensing proves that its nozzle is talking, so contact is recorded with the
            // totalizer it carries. A blank nozzle means that nothing was read.
            if (!rtl::Trim(registro.Bico).empty())
                DmPosto->GravaPerdaComunicacaoBico(0, rtl::Trim(registro.Bico), registro.Encerrante);
        } else if (sComunica) {
            DmPosto->GravaPerdaComunicacaoBico(1, "", 0);
            MensagemAlerta("Foi identificado perda de comunicação geral. Verifique!", "ATENCAO");
            sComunica = false;
        }
        struct B {
            std::string bico, ativo;
        };
        std::vector<B> bicos;
        for (DmPosto->Dados_Bicos(); !DmPosto->CdsBicos.Eof(); DmPosto->CdsBicos.Next())
            bicos.push_back({rtl::Trim(DmPosto->CdsBicos.FieldByName("BICO_CONCENTRADOR").AsString()),
                             rtl::Trim(DmPosto->CdsBicos.FieldByName("ATIVO").AsString())});
        // A nozzle counts as active unless ATIVO is exactly "N", so a blank does too. Active ones
        // are recorded in contact with their last stored totalizer, not one asked from the
        // controller. For inactive ones the loss and its alert depend on
        // VerificaRegistroSemComunicacao finding no record yet.
        for (const B& b : bicos) {
            if (b.ativo != "N") {
                DmPosto->GravaPerdaComunicacaoBico(0, b.bico, paf::UltimoEncerranteBico(b.bico));
            } else if (!DmPosto->VerificaRegistroSemComunicacao(b.bico)) {
                DmPosto->GravaPerdaComunicacaoBico(1, b.bico, 0);
                MensagemAlerta("Foi identificado perda de comunicação do bico " + b.bico + ". Verifique!", "ATENCAO");
            }
        }
        if (registro.Valido) DmPosto->AceitaAbastecimento(registro, true);
    }
    ActAtualizarExecute();
    repaint();
}

// Builds the list that LeAbastecimentosControlTech walks. That loop takes the nozzle from the
// first two characters of an entry, so FormataBico has to yield two digits. If the library isn't
// loaded the list ends up empty, and exceptions are caught so that the wait message is closed.
void TFrmCupomAbastecimento::CarregaListaBicos() {
    if (ConfigInt("CONCENTRADOR") == 0) return;
    MostraAguarde("Aguarde lendo bicos...");
    try {
        ListaAbastecimentos.clear();
        if (DmPosto->ConcentradorCT.Carregada())
            for (int n : RetornaBicosConcentrador(DmPosto->ConcentradorCT))
                ListaAbastecimentos.push_back(FormataBico(n) + "\r0,000");
    } catch (const std::exception&) {
    }
    FechaAguarde();
}

// Carries out a command left in a file next to the program: a letter, two digits of nozzle and,
// for P, four characters of price. "L05" authorises nozzle 5, and "P055899" sends it the price
// text "5899". The reply holds the letter in lower case, the nozzle, 'o' or 'e', and a zero byte.
void TFrmCupomAbastecimento::ProcessaArquivoComando() {
    const std::string arquivo = rtl::ApplicationPath() + "comando.vwc";
    if (!rtl::FileExists(arquivo)) return;
    const std::string texto = rtl::ReadFileBytes(arquivo);
    // Deleted before it is parsed, so a malformed command costs one pass and isn't met again on
    // the next.
    rtl::DeleteFile(arquivo);
    // Stays 'e' for an unknown letter, a nozzle of 0 or a nonzero result from the controller.
    char resposta = 'e';
    // Not a number: the pass ends here and no reply is written.
    const int bico = rtl::StrToInt(rtl::Copy(texto, 2, 2));
    const char comando = texto.empty() ? ' ' : texto[0];
    if (bico > 0) {
        if (comando == 'L' && DmPosto->ConcentradorCT.AutorizaAbastecimento(bico) == 0) resposta = 'o';
        if (comando == 'P' && DmPosto->ConcentradorCT.AlteraPreco(bico, rtl::Copy(texto, 4, 4)) == 0) resposta = 'o';
    }
    std::string retorno;
    retorno += static_cast<char>(std::tolower(static_cast<unsigned char>(comando)));
    retorno += FormataNumero(2, 0, bico);
    retorno += resposta;
    // The zero byte is part of the string's size, so the write below, which goes by size(),
    // includes it.
    retorno += '\0';
    std::ofstream f(rtl::ApplicationPath() + "retorno.vwc", std::ios::binary | std::ios::trunc);
    if (f) f.write(retorno.data(), static_cast<std::streamsize>(retorno.size()));
}

// Asks each listed nozzle whether dispensings are waiting, stores the one read and erases it from
// the controller. If the controller is busy the nozzles are skipped, but prices are still sent and
// the grid refreshed.
void TFrmCupomAbastecimento::LeAbastecimentosControlTech() {
    DmPosto->Dados_Abastecimentos(0, 0);
    TControlTech32& ct = DmPosto->ConcentradorCT;
    if (!sConectado || !ct.Carregada()) return;
    if (ct.StatusCom() == 0 && ct.CommBusy() == 0) {
        ProcessaArquivoComando();
        Timer1->stop();
        for (const std::string& entrada : ListaAbastecimentos) {
            try {
                const int bico = rtl::StrToInt(entrada.substr(0, 2));
                std::string status;
                if (ct.GetStatusBico(bico, status) != 0) continue;
                const TStatusBicoCT st = DecodificaStatusBico(status);
                if (st.Estado == 'A') {
                    std::string display;
                    ct.GetDisplay(bico, display);
                }
                if (st.Abastecimentos <= 0) continue;
                std::string texto;
                if (ct.GetAbastecimento(texto) != 0) {
                    // Characters 7 to 10 hold the record number: a text ending in "0042" at that
                    // place erases record 42. The size test keeps substr within the text.
                    if (texto.size() >= 10) ct.ApagaAbastecimento(rtl::StrToIntDef(texto.substr(6, 4), 0));
                    continue;
                }
                const TDadosAbastecimentoCT a = DecodificaAbastecimentoCT(texto);
                // Nothing is erased here, so a pending dispensing stays in the controller for a
                // later pass.
                if (!a.Abastecimento || a.Pendente) continue;
                const std::string num = std::to_string(bico);
                // With 30 litres in stock, 30 pass and 40 are stopped. The return leaves the whole
                // pass, not just this nozzle: the record isn't erased, so the next tick can meet
                // it again, and the prices and the refresh are skipped this time.
                if (EstoqueNegativo == "N" && a.Litros > RetornaEstoqueBico(FormataBico(bico))) {
                    AtivaJanelaAplicacao("Abastec");
                    MensagemAlerta("Saldo insuficiente para atender a venda.", "ATENCAO");
                    return;
                }
                const std::string nb = FormataBico(bico);
                // A nozzle may be registered as the plain number or in FormataBico's form; the
                // plain one is used if it exists. The totalizer is saved under the same code, and
                // only when the dispensing was registered.
                if (DmPosto->RegistraAbastecimentos(VerificaBicoCadastrado(num) ? num : nb, "", "", a.Encerrante,
                                                    a.Litros, a.PrecoUnit, a.ValorTotal, false, false, ""))
                    DmPosto->GravaEncerranteBico(VerificaBicoCadastrado(num) ? num : nb, a.Encerrante);
                // Comes after the registration, so an exception above leaves the record in the
                // controller.
                ct.ApagaAbastecimento(a.Registro);
            } catch (const std::exception&) {
                // A failure at one nozzle doesn't keep the others from being read.
                continue;
            }
        }
    }
    EsperaMs(sEspera);
    // Sent on each completed pass, so a price changed in the database reaches the pumps without
    // reconnecting. The Companytec branch sends prices only on connecting.
    EnviaPrecos();
    ActAtualizarExecute();
    repaint();
}

// The checks run in order, and the first that fails warns the operator and refuses. An inactive
// nozzle is refused only while there is no general loss of communication. Calibrations are counted
// only during such a loss: with 2 done a third is allowed, with 3 it is refused.
bool TFrmCupomAbastecimento::VerificaBicoLiberado(const std::string& bico, bool afericao) {
    if (DmPosto->Dados_Bicos(bico) && rtl::Trim(DmPosto->CdsBicos.FieldByName("ATIVO").AsString()) == "N" &&
        !DmPosto->VerificaPerdaComunicacaoGeral()) {
        Aviso("O Bico não esta ativo. Verifique!");
        return false;
    }
    if (afericao && DmPosto->VerificaPerdaComunicacaoGeral() && DmPosto->RetornaTotalAfericoesBico(bico) >= 3) {
        Aviso("Já foram realizadas 3 aferições para esse bico. Verifique!");
        return false;
    }
    if (DmPosto->Dados_Bicos_Perda(bico, "S", 2)) {
        Aviso("Existe descontinuidade registrada pra este bico. Verifique!");
        return false;
    }
    // Mind the sense of the result: here true means that a stock loss blocks the nozzle.
    if (DmPosto->VerificaBicoLiberadoEstoque(bico)) {
        Aviso("Existe perda de estoque registrada pra este bico. Verifique!");
        return false;
    }
    return true;
}

// Issues no receipt itself; it copies the chosen row into AbastecimentoAtual and closes the
// window, leaving the rest to the caller.
void TFrmCupomAbastecimento::ActEmitirCupomExecute() {
    try {
        db::TClientDataSet& ds = DmPosto->CdsAbastecimentos1;
        if (!ds.Active() || ds.IsEmpty()) return;
        // Puts the dataset on the grid's current row, since the fields below are read from the
        // dataset's record and not from the grid.
        if (GridAbastecimentos->currentIndex().isValid()) FFonte->MoveTo(GridAbastecimentos->currentIndex().row());
        const std::string bico = rtl::Trim(ds.FieldByName("NUM_BICO").AsString());
        if (!VerificaBicoLiberado(bico, false)) return;
        if (!MensagemConfirmacao("Confirma a emissão do cupom deste abastecimento?")) return;
        // Filled as a local and assigned in one go at the end. If reading a field throws,
        // AbastecimentoAtual keeps its former value and the window stays open.
        TAbastecimento a;
        a.ID = ds.FieldByName("ID").AsInteger();
        a.Num_Bico = bico;
        a.Data = ds.FieldByName("DATA").AsDateTime();
        a.Hora = ds.FieldByName("HORA").AsDateTime();
        a.Encerrante = ds.FieldByName("ENCERRANTE").AsFloat();
        a.Litros = ds.FieldByName("LITROS").AsFloat();
        a.Preco_Unit = ds.FieldByName("PRECO_UNIT").AsFloat();
        a.Valor_Total = ds.FieldByName("VALOR_TOTAL").AsFloat();
        a.Automatico = ds.FieldByName("AUTOMATICO").AsString();
        a.NumeroDoc = rtl::Trim(ds.FieldByName("NOTAFISCAL_NUM").AsString());
        AbastecimentoAtual = a;
        Close();
    } catch (const std::exception&) {
    }
}

void TFrmCupomAbastecimento::ActAfericaoExecute() {
    db::TClientDataSet& ds = DmPosto->CdsAbastecimentos1;
    if (!ds.Active() || ds.IsEmpty()) return;
    if (GridAbastecimentos->currentIndex().isValid()) FFonte->MoveTo(GridAbastecimentos->currentIndex().row());
    const std::string bico = rtl::Trim(ds.FieldByName("NUM_BICO").AsString());
    if (!VerificaBicoLiberado(bico, true)) return;
    if (!MensagemConfirmacao("Confirma o envio do abastecimento para aferição?")) return;
    // The values are taken before the report and the status change, so the later steps don't
    // depend on the dataset still standing on this row.
    const int id = ds.FieldByName("ID").AsInteger();
    const int produto = ds.FieldByName("IDPRODUTO").AsInteger();
    const double litros = ds.FieldByName("LITROS").AsFloat();
    const double enc = ds.FieldByName("ENCERRANTE").AsFloat();
    const std::string descricao = ds.FieldByName("DESCRICAO").AsString();
    // The opening totalizer is derived from the closing one: 1500 after 20 litres gives 1480 as
    // the start.
    if (paf::TFuncoesPAF* paf = PAF()) paf->RelatorioAfericao(produto, bico, descricao, litros, enc - litros, enc);
    DmPosto->AlteraStatusAbastecimento(id, 2, 0, "", 0, 0);
    // The calibrated volume goes back into the tank.
    if (DmPosto->Dados_Bicos(bico) && DmPosto->Dados_Tanque(DmPosto->CdsBicos.FieldByName("ID_TANQUE").AsInteger())) {
        DmPosto->MovimentaEstoqueCombustivel(DmPosto->CdsTanques.FieldByName("ID_PRODUTO").AsInteger(), litros, 1);
    }
    ActAtualizarExecute();
}

// Registers a dispensing typed in by the operator. It needs DmPosto's permission, a product marked
// as fuel and a volume above zero; cancelling a dialog or choosing a product that isn't fuel ends
// it without a message.
void TFrmCupomAbastecimento::ActSemComunicacaoExecute() {
    std::string mensagem;
    if (!DmPosto->VerificaPermissaoImprimirCupomLivre(mensagem)) {
        Aviso(mensagem);
        return;
    }
    int produto = 0;
    {
        TFrmProdPosto lista(this);
        lista.ShowModal();
        produto = lista.sIDProduto;
    }
    if (produto <= 0) return;
    double preco = 0;
    {
        TConsulta c({"select combustivel, preco_venda from produtos where id = :pID"});
        c.P("pID").SetAsInteger(produto);
        c.q.Open();
        if (c.q.IsEmpty() || rtl::Trim(c.F("COMBUSTIVEL").AsString()) != "S") return;
        preco = c.F("PRECO_VENDA").AsFloat();
    }
    std::string texto = "0";
    if (!ui::InputQuery("Volume do abastecimento", "Volume do abastecimento", texto)) return;
    double volume = 0;
    try {
        volume = rtl::StrToFloat(texto);
    } catch (const std::exception& e) {
        // The conversion error is shown and the volume set to 0, so the warning below follows and
        // the method ends there.
        ui::ShowMessage(e.what());
        volume = 0;
    }
    // Written as a negation so that a value that isn't a number is refused as well.
    if (!(volume > 0)) {
        Aviso("O volume do abastecimento deve ser maior que zero. Verifique!");
        return;
    }
    DmPosto->Dados_Abastecimentos(0, 0);
    const std::string bico = BicoProduto(produto);
    // No pump reading is available, so the totalizer is worked out: a last value of 1000 and 25
    // litres give 1025. At a price of 5.00 the total stored is 125.00.
    const double enc = paf::UltimoEncerranteBico(bico) + volume;
    DmPosto->RegistraAbastecimentos(bico, rtl::FormatDateTime("dd/mm/yyyy", DataAtual()),
                                    rtl::FormatDateTime("hh:nn:ss", HoraAtual()), enc, volume, preco, preco * volume,
                                    false, false, "");
    ActAtualizarExecute();
}

// Reading is paused while the menu is open. A printer that is off sets sControleECFAtivo to 1 and
// failed checks set it to 2; when both tests pass it keeps its value. The menu opens in each of
// these cases.
void TFrmCupomAbastecimento::ActMenuFiscalExecute() {
    const bool ativo = Timer1->isActive();
    Timer1->stop();
    if (paf::TFuncoesPAF* paf = PAF()) {
        if (paf->VerificaImpressoraLigada()) {
            std::string msg;
            if (!paf->VerificacoesPAFECF(msg)) {
                Aviso(msg);
                paf->sControleECFAtivo = 2;
            }
        } else {
            paf->sControleECFAtivo = 1;
        }
    }
    if (MostraMenuFiscal) MostraMenuFiscal();
    if (ativo || sConectado) Timer1->start();
}

// Enter, on either part of the keyboard, acts like F4, and Esc closes the window. Returning true
// keeps the key from the table; other events go on to the base class.
bool TFrmCupomAbastecimento::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridAbastecimentos && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ActEmitirCupomExecute();
            return true;
        }
        if (k == Qt::Key_Escape) {
            Close();
            return true;
        }
    }
    return TFrmPadrao::eventFilter(watched, event);
}
