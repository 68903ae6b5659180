// The simulated forecourt behind the controller stand-ins, driven through the
// dispensing screen and the fuel data module over the seed station (two
// pumps, four nozzles, two tanks) and the non-fiscal stand-in printer on a
// pseudo-terminal: dispensings read, recorded and sold, totalizer gaps and
// their settling, communication losses, the day's close and the second
// controller's command file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <QPixmap>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ecf/BrioECF.h"
#include "fuel/uFrmCadPlacasAbastec.h"
#include "fuel/uFrmCupomAbastecimento.h"
#include "fuel/uFrmEstoqueFisico.h"
#include "fuel/uFuncoesVarnelis.h"
#include "platform/rtl/StrUtils.h"
#include "sim/PtyPeer.h"
#include "tests/fuel/TillPosto.h"
#include "tests/pos/JanelaModal.h"

namespace {

// Drives the two simulated controller libraries by calling their exported functions by name. The
// dispensing screen loads a library from the same folder, so what a test sets through this struct
// is what the next poll reads. The constructor gives each test a fresh forecourt and its
// destructor takes the folder back out of the search path.
struct Pista {
    Pista() {
        // The folder has to be registered before the libraries are loaded by bare file name. Both
        // simulators are then reset before the standard station is laid out, and the application's
        // own nozzle list is cleared last, so nothing carries over from an earlier test in the
        // same process.
        dll::AdicionaPasta(QUENDOR_SIM_BOMBAS_DIR);
        cbc.Carregar("COMPANYTEC.DLL");
        ct.Carregar("ControlTech32.dll");
        F<void (*)()>(cbc, "SimReinicia")();
        F<void (*)()>(cbc, "SimPistaPadrao")();
        F<void (*)()>(ct, "SimCTReinicia")();
        LimpaBicosConcentrador();
    }
    ~Pista() { dll::LimpaPastas(); }
    // T is the full function pointer type and the name is looked up at run time. The compiler
    // cannot compare the two, so a signature that differs from the exported one shows up as
    // garbage arguments, not as a build error.
    template <class T>
    static T F(dll::TBiblioteca& l, const char* nome) {
        return l.Funcao<T>(nome);
    }
    // Lets the simulated nozzle deliver fuel, moving its totalizer on by the volume. Nothing
    // reaches the database until the screen's timer method runs. A failed ASSERT here leaves only
    // this helper; the calling test goes on.
    void Abastece(const char* bico, double litros) {
        ASSERT_EQ(F<int32_t (*)(const char*, double)>(cbc, "SimAbastece")(bico, litros), 0);
    }
    // Moves the totalizer on without any dispensing to explain it, which is how the tests produce
    // a gap before the nozzle's next dispensing.
    void Salto(const char* bico, double litros) { F<void (*)(const char*, double)>(cbc, "SimSaltoEncerrante")(bico, litros); }
    void Falha(bool on) { F<void (*)(int32_t)>(cbc, "SimFalhaComunicacao")(on); }
    double Encerrante(const char* bico) { return F<double (*)(const char*)>(cbc, "SimEncerranteBico")(bico); }
    double Preco(const char* bico) { return F<double (*)(const char*)>(cbc, "SimPrecoBico")(bico); }
    // Queues a raw dispensing record with values of the test's choosing, so that volume, total and
    // totalizer may contradict each other or the nozzle's history. Date and time are fixed because
    // the tests that use it do not look at them.
    void Registro(const char* bico, double litros, double preco, double total, double enc) {
        F<void (*)(const char*, double, double, double, double, const char*, const char*)>(
            cbc, "SimAdicionaAbastecimento")(bico, litros, preco, total, enc, "17/12/2026", "10:00:00");
    }
    dll::TBiblioteca cbc, ct;
};

// Each test works in the same rhythm: act on the forecourt through pista, call the screen's timer
// method by hand, then check the database, the dialogs and the paper. Calling the tick directly
// keeps the tests independent of the event loop and of real time.
class PistaTest : public testing::Test {
protected:
    void SetUp() override {
        // The till has to be ready before the screen is built. Reading the printer once in between
        // drops whatever the preparation printed, so that a test's first reading starts at its own
        // output.
        testposto::PreparaTill(m, peer);
        Impresso();
        tela = std::make_unique<TFrmCupomAbastecimento>();
        tela->sEspera = 0;
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when there may be no screen yet. The
        // timer is stopped first so that no tick can start while the screen is being destroyed.
        if (tela) tela->Timer1->stop();
        tela.reset();
    }
    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    // Returns a query's value as text, with a comma as the decimal sign. That is why expected
    // numbers are written as strings such as "20,5", and why two amounts can be compared without
    // rounding.
    std::string V(const std::string& sql) { return m.Valor(sql); }
    // The position in vistos is passed by reference and kept between calls. Tests call this and
    // ignore the result when they want earlier output out of the way before a report they are
    // going to check.
    std::string Impresso() { return testposto::Impresso(peer, vistos); }
    // Finds the text anywhere in any dialog recorded so far. A message shown earlier in the same
    // test also counts, so a test that needs to tell them apart clears the dialogs first.
    bool Mostrou(const std::string& texto) {
        for (const auto& t : m.dialogs->Texts())
            if (t.find(texto) != std::string::npos) return true;
        return false;
    }
    // Shows the screen and runs the connecting tick.
    void Abre() {
        tela->FormShow();
        ASSERT_TRUE(tela->TimerAtivo());
        // The first tick only has to establish the connection; dispensings are read by the ticks
        // after it. Tests therefore call the timer method again after this helper before they
        // expect any record.
        tela->Timer1Timer();
        ASSERT_TRUE(tela->sConectado);
    }

    // Members are destroyed in reverse order: the screen first, then the simulators, then the
    // modules with the database, and the printer's peer last. Keep the screen below the things it
    // uses.
    sim::TPtyPeer peer;
    postest::Modulos m;
    Pista pista;
    std::unique_ptr<TFrmCupomAbastecimento> tela;
    size_t vistos = 0;
};

TEST_F(PistaTest, ADispensingAppearsAtTheNextPollIsRecordedAndSoldInACoupon) {
    Abre();
    // The connection sent the fuel prices: the pump now dispenses at 5.899.
    EXPECT_DOUBLE_EQ(pista.Preco("01"), 5.899);
    pista.Abastece("01", 20.5);
    // The dispensing exists in the controller but the screen's list is still empty, which shows
    // that the record comes from the poll and not from the connection.
    EXPECT_EQ(DmPosto->CdsAbastecimentos1.RecordCount(), 0);
    tela->Timer1Timer();
    ASSERT_EQ(DmPosto->CdsAbastecimentos1.RecordCount(), 1);
    // The nozzle starts at 123456,789, so 20,5 litres bring its totalizer to 123477,289. The same
    // number must reach both the dispensing and the nozzle's own row, since the next gap check
    // starts from it.
    EXPECT_EQ(V("select encerrante from abastecimentos"), "123477,289");
    EXPECT_EQ(V("select litros from abastecimentos"), "20,5");
    EXPECT_EQ(V("select preco_unit from abastecimentos"), "5,899");
    // Three flags joined in one string: status 1 for a dispensing still to be sold, then N for
    // remanecente and N for automatico, as this one was read from the pump and not generated to
    // fill a gap.
    EXPECT_EQ(V("select status_abastec || remanecente || automatico from abastecimentos"), "1NN");
    EXPECT_EQ(V("select encerrante from bicos_abastec where bico_concentrador = '01'"), "123477,289");
    // The stock falls when the dispensing is recorded, before any coupon exists: 15000 - 20,5 =
    // 14979,5.
    EXPECT_EQ(V("select quantidade from estoque where idproduto = 1"), "14979,5");
    const int id = std::stoi(V("select id from abastecimentos"));
    EXPECT_TRUE(VerificaMD5RegistroTabela(9, id, 0));
    // Read once: the next poll records nothing again.
    tela->Timer1Timer();
    EXPECT_EQ(V("select count(*) from abastecimentos"), "1");

    // Chosen: the answer no keeps it, yes hands it over and closes.
    m.dialogs->Answer(ui::mrNo);
    tela->ActEmitirCupomExecute();
    // AbastecimentoAtual is a global through which the screen hands over the chosen dispensing. An
    // ID of 0 means that nothing was chosen, so the refusal must leave it untouched.
    EXPECT_EQ(AbastecimentoAtual.ID, 0);
    m.dialogs->Answer(ui::mrYes);
    tela->ActEmitirCupomExecute();
    EXPECT_EQ(AbastecimentoAtual.ID, id);
    EXPECT_DOUBLE_EQ(AbastecimentoAtual.Litros, 20.5);
    EXPECT_DOUBLE_EQ(AbastecimentoAtual.Encerrante, 123477.289);
    // The global outlives the screen's choice, so it is cleared here and the coupon below starts
    // without a selected dispensing.
    AbastecimentoAtual = TAbastecimento{};
    // A look at the window (QUENDOR_CAPTURA names a folder for the picture).
    if (const char* pasta = std::getenv("QUENDOR_CAPTURA")) {
        tela->resize(1024, 600);
        tela->grab().save(QString::fromStdString(std::string(pasta) + "/abastecimentos.png"));
        TFrmCadPlacasAbastec placas;
        placas.PnDados->setVisible(true);
        placas.resize(1000, 700);
        placas.grab().save(QString::fromStdString(std::string(pasta) + "/placas.png"));
    }

    // Its coupon: the item carries the dispensing's totalizers; the dispensing is sold (status 4).
    ASSERT_TRUE(m.quendor->LocalizaEmiteAbastecPendente(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string cupom = Impresso();
    EXPECT_NE(cupom.find("GASOLINA COMUM"), std::string::npos) << cupom;
    // The opening totalizer on the item is the closing one less the volume: 123477,289 - 20,5 =
    // 123456,789. The same pair is checked in pedido_itens further down, so paper and database
    // must agree.
    EXPECT_NE(cupom.find("#CF:B01 EI0123456,789 EF0123477,289 V20,500A"), std::string::npos)
        << cupom << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(V("select status_abastec from abastecimentos"), "4");
    EXPECT_EQ(V("select coo_cupom from abastecimentos"), V("select coo from pedido"));
    EXPECT_EQ(V("select quantidade from pedido_itens"), "20,5");
    EXPECT_EQ(V("select ei from pedido_itens"), "123456,789");
    EXPECT_EQ(V("select ef from pedido_itens"), "123477,289");
    EXPECT_EQ(V("select valor_total from pedido_itens"), V("select valor_total from abastecimentos"));
    // Selling changes the status and the coupon number, so the row's digest has to be renewed with
    // them; the one written at the poll would no longer match.
    EXPECT_TRUE(VerificaMD5RegistroTabela(9, id, 0));
    EXPECT_FALSE(DmPosto->Dados_Abastecimentos1(0, 0));
}

// The coupon of a pending dispensing names its buyer in full and, paid with a form of
// instalments, leaves its receivables.
TEST_F(PistaTest, APendingCouponNamesItsBuyerInFullAndLeavesTheInstalmentsOfItsForm) {
    Abre();
    m.Exec("update config set cliente_padrao = 2");
    // The settings were changed directly in the database, so they are loaded again before the
    // coupon is issued.
    m.quendor->Dados_Config(IdEmpresa);
    m.Exec("update forma_pagto set gerar_conta = 'S', quant_pagtos = 2, forma_pagto = '30/60' where id = 1");
    pista.Abastece("01", 10);
    tela->Timer1Timer();
    ASSERT_EQ(V("select count(*) from abastecimentos"), "1");
    ASSERT_TRUE(m.quendor->LocalizaEmiteAbastecPendente(0)) << testing::PrintToString(m.dialogs->Texts());
    const std::string cupom = Impresso();
    EXPECT_NE(cupom.find("MARIA APARECIDA SOUZA"), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("RUA DAS FLORES"), std::string::npos) << cupom;
    const TClienteCupom& c = ClienteCupom;
    // All the buyer's fields are joined into one string, so a field that is empty, swapped or cut
    // short fails the comparison and the whole address appears in the failure message.
    EXPECT_EQ(c.Endereco + "|" + c.Numero + "|" + c.Complemento + "|" + c.Bairro + "|" + c.Cidade + "|" + c.UF + "|" +
                  c.Cep + "|" + c.CPF + "|" + c.Identidade,
              "RUA DAS FLORES|25|APTO 12|JARDIM AMÉRICA|CAMPINAS|SP|13010000|52998224725|123456789");
    const std::string pedido = V("select id from pedido");
    EXPECT_EQ(V("select count(*) from contas where idpedido = " + pedido), "2");
    // Ten litres at 5,899 make 58,99, which does not split into two equal amounts of whole cents.
    // Comparing the sum with the order's total catches a cent lost or gained between the
    // instalments.
    EXPECT_EQ(V("select sum(valor_conta) from contas where idpedido = " + pedido), V("select valor_total from pedido"));
}

// The coupon of a pending dispensing is booked as one unit: its confirmation, its stock note,
// its receivables, its till movement and its digest are written by one transaction (a stop
// in between leaves all of it or none). Each write records the transaction it ran in.
TEST_F(PistaTest, APendingCouponIsBookedInOneTransaction) {
    Abre();
    m.Exec("update forma_pagto set gerar_conta = 'S', quant_pagtos = 2, forma_pagto = '30/60', movimeno_caixa = 'S' "
           "where id = 1");
    // The triggers below write here inside the transaction of the statement that fired them, so
    // current_transaction identifies the writer. If that transaction were rolled back, its rows
    // here would vanish with it.
    m.Exec("create table transacoes_teste (tabela varchar(20), transacao bigint)");
    for (const char* t : {"caixa_mov", "contas", "estoque_pendente"})
        m.Exec(std::string("create trigger tt_") + t + " for " + t +
               " after insert as begin insert into transacoes_teste values ('" + t + "', current_transaction); end");
    // The order is watched on update and only when confirmada is S, because the confirmation is
    // what belongs to the unit. Later updates of the confirmed order fire it again, which is why
    // the checks count distinct values.
    m.Exec("create trigger tt_pedido for pedido after update as begin if (new.confirmada = 'S') then "
           "insert into transacoes_teste values ('pedido', current_transaction); end");
    pista.Abastece("01", 10);
    tela->Timer1Timer();
    ASSERT_TRUE(m.quendor->LocalizaEmiteAbastecPendente(0)) << testing::PrintToString(m.dialogs->Texts());
    Impresso();
    // First make sure that all four tables were written. Without this check, a coupon that skipped
    // its receivables or its till movement would still show a single transaction below.
    EXPECT_EQ(V("select list(distinct tabela) from (select tabela from transacoes_teste order by tabela)"),
              "caixa_mov,contas,estoque_pendente,pedido");
    EXPECT_EQ(V("select count(distinct transacao) from transacoes_teste"), "1");
    EXPECT_EQ(V("select count(*) from caixa_mov where idpedido = (select id from pedido)"), "1");
}

// A loss on a nozzle that never dispensed: no dispensing covers any of it (counting its last
// totalizer as 0 would make the whole totalizer the volume of the loss).
TEST_F(PistaTest, TheLossOfANozzleWithoutDispensingsIsCoveredByNone) {
    m.Exec("insert into bico_perdas (id, numbico, volume, pendente, ef, ea) values (77, '04', 5, 'S', 100.5, 105.5)");
    // The loss runs from 100,5 to 105,5 on a nozzle with no row in abastecimentos. The missing
    // maximum must give 0 and not be treated as a totalizer of 0.
    EXPECT_DOUBLE_EQ(m.quendor->RetornaVolNotasDescontinuidade(77), 0);
    pista.Abastece("04", 2);
    Abre();
    tela->Timer1Timer();
    ASSERT_NE(V("select count(*) from abastecimentos where num_bico = '04'"), "0");
    // The decimal comma is turned into a point because std::stod reads the number by the C locale
    // and would stop at the comma where the point is the decimal sign.
    const double ea = std::stod(rtl::StringReplace(V("select max(encerrante) from abastecimentos where num_bico = '04'"),
                                                   ",", ".", rtl::rfReplaceAll));
    // The covered volume runs from the loss's ef to the nozzle's highest recorded totalizer. It is
    // not limited to the 5 litres of the loss: the nozzle ends at 12347,6, which gives 12247,1.
    EXPECT_NEAR(m.quendor->RetornaVolNotasDescontinuidade(77), ea - 100.5, 1e-6);
}

TEST_F(PistaTest, ATotalizerGapIsALossThatHoldsTheNozzleBackUntilItsVolumeIsAccepted) {
    Abre();
    // The jump takes nozzle 01 from 123456,789 to 123468,789 and the 10 litres take it to
    // 123478,789. The poll subtracts the volume from the closing totalizer and finds a start 12
    // litres above the last one it knows.
    pista.Salto("01", 12);
    pista.Abastece("01", 10);
    tela->Timer1Timer();
    EXPECT_TRUE(Mostrou("Foi identificado descontinuidade do encerrante. Verifique!"));
    EXPECT_EQ(V("select count(*) from abastecimentos"), "0");
    EXPECT_EQ(V("select volume from bico_perdas"), "12");
    // In a loss, ef is the last totalizer recorded before the gap and ea the one at which the next
    // dispensing began; the volume is ea less ef.
    EXPECT_EQ(V("select ef from bico_perdas"), "123456,789");
    EXPECT_EQ(V("select ea from bico_perdas"), "123468,789");
    EXPECT_EQ(V("select pendente || trava_abast from bico_perdas"), "SS");
    // The dispensing that revealed the gap is kept aside with its own totalizer and does not enter
    // abastecimentos until the loss is settled.
    EXPECT_EQ(V("select encerrante from abast_pendente"), "123478,789");
    // The next dispensing of the nozzle is held back too; another nozzle goes on.
    pista.Abastece("01", 5);
    tela->Timer1Timer();
    // Issuing on the nozzle is refused while the loss is pending.
    m.Exec("insert into abastecimentos (id, num_bico, encerrante, litros, status_abastec, remanecente) "
           "values (900, '01', 1, 1, 1, 'N')");
    // The row just inserted is the only one in abastecimentos at this point, so after the refresh
    // it is the one the issue command acts on, and the refusal is certain to concern nozzle 01.
    tela->ActAtualizarExecute();
    tela->ActEmitirCupomExecute();
    EXPECT_TRUE(Mostrou("Existe descontinuidade registrada pra este bico. Verifique!"));
    m.Exec("delete from abastecimentos where id = 900");
    pista.Abastece("02", 8);
    tela->Timer1Timer();
    EXPECT_EQ(V("select count(*) from abast_pendente"), "2");
    EXPECT_EQ(V("select num_bico from abastecimentos"), "02");

    // Listed and settled: the volume is accepted as a dispensing and the held-back ones come in.
    TFrmCadPlacasAbastec placas;
    const int perda = std::stoi(V("select id from bico_perdas"));
    // Stands in for the user's pick from the list of pending losses and returns the id of the one
    // to settle.
    placas.EscolhePerda = [perda] { return perda; };
    m.dialogs->Answer(ui::mrYes);
    placas.EfetuarNovoRegistro();
    EXPECT_TRUE(Mostrou("O volume de 12,000, é um abastecimento válido?"));
    EXPECT_EQ(V("select pendente from bico_perdas"), "N");
    EXPECT_EQ(V("select count(*) from abast_pendente"), "0");
    // The accepted 12 litres end at 123468,789, the held-back dispensings at 123478,789 and
    // 123483,789. Together they form an unbroken sequence from the old totalizer, with nothing
    // left waiting.
    EXPECT_EQ(V("select count(*) from abastecimentos where num_bico = '01'"), "3");
    EXPECT_EQ(V("select litros from abastecimentos where num_bico = '01' and encerrante = 123468.789"), "12");
    EXPECT_EQ(V("select count(*) from abastecimentos where md5registro is null"), "0");
}

TEST_F(PistaTest, AnInterventionSettlesALossWithItsReport) {
    Abre();
    pista.Salto("03", 7);
    pista.Abastece("03", 3);
    tela->Timer1Timer();
    ASSERT_EQ(V("select count(*) from bico_perdas where pendente = 'S'"), "1");
    TFrmCadPlacasAbastec placas;
    const int perda = std::stoi(V("select id from bico_perdas"));
    placas.EscolhePerda = [perda] { return perda; };
    // The answers are used in order. The no turns down the volume as a dispensing, so the loss is
    // settled by an intervention and its data panel opens; the yes goes to the question that
    // follows.
    m.dialogs->Answer(ui::mrNo).Answer(ui::mrYes);
    placas.EfetuarNovoRegistro();
    // isHidden is used because the window itself is not shown in this test: isVisible would be
    // false for the panel whatever its own state.
    ASSERT_FALSE(placas.PnDados->isHidden());
    placas.EdtMotivo->setText("TROCA DA PLACA");
    placas.EdtJustifica->setText("PLACA QUEIMADA");
    placas.EdtMedidas->setText("SUBSTITUIDA");
    // Clears earlier output from the reading, so that what follows holds the intervention's
    // report.
    Impresso();
    placas.Confirmar();
    const std::string rel = Impresso();
    EXPECT_NE(rel.find("DESCONTINUIDADE DE ENCERRANTES"), std::string::npos) << rel;
    // The report gives the totalizer after the jump as EI and the one before it as EF: 23463,789 -
    // 23456,789 = 7, the volume stored in vespeb below.
    EXPECT_NE(rel.find("#DE:B03 EI0023463,789 EF0023456,789"), std::string::npos) << rel;
    EXPECT_EQ(V("select vespeb from placas_abastec"), "7");
    EXPECT_EQ(V("select pendente from bico_perdas"), "N");
    EXPECT_EQ(V("select count(*) from abast_pendente"), "0");
    EXPECT_TRUE(placas.PnDados->isHidden());
}

// "Bomba", "Tanque" and "Bico" are lookup boxes over the pumps, the tanks and the nozzles of the
// chosen pump and tank; leaving "Tanque" without both chosen warns; the previous interventions are
// those of the numbers chosen.
TEST_F(PistaTest, TheInterventionWindowLooksUpPumpTankAndTheirNozzles) {
    TFrmCadPlacasAbastec placas;
    placas.Show();
    EXPECT_EQ(placas.CbxBomba->count(), std::stoi(V("select count(*) from bombas_abastec")));
    EXPECT_EQ(placas.CbxTanque->count(), std::stoi(V("select count(*) from tanques_abastec")));
    // No pump may be preselected. The arrow key further down relies on this: from index -1 it
    // lands on the first entry.
    EXPECT_EQ(placas.CbxBomba->currentIndex(), -1);
    EXPECT_EQ(placas.EdtData->inputMask().toStdString(), "99/99/0000;_");
    EXPECT_EQ(placas.EdtHora->inputMask().toStdString(), "90:00:00;_");
    // sendEvent delivers the key at once and does not take ownership of it, so an event on the
    // stack is fine and its effect can be checked on the next line.
    const auto Tecla = [](QWidget* w, int tecla) {
        QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // Sends the focus loss directly, so leaving the box is tested without depending on which
    // window the desktop has made active.
    const auto SaiDoTanque = [&] {
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(placas.CbxTanque, &saida);
    };
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    SaiDoTanque();
    // Compared as a whole list and not by substring, so a second message would fail too. That is
    // why the dialogs are cleared just before.
    EXPECT_EQ(m.dialogs->Texts(), std::vector<std::string>{"É necessário selecionar o bomba e o tanque!"});
    EXPECT_EQ(placas.CbxBico->count(), 0);
    // The first pump and the first tank picked with the arrow key, then the tank left.
    Tecla(placas.CbxBomba, Qt::Key_Down);
    Tecla(placas.CbxTanque, Qt::Key_Down);
    // The boxes are ordered by number, not by id, so the expected ids are fetched in the same
    // order as the entries the arrow key picked.
    const std::string bomba = V("select first 1 id from bombas_abastec order by bomba_numero");
    const std::string tanque = V("select first 1 id from tanques_abastec order by tanque_numero");
    ASSERT_EQ(placas.CbxBomba->currentText().toStdString(),
              V("select first 1 bomba_numero || ' - ' || trim(descricao) from bombas_abastec order by bomba_numero"));
    m.dialogs->Clear();
    SaiDoTanque();
    EXPECT_TRUE(m.dialogs->Texts().empty());
    const int bicos = std::stoi(V("select count(*) from bicos_abastec where id_bomba = " + bomba +
                                  " and id_tanque = " + tanque));
    ASSERT_GT(bicos, 0);
    EXPECT_EQ(placas.CbxBico->count(), bicos);
    postest::Captura(placas, "intervencao");
    // The grid's captions are read whole.
    const QHeaderView* cabecalho = placas.GridPlacas->horizontalHeader();
    for (int i = 0; i < placas.GridPlacas->columnCount(); ++i) {
        const QString titulo = placas.GridPlacas->horizontalHeaderItem(i)->text();
        // Measured with the header's own font, which may differ from that of the cells. The date
        // further down is measured with the grid's font for the same reason.
        EXPECT_GE(cabecalho->sectionSize(i), cabecalho->fontMetrics().horizontalAdvance(titulo)) << titulo.toStdString();
    }
    EXPECT_EQ(placas.CbxBico->itemText(0).toStdString(),
              V("select first 1 trim(bico_concentrador) from bicos_abastec where id_bomba = " + bomba +
                " and id_tanque = " + tanque + " order by bico_concentrador"));
    // Enter moves on from a box.
    placas.activateWindow();
    // Keyboard focus goes to the active window, hence the activation before the box is given the
    // focus.
    placas.CbxTanque->setFocus();
    Tecla(placas.CbxTanque, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), placas.CbxTanque);
    // The earlier interventions of that pump and tank only.
    const std::string bico = std::to_string(placas.CbxBico->itemData(0).toInt());
    m.Exec("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, motivo) values (1, " + tanque +
           ", " + bomba + ", " + bico + ", current_date, current_time, 'DESTA BOMBA')");
    m.Exec("insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, motivo) values (2, " + tanque +
           ", 999, " + bico + ", current_date, current_time, 'DE OUTRA BOMBA')");
    // The button is found by its caption, so changing that text leaves the grid unfilled and fails
    // the row count below.
    for (QPushButton* b : placas.findChildren<QPushButton*>())
        if (b->text() == "Localizar Anteriores") b->click();
    ASSERT_EQ(placas.GridPlacas->rowCount(), 1);
    EXPECT_EQ(placas.GridPlacas->item(0, 9)->text().toStdString(), "DESTA BOMBA");
    const QTableWidgetItem* data = placas.GridPlacas->item(0, 1);
    EXPECT_EQ(data->text().toStdString(), rtl::FormatDateTime("dd/mm/yyyy", rtl::Date()));
    EXPECT_GE(cabecalho->sectionSize(1), placas.GridPlacas->fontMetrics().horizontalAdvance(data->text()));
    postest::Captura(placas, "intervencao_anteriores");
}

TEST_F(PistaTest, ACommunicationLossIsRecordedReportedAndClearedOnReturn) {
    Abre();
    pista.Falha(true);
    tela->Timer1Timer();
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Perda de comunicação geral...");
    // A general failure opens one row for each of the four nozzles; an empty fim marks a loss that
    // is still going on.
    EXPECT_EQ(V("select count(*) from bico_comunica where fim is null"), "4");
    EXPECT_TRUE(DmPosto->VerificaPerdaComunicacaoGeral());
    // Reported once it lasts more than 600 seconds.
    DmPosto->AgoraComunicacao = rtl::Now() + 540.0 / 86400;
    EXPECT_FALSE(DmPosto->VerificaComunicacaoBicos(false, false, 0));
    // AgoraComunicacao replaces the clock for the elapsed time. TDateTime counts days, so seconds
    // are divided by 86400: 540 seconds must stay silent and 601 must be reported, without the
    // test having to wait.
    DmPosto->AgoraComunicacao = rtl::Now() + 601.0 / 86400;
    ASSERT_TRUE(DmPosto->VerificaComunicacaoBicos(false, false, 0));
    Impresso();
    tela->ImprimeRelatoriosPendentes();
    std::string rel = Impresso();
    EXPECT_NE(rel.find("ALERTA: PERDA DE COMUNICACAO"), std::string::npos) << rel;
    EXPECT_NE(rel.find("#PC:B01 EF0123456,789"), std::string::npos) << rel;
    // impresso records how far a loss has been reported: 1 once the alert is printed and 2 once
    // the return is. Without it the same alert would come out at each call.
    EXPECT_EQ(V("select count(*) from bico_comunica where impresso = 1"), "4");
    // The return clears the losses with the totalizer the controller reads, and is reported.
    pista.Falha(false);
    tela->Timer1Timer();
    EXPECT_EQ(V("select count(*) from bico_comunica where fim is null"), "0");
    // Nothing was dispensed during the failure, so the totalizer read on return is the one the
    // nozzle had before it.
    EXPECT_EQ(V("select ei from bico_comunica where num_bico = '02'"), "65432,1");
    EXPECT_FALSE(DmPosto->VerificaPerdaComunicacaoGeral());
    tela->ImprimeRelatoriosPendentes();
    rel = Impresso();
    EXPECT_NE(rel.find("ALERTA: RETORNO DE COMUNICACAO"), std::string::npos) << rel;
    EXPECT_EQ(V("select count(*) from bico_comunica where impresso = 2"), "4");

    // One nozzle off: its own loss and alert, and its return when it is back.
    m.Exec("update bicos_abastec set ativo = 'N' where bico_concentrador = '02'");
    // An inactive nozzle drops out of the poll while the others go on, so it gets its own loss row
    // and message in place of the general one.
    tela->Timer1Timer();
    EXPECT_TRUE(Mostrou("Foi identificado perda de comunicação do bico 02. Verifique!"));
    EXPECT_TRUE(DmPosto->VerificaRegistroSemComunicacao("02"));
    m.Exec("update bicos_abastec set ativo = 'S' where bico_concentrador = '02'");
    tela->Timer1Timer();
    EXPECT_FALSE(DmPosto->VerificaRegistroSemComunicacao("02"));
}

TEST_F(PistaTest, TheDaysCloseReportsTotalizersFillsGapsAndWritesTheLMCPage) {
    Abre();
    pista.Abastece("02", 10);
    tela->Timer1Timer();
    pista.Abastece("02", 5);
    tela->Timer1Timer();
    ASSERT_EQ(V("select count(*) from abastecimentos where num_bico = '02'"), "2");
    // A gap of 12 litres in the middle of the day's sequence (a dispensing lost on the way).
    m.Exec("update abastecimentos set encerrante = encerrante + 12 where num_bico = '02' and litros = 5");
    // The database was just moved from 65447,1 to 65459,1 for the second dispensing. The pump is
    // moved by the same 12 litres so that it agrees with the record and the poll finds no new gap.
    pista.Salto("02", 12);
    ASSERT_TRUE(m.quendor->LocalizaEmiteAbastecPendente(0)) << testing::PrintToString(m.dialogs->Texts());
    Impresso();
    m.quendor->EmiteControleEncerranteReducaoZ();
    const std::string controle = Impresso();
    EXPECT_NE(controle.find("CONTROLE DE ENCERRANTES"), std::string::npos) << controle;
    // No Z before: each nozzle from its totalizer at the day's start, 02 over its gap too.
    EXPECT_NE(controle.find("#CE:B01  EI0123456,789 EF0123456,789 V0,000"), std::string::npos) << controle;
    // The totalizers differ by 27 litres but the volume is the 15 sold: 10 + 5. The report shows
    // the gap of 12 and does not hide it in the volume.
    EXPECT_NE(controle.find("#CE:B02  EI0065432,100 EF0065459,100 V15,000"), std::string::npos) << controle;
    // The remaining balance of nozzle 02 fills the gap and becomes a coupon.
    m.Exec("update bicos_abastec set encerrante = 65432.1 where bico_concentrador = '02'");
    // With the nozzle's row set back to the day's starting totalizer, the sequence is gone through
    // from there. The first dispensing ends at 65442,1 and the second begins at 65459,1 - 5 =
    // 65454,1, which leaves 12 litres to be generated, ending at 65454,1.
    DmPosto->GeraCupomSaldoRemanescente(true);
    EXPECT_EQ(V("select litros from abastecimentos where remanecente = 'S'"), "12");
    EXPECT_EQ(V("select encerrante from abastecimentos where remanecente = 'S'"), "65454,1");
    EXPECT_EQ(V("select automatico from abastecimentos where remanecente = 'S'"), "S");
    ASSERT_TRUE(m.quendor->LocalizaEmiteAbastecPendente(0));
    EXPECT_NE(Impresso().find("ETANOL HIDRATADO"), std::string::npos);
    EXPECT_EQ(V("select count(*) from abastecimentos where status_abastec = 1"), "0");
    // The LMC page of the day: the stock of each fuel after the day's movements.
    ASSERT_TRUE(DmPosto->GravaPaginaLivroLMC(DataAtual()));
    EXPECT_EQ(V("select est_fechamento from livro_lmc_pag where id_produto = 1"), "15000");
    // The tank of product 2 starts at 12000 and loses the 10 and 5 litres dispensed and the 12
    // generated: 11973. Product 1 had no movement and stays at 15000.
    EXPECT_EQ(V("select est_fechamento from livro_lmc_pag where id_produto = 2"), "11973");
    // A day gets one page. The second attempt writes nothing and says so by returning false.
    EXPECT_FALSE(DmPosto->GravaPaginaLivroLMC(DataAtual()));
}

TEST_F(PistaTest, TheSecondControllerAnswersTheCommandFileAndItsDispensingsAreRecorded) {
    // The controller is selected before the screen is shown, since the connection is made from
    // this setting.
    m.Exec("update config_posto set concentrador = 1");
    auto define = Pista::F<void (*)(int32_t, int32_t, const char*)>(pista.ct, "SimCTDefineConfig");
    // The string carries the nozzles 01, 02 and 03, matching the three entries the screen lists
    // below. The temporary lives until the end of the statement, so its pointer stays valid during
    // the call.
    define(1, 1, (std::string(7, '0') + "010203" + "00" + "0" + std::string(8, '0')).c_str());
    tela->FormShow();
    tela->Timer1Timer();
    ASSERT_TRUE(tela->sConectado);
    ASSERT_EQ(tela->ListaAbastecimentos.size(), 3u);
    // An entry is the nozzle's number, a carriage return and the volume, which is zero before any
    // dispensing.
    EXPECT_EQ(tela->ListaAbastecimentos[0], "01\r0,000");

    struct Caso {
        std::string comando;
        std::string resposta;  // empty: no reply file
    };
    // A reply is the command's letter in lower case, the nozzle, "o" or "e", and a closing zero
    // byte. The zero is added as a character because a string built from a literal would end
    // before it. L0A has no valid nozzle number and gets no reply.
    const std::vector<Caso> casos = {
        {"L07", std::string("l07o") + '\0'},
        {"X07", std::string("x07e") + '\0'},
        {"P075899", std::string("p07o") + '\0'},
        {"L0A", ""},
    };
    for (const Caso& c : casos) {
        // The old reply is removed first, so one left by the previous command cannot pass for the
        // answer to this one.
        rtl::DeleteFile(m.pasta.File("retorno.vwc"));
        rtl::WriteFileBytes(m.pasta.File("comando.vwc"), c.comando);
        tela->Timer1Timer();
        // The command file is consumed even when it is malformed; otherwise the same bad command
        // would be read again at each tick.
        EXPECT_FALSE(rtl::FileExists(m.pasta.File("comando.vwc"))) << c.comando;
        if (c.resposta.empty())
            EXPECT_FALSE(rtl::FileExists(m.pasta.File("retorno.vwc"))) << c.comando;
        else
            EXPECT_EQ(rtl::ReadFileBytes(m.pasta.File("retorno.vwc")), c.resposta) << c.comando;
    }
    // A price change the controller refuses gets the "e" reply.
    Pista::F<void (*)(int32_t)>(pista.ct, "SimCTRecusaPreco")(1);
    rtl::WriteFileBytes(m.pasta.File("comando.vwc"), "P075899");
    tela->Timer1Timer();
    // The last case above left no reply file, so this one can only come from the refused price
    // change.
    EXPECT_EQ(rtl::ReadFileBytes(m.pasta.File("retorno.vwc")), std::string("p07e") + '\0');
    Pista::F<void (*)(int32_t)>(pista.ct, "SimCTRecusaPreco")(0);

    // A dispensing of nozzle 02 is recorded and deleted from the controller.
    Pista::F<void (*)(int32_t, double)>(pista.ct, "SimCTDefineEncerrante")(2, 65432.10);
    const int reg = Pista::F<int32_t (*)(int32_t, double, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        pista.ct, "SimCTAbastece")(2, 12.34, 3.99, 17, 12, 26, 9, 30, 0);
    ASSERT_GT(reg, 0);
    tela->Timer1Timer();
    EXPECT_EQ(V("select num_bico from abastecimentos"), "02");
    EXPECT_EQ(V("select litros from abastecimentos"), "12,34");
    // The closing totalizer is the one set above plus the volume: 65432,10 + 12,34 = 65444,44.
    EXPECT_EQ(V("select encerrante from abastecimentos"), "65444,44");
    tela->Timer1Timer();
    EXPECT_EQ(V("select count(*) from abastecimentos"), "1");
}

TEST_F(PistaTest, BadInputIsRefusedWithAMessageAndNothingIsRecordedTwice) {
    Abre();
    // A negative volume and a totalizer that wraps below the last one.
    pista.Registro("01", -5, 5.899, -29.5, 123451.789);
    tela->Timer1Timer();
    EXPECT_TRUE(Mostrou("é inválido e não foi registrado. Verifique!"));
    EXPECT_EQ(V("select count(*) from abastecimentos"), "0");
    EXPECT_EQ(V("select count(*) from abast_pendente"), "0");
    // Ten litres ending at 10 mean a start at 0, while the nozzle was last at 12345,6. The loss is
    // therefore negative, -12345,6, and the dispensing waits like that of any other gap.
    pista.Registro("04", 10, 3.99, 39.9, 10.0);
    tela->Timer1Timer();
    EXPECT_TRUE(Mostrou("Foi identificado descontinuidade do encerrante. Verifique!"));
    EXPECT_EQ(V("select volume from bico_perdas where numbico = '04'"), "-12345,6");
    EXPECT_EQ(V("select count(*) from abastecimentos"), "0");
    EXPECT_EQ(V("select count(*) from abast_pendente"), "1");

    // A controller library without one of its entry points: a clear message, nothing recorded.
    tela->Timer1->stop();
    // The loaded library has to go first, or the next connection would keep using it. The timer is
    // stopped so that no tick runs while the folders are being exchanged.
    DmPosto->Concentrador.Descarregar();
    testsupport::TempDir outra;
    // The other controller's library is copied under this one's name: it loads without trouble but
    // lacks the functions looked up in it, so the failure happens at the lookup.
    rtl::CopyFile(std::string(QUENDOR_SIM_BOMBAS_DIR) + "/ControlTech32.dll", outra.File("COMPANYTEC.DLL"));
    dll::LimpaPastas();
    dll::AdicionaPasta(outra.Path());
    // Makes the next tick go through the connection again instead of polling.
    tela->sConectado = false;
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    tela->Timer1Timer();
    EXPECT_FALSE(tela->sConectado);
    ASSERT_FALSE(m.dialogs->Texts().empty());
    EXPECT_NE(m.dialogs->Texts().back().find("COMPANYTEC.DLL"), std::string::npos) << m.dialogs->Texts().back();
    EXPECT_EQ(V("select count(*) from abastecimentos"), "0");
}

TEST_F(PistaTest, ThePhysicalStockOfEveryTankIsRequiredAndItsDifferencesAreTankLosses) {
    DmPosto->LimpaEstoqueFisicoAnterior();
    TFrmEstoqueFisico janela;
    janela.Show();
    janela.GridTanques->selectRow(0);
    // The answer is queued before the call that opens the input box, because that call does not
    // return until the box is answered.
    m.dialogs->Input("-1");
    janela.InformaEstoque();
    EXPECT_TRUE(Mostrou("O Estoque não pode ser negativo!"));
    m.dialogs->Input("15000");
    janela.InformaEstoque();
    bool pode = true;
    // The flag is preset to the opposite of the expected answer before each call, so the check
    // shows that the handler set it. With tank 2 still empty, the window must refuse to close.
    janela.OnCloseQuery(nullptr, pode);
    EXPECT_FALSE(pode);
    EXPECT_TRUE(Mostrou("O(s) tanque(s) 2,  estão sem informação.\r\nÉ obrigatorio o preenchimento do estoque de todos os tanques."));
    janela.GridTanques->selectRow(1);
    m.dialogs->Input("11990,5");
    janela.InformaEstoque();
    pode = false;
    janela.OnCloseQuery(nullptr, pode);
    EXPECT_TRUE(pode);
    // Tank 1 matches its book stock; each nozzle of tank 2 gets its loss, once.
    EXPECT_EQ(V("select count(*) from tanque_perdas"), "2");
    // Tank 2 holds 12000 litres by the books and 11990,5 were measured, so 9,5 are missing. The
    // full difference is stored for the nozzle and not a share of it.
    EXPECT_EQ(V("select quantidade from tanque_perdas where num_bico = '04'"), "9,5");
    // Comparing again must find the existing rows and add none, or each further call would double
    // the losses.
    DmPosto->ConfrontaEstoqueFisico();
    EXPECT_EQ(V("select count(*) from tanque_perdas"), "2");
    ASSERT_TRUE(DmPosto->Dados_TanquePerda());
    Impresso();
    PAF().RelatorioPerdaCombustive(DmPosto->CdsTanquePerda);
    const std::string rel = Impresso();
    // The two nozzle rows come out as one tank loss of 9,5 litres, not 19. Once printed, both rows
    // are marked so that they count as reported.
    EXPECT_NE(rel.find("#PE:TQ=02 VOL=00.009,500 ETANOL HIDRATADO"), std::string::npos) << rel;
    EXPECT_EQ(V("select count(*) from tanque_perdas where impresso = 1"), "2");
    janela.hide();
}

TEST(FuncoesVarnelis, NumberFormats) {
    EXPECT_EQ(FormataBico(7), "07");
    EXPECT_EQ(FormataBico(12), "12");
    EXPECT_EQ(FormataNumero(2, 0, 7), "07");
    // The first argument is the whole width, with comma and decimals included, so 3,5 becomes six
    // characters. The sign is dropped.
    EXPECT_EQ(FormataNumero(6, 2, -3.5), "003,50");
    // The last digits become the decimals: 12345 with three of them is 12,345.
    EXPECT_EQ(FormataValorDecimais(3, 12345), "12,345");
}

TEST(RelatorioSemComunicacao, ElapsedTimeAcrossTheMovementDay) {
    const rtl::TDateTime ontem = rtl::EncodeDate(2026, 12, 16), hoje = rtl::EncodeDate(2026, 12, 17);
    // From 22:00:00 to midnight and on to 01:30:00. The expected text is a second short of three
    // and a half hours, as when the first day is counted up to 23:59:59 (1:59:59 + 1:30:00), and
    // its hour has no leading zero.
    EXPECT_EQ(paf::TFuncoesPAF::TempoSemComunicacao(hoje, ontem, rtl::EncodeTime(22, 0, 0, 0),
                                                    rtl::EncodeTime(1, 30, 0, 0)),
              "3:29:59");
    // Within one day the times are simply subtracted, 12:01 - 10:58, and the hour has two digits.
    EXPECT_EQ(paf::TFuncoesPAF::TempoSemComunicacao(hoje, hoje, rtl::EncodeTime(10, 58, 0, 0),
                                                    rtl::EncodeTime(12, 1, 0, 0)),
              "01:03:00");
}

}  // namespace
