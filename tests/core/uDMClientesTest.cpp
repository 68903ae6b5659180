// Users, profiles, permissions and menu items; contacts, addresses, employees
// and the IBGE codes, on a fresh data base.
#include "core/uDMClientes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <fstream>
#include <memory>
#include <tuple>
#include <vector>

#include "core/uLibrary.h"
#include "platform/rtl/Files.h"
#include "tests/core/ColunaSQL.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the clients data module against a fresh Firebird data base and checks the rows it leaves.
// The fixture points the application folder, the global connection and the company globals at test
// values before it builds the module, and undoes that in reverse. The tests then call the module
// or edit its datasets, save with GravaDataSet, and read the result back either through the
// datasets or with plain SQL on the same connection. State carries from step to step within a
// test, such as the user row left by a login, so the order of calls matters.
class ClientesTeste : public ::testing::Test {
protected:
    // The Qt application comes first because MenuDoCaixa and one test build QMenuBar widgets, and
    // Qt does not allow a widget before its application object exists.
    void SetUp() override {
        testsupport::QtApp();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        NomeAplicacao = "Quendor";
        IdEmpresa = 1;
        IdPerfilUsuario = 0;
        // The access tables start empty, so the exact row counts in the tests hold. Other tables
        // keep the rows the test data base comes with; the contact and employee tests count on
        // them.
        for (const char* t : {"usuarios", "usuarios_perfil", "usuarios_permissoes", "usuarios_itens"})
            Executa(std::string("delete from ") + t);
        dm = std::make_unique<TDmClientes>();
    }
    // Runs while the members are still alive: the module goes before the global connection pointer
    // is cleared, and the connection itself is closed down later, with the destruction of base.
    void TearDown() override {
        dm.reset();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath("");
    }
    void Executa(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // The first column of every row of a query, as text.
    std::vector<std::string> Coluna(const std::string& sql) { return ColunaSQL(base.Connection(), sql); }
    // Meant for count(*) queries, which give one row even on an empty table. With a query that
    // finds no row, at(0) throws, and stoi throws on text that is not a number.
    int Conta(const std::string& sql) { return std::stoi(Coluna(sql).at(0)); }

    // Menu &PAF-ECF > Movimentação de Caixa > &Abrir Jornada > Nível 4; a separator; &Cadastros > Clientes.
    std::unique_ptr<QMenuBar> MenuDoCaixa() {
        // Object names are set by hand because the module stores them in the column nome, and
        // permissions refer to them through menuitem. Most are put on the action of the submenu,
        // one on the submenu itself, so both places must be looked up.
        auto barra = std::make_unique<QMenuBar>();
        QMenu* paf = barra->addMenu("Menu &PAF-ECF");
        paf->menuAction()->setObjectName("MenuPAFECF1");
        QMenu* caixa = paf->addMenu("Movimentação de Caixa");
        caixa->menuAction()->setObjectName("MovimentaodeCaixa1");
        QMenu* jornada = caixa->addMenu("&Abrir Jornada");
        jornada->setObjectName("AbrirJornada1");  // the name held by the submenu only
        // An item at the fourth depth, which the tests expect to be left out of usuarios_itens.
        jornada->addAction("Nível 4")->setObjectName("Nivel41");
        paf->addSeparator();
        // A second form of separator: an ordinary action whose text is a dash. Like the real one
        // above it, it must not become a menu item, although it has an object name.
        paf->addAction("-")->setObjectName("N1");
        QMenu* cadastros = barra->addMenu("&Cadastros");
        cadastros->menuAction()->setObjectName("Cadastros1");
        cadastros->addAction("C&lientes")->setObjectName("Clientes1");
        return barra;
    }

    // Members are destroyed from last to first, so dm could never outlive base or the folder even
    // without TearDown. Keep dm declared last.
    testsupport::TempDir pasta;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    std::unique_ptr<TDmClientes> dm;
};

using Item = std::tuple<std::string, std::string, std::string>;

// Checks a first start on empty access tables, then repeats the call to show that it adds nothing.
// The values expected for one table feed the next: the items give the permissions, and the profile
// id ties the permissions and the user together.
TEST_F(ClientesTeste, PrimeiroInicioRegistraMenuPerfilPermissoesEUsuario) {
    // Items of another application do not count as this one's.
    Executa("insert into usuarios_itens (id, descricao, nome, nome_app, nivel) values (900, 'Vendas', 'Vendas1', "
            "'RETAGUARDA', 1)");
    auto menu = MenuDoCaixa();
    dm->PreparaAcessoInicial(menu.get());

    // Sorting by id shows the order of registration, which is a walk of the menu with each parent
    // ahead of its children.
    std::vector<Item> itens;
    db::TSQLQuery q(&base.Connection());
    q.SQL.Add("select nome, descricao, nivel from usuarios_itens where nome_app = 'Quendor' order by id");
    q.Open();
    for (; !q.Eof(); q.Next())
        itens.emplace_back(q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString());
    // The level is the depth counted from 1, and the accelerator mark is dropped wherever it
    // stands: "C&lientes" under "&Cadastros" becomes "Clientes" at level 2. Row 900 is filtered
    // out by nome_app.
    EXPECT_EQ(itens, (std::vector<Item>{{"MenuPAFECF1", "Menu PAF-ECF", "1"},
                                        {"MovimentaodeCaixa1", "Movimentação de Caixa", "2"},
                                        {"AbrirJornada1", "Abrir Jornada", "3"},
                                        {"Cadastros1", "Cadastros", "1"},
                                        {"Clientes1", "Clientes", "2"}}));

    EXPECT_EQ(Coluna("select descricao || '/' || ativo from usuarios_perfil"),
              (std::vector<std::string>{"ADMINISTRADOR/T"}));
    // The id is read from the table instead of being assumed. SetUp left IdPerfilUsuario at 0, so
    // the comparison below proves that the first start also put the new profile in that global.
    const std::string perfil = Coluna("select id from usuarios_perfil").at(0);
    EXPECT_EQ(std::to_string(IdPerfilUsuario), perfil);
    EXPECT_EQ(Coluna("select menuitem || '/' || permite || '/' || nome_app from usuarios_permissoes "
                     "where id_perfil = " + perfil + " order by id"),
              (std::vector<std::string>{"MenuPAFECF1/S/Quendor", "MovimentaodeCaixa1/S/Quendor",
                                        "AbrirJornada1/S/Quendor", "Cadastros1/S/Quendor", "Clientes1/S/Quendor"}));
    EXPECT_EQ(Coluna("select usuario || '/' || ativo || '/' || tipo_usuario || '/' || id_perfil from usuarios"),
              (std::vector<std::string>{"ADMIN/T/0/" + perfil}));

    // The password is stored scrambled; the login compares it in that form.
    const std::string guardada = Coluna("select senha from usuarios").at(0);
    EXPECT_NE(guardada, "864");
    EXPECT_EQ(guardada, TDmClientes::CodificaSenha("864"));
    // The user is stored as ADMIN and found from "admin", so the case of the name is ignored.
    // While the password is still the initial one, a correct login answers rlTrocarSenha instead
    // of rlAceito.
    EXPECT_EQ(dm->ConfereLogin("admin", "864"), TResultadoLogin::rlTrocarSenha);
    EXPECT_EQ(dm->ConfereLogin("ADMIN", "8640"), TResultadoLogin::rlInvalido);
    // An unknown user gets the same answer as a wrong password.
    EXPECT_EQ(dm->ConfereLogin("NINGUEM", "864"), TResultadoLogin::rlInvalido);

    // A second start finds everything in place.
    dm->PreparaAcessoInicial(menu.get());
    // Six is the five items of this menu plus row 900 of the other application. The permissions
    // stay at five, since row 900 gets none.
    EXPECT_EQ(Conta("select count(*) from usuarios_itens"), 6);
    EXPECT_EQ(Conta("select count(*) from usuarios_permissoes"), 5);
    EXPECT_EQ(Conta("select count(*) from usuarios"), 1);
    EXPECT_EQ(Conta("select count(*) from usuarios_perfil"), 1);
}

// A refused row costs just that row: its child and the next menu are still registered, and the
// call as a whole returns true.
TEST_F(ClientesTeste, ItemRecusadoPeloBancoNaoImpedeOsSeguintes) {
    // The check makes the data base itself refuse one name, which gives a real failure in the
    // middle of the walk.
    Executa("alter table usuarios_itens add constraint ck_itens_teste check (nome <> 'Recusado1')");
    QMenuBar barra;
    QMenu* a = barra.addMenu("Recusado");
    a->menuAction()->setObjectName("Recusado1");
    a->addAction("Filho")->setObjectName("Filho1");
    barra.addMenu("Outro")->menuAction()->setObjectName("Outro1");
    dialogs->Answer(ui::mrOk);  // the data base's refusal, once
    EXPECT_TRUE(dm->Grava_ItemsMenu(&barra));
    // One refusal means one dialog. A second one would show that the error was reported again for
    // the child or for the next menu.
    EXPECT_EQ(dialogs->Calls().size(), 1u);
    EXPECT_EQ(Coluna("select nome from usuarios_itens order by id"), (std::vector<std::string>{"Filho1", "Outro1"}));
}

TEST_F(ClientesTeste, SenhaInicialVemDaConfiguracao) {
    // The stream is a temporary, closed at the end of this statement, so the setting is on disk
    // before the user is created.
    std::ofstream(pasta.File("config.ini")) << "[USUARIOS]\nSENHA_INICIAL=tr0ca\n";
    dm->Adiciona_PerfilPadrao();
    ASSERT_TRUE(dm->Adciona_UsuarioPadrao());
    // The configured password replaces the built-in one altogether, and it is now the one that
    // asks for a change at login.
    EXPECT_EQ(dm->ConfereLogin("admin", "864"), TResultadoLogin::rlInvalido);
    EXPECT_EQ(dm->ConfereLogin("admin", "tr0ca"), TResultadoLogin::rlTrocarSenha);
}

TEST_F(ClientesTeste, TrocaDeSenhaDesativacaoENovaGravacao) {
    dm->Adiciona_PerfilPadrao();
    ASSERT_TRUE(dm->Adciona_UsuarioPadrao());
    // The login comes before AlteraSenha, which is given no user name, just the new password and a
    // string for the message.
    ASSERT_EQ(dm->ConfereLogin("ADMIN", "864"), TResultadoLogin::rlTrocarSenha);

    std::string mensagem;
    // Each pair is a refused password and its message: blank, equal to the initial one, and 21
    // characters, one above the limit of 20.
    for (const auto& [nova, esperada] : std::vector<std::pair<std::string, std::string>>{
             {"", "A nova senha não pode ficar em branco. Verifique!!!"},
             {"864", "A nova senha deve ser diferente da senha inicial. Verifique!!!"},
             {std::string(21, 'x'), "A senha deve ter no máximo 20 caracteres. Verifique!!!"}}) {
        EXPECT_FALSE(dm->AlteraSenha(nova, mensagem));
        EXPECT_EQ(mensagem, esperada);
    }
    ASSERT_TRUE(dm->AlteraSenha("s3gr3d0", mensagem));
    EXPECT_EQ(Coluna("select senha from usuarios").at(0), TDmClientes::CodificaSenha("s3gr3d0"));
    // Once changed, the old password is simply wrong, and the new one is accepted without asking
    // for another change.
    EXPECT_EQ(dm->ConfereLogin("admin", "864"), TResultadoLogin::rlInvalido);
    EXPECT_EQ(dm->ConfereLogin("admin", "s3gr3d0"), TResultadoLogin::rlAceito);

    // Editing another column keeps the stored password as it was (a second scramble would unscramble it).
    dm->CdsUsuarios.Edit();
    dm->CdsUsuarios.FieldByName("NOME_USUAIO").SetAsString("Administrador");
    ASSERT_TRUE(GravaDataSet(dm->CdsUsuarios));
    EXPECT_EQ(dm->ConfereLogin("admin", "s3gr3d0"), TResultadoLogin::rlAceito);

    // The row is changed behind the module's back with plain SQL, so rlDesativado shows that the
    // login reads the table again and does not trust the row it already holds.
    Executa("update usuarios set ativo = 'F'");
    EXPECT_EQ(dm->ConfereLogin("admin", "s3gr3d0"), TResultadoLogin::rlDesativado);
    // The release does not look at ATIVO: it compares the password of the row found.
    EXPECT_TRUE(dm->ConfereSenha("s3gr3d0"));
    // Unlike the user name, the password is compared with its case.
    EXPECT_FALSE(dm->ConfereSenha("S3GR3D0"));
}

// A profile receives its permissions once, for the items known at that moment and with permite at
// S; a profile that already has rows is left alone.
TEST_F(ClientesTeste, PermissoesDeOutroPerfilNascemPermitidasEUmPerfilComLinhasNaoGanhaNovas) {
    auto menu = MenuDoCaixa();
    dm->PreparaAcessoInicial(menu.get());
    Executa("insert into usuarios_perfil (id, descricao, ativo) values (50, 'CAIXA', 'T')");

    // A new cashier profile can sell and open the Menu Fiscal at once.
    dm->PreparaPermissoesPerfil(50);
    EXPECT_EQ(Coluna("select distinct permite from usuarios_permissoes where id_perfil = 50"),
              (std::vector<std::string>{"S"}));
    EXPECT_EQ(Conta("select count(*) from usuarios_permissoes where id_perfil = 50"), 5);
    for (const auto& item : Coluna("select menuitem from usuarios_permissoes where id_perfil = 50"))
        EXPECT_TRUE(VerificaPermissao(50, item)) << item;

    // New menu items after the first registration do not reach a profile that has rows.
    Executa("insert into usuarios_itens (id, descricao, nome, nome_app, nivel) values (901, 'Nova', 'Nova1', "
            "'QUENDOR', 1)");
    dm->PreparaPermissoesPerfil(50);
    dm->PreparaPermissoesPerfil(IdPerfilUsuario);
    // Ten is five rows for each of the two profiles. Item 901 would have made it twelve if either
    // call had added it.
    EXPECT_EQ(Conta("select count(*) from usuarios_permissoes"), 10);
    EXPECT_TRUE(dm->Dados_Permissoes(50, "quendor"));
    EXPECT_TRUE(dm->Dados_UsuariosItens("quendor"));
    // The application name is matched without regard to case: the five items stored under
    // 'Quendor' and the one under 'QUENDOR' are both found by "quendor".
    EXPECT_EQ(dm->CdsUsuariosItens.RecordCount(), 6);
}

TEST_F(ClientesTeste, ContatoComSoEnderecoPrincipalGanhaEntregaEEnsinaOEnderecoUmaVez) {
    // The address table may already hold rows, so the test compares growth with this count and not
    // with a fixed total.
    const int antes = Conta("select count(*) from endereco");
    // Opens the dataset so that Append can work; the result is not checked because no existing
    // contact is wanted here.
    dm->Dados_Contato(0);
    dm->CdsContatos.Append();
    EXPECT_EQ(dm->CdsContatos.FieldByName("TIPO_CONTATO").AsString(), "A");
    EXPECT_EQ(dm->CdsContatos.FieldByName("ATIVO").AsString(), "T");
    EXPECT_EQ(dm->CdsContatos.FieldByName("DATA_CAD").AsDateTime(), DataAtual());
    dm->CdsContatos.FieldByName("NOME").SetAsString("PEDRO ÁLVARES");
    dm->CdsContatos.FieldByName("ENDERECO").SetAsString("RUA NOVA");
    dm->CdsContatos.FieldByName("NUM_END").SetAsString("12");
    dm->CdsContatos.FieldByName("BAIRRO_END").SetAsString("CENTRO");
    dm->CdsContatos.FieldByName("CIDADE_END").SetAsString("CAMPINAS");
    dm->CdsContatos.FieldByName("UF_END").SetAsString("SP");
    dm->CdsContatos.FieldByName("CEP_END").SetAsString("13015000");
    dm->CdsContatos.FieldByName("CEP_END_ENTREGA").SetAsString("13015999");  // typed: kept
    ASSERT_TRUE(GravaDataSet(dm->CdsContatos));  // posts inside the save, which saves the address too
    const int id = dm->CdsContatos.FieldByName("ID").AsInteger();

    // Reopening by id makes the checks below read what was stored, not what was left in the edit
    // buffer.
    ASSERT_TRUE(dm->Dados_Contato(id));
    EXPECT_EQ(dm->CdsContatos.FieldByName("END_ENTREGA").AsString(), "RUA NOVA");
    EXPECT_EQ(dm->CdsContatos.FieldByName("NUM_END_ENTREGA").AsString(), "12");
    EXPECT_EQ(dm->CdsContatos.FieldByName("UF_END_ENT").AsString(), "SP");
    EXPECT_EQ(dm->CdsContatos.FieldByName("CEP_END_ENTREGA").AsString(), "13015999");
    EXPECT_EQ(dm->CdsContatos.FieldByName("SINCRONIZADO").AsString(), "N");
    EXPECT_EQ(Conta("select count(*) from endereco where cep = '13015000' and endereco = 'RUA NOVA'"), 1);

    dm->CdsContatos.Edit();
    dm->CdsContatos.FieldByName("TELEFONE").SetAsString("1930001000");
    ASSERT_TRUE(GravaDataSet(dm->CdsContatos));
    // The second save finds the postal code and street already taught, so the total stays one
    // above the start.
    EXPECT_EQ(Conta("select count(*) from endereco"), antes + 1);
    // The saves open no transaction that outlives them; one left open would hold its locks and
    // leave the changes uncommitted.
    EXPECT_FALSE(base.Connection().InTransaction());

    // A further person of the contact hangs on the current contact.
    dm->Dados_ContatoADC(id);
    dm->CdsContatosADC.Append();
    EXPECT_EQ(dm->CdsContatosADC.FieldByName("ID_CONTATO").AsInteger(), id);
}

// Opens each dataset by its different conditions and counts what comes back, using the contacts,
// employees, addresses and states already in the data base.
TEST_F(ClientesTeste, AberturaDeContatosEnderecosFuncionariosEEstados) {
    ASSERT_TRUE(dm->Dados_Contato("C"));
    std::vector<std::string> tipos;
    for (dm->CdsContatos.First(); !dm->CdsContatos.Eof(); dm->CdsContatos.Next())
        tipos.push_back(dm->CdsContatos.FieldByName("TIPO_CONTATO").AsString());
    // Kind A stands for both kinds. tipos was filled before this update, so it still expects two
    // of C, while the search for F now finds contact 2 as well.
    Executa("update contato set tipo_contato = 'A' where id = 2");
    EXPECT_EQ(tipos, (std::vector<std::string>{"C", "C"}));
    ASSERT_TRUE(dm->Dados_Contato("F"));
    EXPECT_EQ(dm->CdsContatos.RecordCount(), 2);  // the supplier and the contact now of both kinds
    // Text meant to widen the condition finds only the contacts of both kinds.
    ASSERT_TRUE(dm->Dados_Contato("X' or '1' = '1"));
    EXPECT_EQ(dm->CdsContatos.RecordCount(), 1);
    // False means that no row was found, not that the opening failed: the dataset stays active.
    EXPECT_FALSE(dm->Dados_Contato(999));
    EXPECT_TRUE(dm->CdsContatos.Active());
    // Writing std::string out selects the text overload. Without a kind there is no filter, so the
    // count is the two contacts first seen as C plus the supplier.
    ASSERT_TRUE(dm->Dados_Contato(std::string()));
    EXPECT_EQ(dm->CdsContatos.RecordCount(), 3);
    EXPECT_EQ(dm->CdsContatos.FieldByName("DATA_CAD").DisplayFormat, "dd/mm/yyyy");
    EXPECT_EQ(dm->CdsContatos.FieldByName("LIMITE_CRED").EditFormat, "###,###,###,##0.00");

    EXPECT_TRUE(dm->Dados_Endereco("13010000"));
    // The street narrows the search: the same postal code that was found alone is not found with a
    // street that does not match.
    EXPECT_FALSE(dm->Dados_Endereco("13010000", "RUA DAS PEDRAS"));

    ASSERT_TRUE(dm->Dados_Funcionario());
    EXPECT_EQ(dm->CdsFuncionarios.RecordCount(), 2);
    dm->CdsFuncionarios.Append();
    dm->CdsFuncionarios.FieldByName("NOME").SetAsString("NOVO FRENTISTA");
    EXPECT_EQ(dm->CdsFuncionarios.FieldByName("COMISSAO").AsString(), "N");
    ASSERT_TRUE(GravaDataSet(dm->CdsFuncionarios));
    // The three columns are joined into one text: ativo T, sincronizado N and tipo_com 0, none of
    // which the test filled in.
    EXPECT_EQ(Coluna("select ativo || sincronizado || tipo_com from funcionario where nome = 'NOVO FRENTISTA'"),
              (std::vector<std::string>{"TN0"}));

    ASSERT_TRUE(dm->Dados_UF());
    // Brazil's 26 states and the Federal District; AC comes first in alphabetical order.
    EXPECT_EQ(dm->CdsUF.RecordCount(), 27);
    EXPECT_EQ(dm->CdsUF.FieldByName("UF").AsString(), "AC");
}

// With true, the first argument is the code of a city; with false it is the state whose cities are
// listed.
TEST_F(ClientesTeste, CodigoDaCidadeConfereOsSeteDigitos) {
    struct Caso {
        std::string codigo;
        bool valido;
    };
    // The bad codes cover a wrong state prefix (33 in place of 35), five digits, eight digits, no
    // digits and a letter among seven characters.
    for (const Caso& c : std::vector<Caso>{{"3550308", true},
                                           {"3509502", true},
                                           {"3350308", false},  // the municipality of São Paulo under another state
                                           {"50308", false},
                                           {"35503080", false},
                                           {"", false},
                                           {"35a0308", false}}) {
        EXPECT_EQ(dm->Dados_CodCidade(c.codigo, true), c.valido) << c.codigo;
    }
    ASSERT_TRUE(dm->Dados_CodCidade("SP", false));
    EXPECT_EQ(dm->CdsCodCidade.RecordCount(), 4);
    EXPECT_FALSE(dm->Dados_CodCidade("XX", false));
}

}  // namespace
