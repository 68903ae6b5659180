// The customer registration and lookup on the seed data base, with the
// address search against the simulated postal-code provider.
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmBuscaEnd.h"
#include "pos/uFrmCadastroCliente.h"
#include "pos/uFrmClientes.h"
#include "sim/CepSim.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"

namespace {

// GoogleTest builds a new fixture for every test, so each one has its own m and cep and its own
// list of messages. The bodies set fields and call the form's commands directly, then read the
// results back from the fields, from Avisos() or by SQL through m.Valor.
class Clientes : public ::testing::Test {
protected:
    // Both members are complete before this body runs, which is why cep.Url() and m.pasta.Path()
    // can be used here. The settings are written before any test creates a form, so the first
    // search already finds the simulator's address.
    Clientes() {
        m.dialogs->AcknowledgeMessages();
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("CEP", "URL_CEP", cep.Url());
        ini.WriteString("CEP", "ARQUIVO_CA", cep.ArquivoCA(m.pasta.Path()));
        // Bounds the wait for the provider. The case that calls cep.SetMudo(true) depends on it:
        // ConsultaCep has to come back with a message although no answer arrives.
        ini.WriteInteger("CEP", "TEMPO_LIMITE", 1000);
    }
    // setText moves no focus and sends no keys, so the checks made on leaving a field do not run
    // from here; a test that wants them calls SaiDocumento, SaiCEP or SaiCodCidade itself. campo
    // must be an existing key of Campos, as the widget is used at once.
    void Digita(TFrmCadastroCliente& cad, const char* campo, const char* valor) {
        cad.Campos[campo]->setText(QString::fromUtf8(valor));
    }
    // toStdString gives UTF-8, the encoding of the literals the tests compare with.
    std::string Texto(TFrmCadastroCliente& cad, const char* campo) { return cad.Campos[campo]->text().toStdString(); }
    // Ctrl+K with the postal code typed: the search runs and, with a row, Enter picks it.
    void ConsultaCep(TFrmCadastroCliente& cad) {
        // Set up before the command is called, because the search window opens inside
        // ActConsultarCepExecute and must be worked and closed from there; a line after the call
        // would come too late.
        postest::QuandoAbrir<TFrmBuscaEnd>([](TFrmBuscaEnd& b) {
            b.ActPesquisarExecute();
            // With no row there is nothing to pick, so the window is closed instead and the
            // address fields keep what they had.
            if (b.Linhas() > 0)
                b.EscolheLinha();
            else
                b.Close();
        });
        cad.ActConsultarCepExecute();
    }
    // Nothing in these tests clears the messages, so the list grows through a test: a later step
    // either expects all of them so far or compares the size with one taken before it.
    std::vector<std::string> Avisos() const { return m.dialogs->Texts(); }

    // Declared before cep, so it is built first and destroyed last; the simulator is gone before
    // the modules are.
    postest::Modulos m;
    sim::TCepSim cep;
};

TEST_F(Clientes, CadastroComEnderecoDoServicoEConsultaPorNomeECPF) {
    TFrmCadastroCliente cad;
    // Zero means a customer not yet stored; a successful ActConfirmarExecute replaces it with the
    // new row's id, which is what the tests look at to know that the save went through.
    cad.sIDCliente = 0;
    cad.Show();
    Digita(cad, "NOME", "ZULMIRA DE TESTE");
    // A CPF whose check digits hold: the weighted sum 221 leaves 1 when divided by 11, giving 0,
    // and the second sum 259 leaves 6, giving 5, hence the final 05.
    Digita(cad, "CNPJ_CPF", "390.533.447-05");
    EXPECT_TRUE(cad.SaiDocumento());
    Digita(cad, "CEP_END", "01310100");
    ConsultaCep(cad);
    // None of these four values was typed; they come from the row picked in the search. The house
    // number is not part of that row and is typed afterwards.
    EXPECT_EQ(Texto(cad, "ENDERECO"), "AVENIDA PAULISTA");
    EXPECT_EQ(Texto(cad, "BAIRRO_END"), "BELA VISTA");
    EXPECT_EQ(Texto(cad, "CIDADE_END"), "SAO PAULO");
    EXPECT_EQ(Texto(cad, "UF_END"), "SP");
    Digita(cad, "NUM_END", "1578");
    // The municipality code is required: ValidacoesDoCadastro shows the save refused without it.
    Digita(cad, "CODCIDADE", "3550308");
    EXPECT_TRUE(cad.SaiCodCidade());
    Digita(cad, "CEP_END_ENTREGA", "01001000");
    Digita(cad, "END_ENTREGA", "PRACA DA SE");
    Digita(cad, "NUM_END_ENTREGA", "1");
    Digita(cad, "BAIRRO_END_ENTREGA", "SE");
    Digita(cad, "CID_END_ENTREGA", "SAO PAULO");
    Digita(cad, "UF_END_ENT", "SP");
    cad.ActConfirmarExecute();
    // Everything below needs the id, so the test stops here if the save was refused and prints the
    // messages the form gave as the reason.
    ASSERT_GT(cad.sIDCliente, 0) << ::testing::PrintToString(Avisos());
    const std::string id = std::to_string(cad.sIDCliente);
    // One string checks seven columns at once. In SQL a null operand makes the whole concatenation
    // null, so a single column left unfilled fails the comparison. The document is expected with
    // the punctuation it was typed with.
    EXPECT_EQ(m.Valor("select nome || '|' || cnpj_cpf || '|' || endereco || '|' || num_end || '|' || cep_end || '|' || "
                      "end_entrega || '|' || cep_end_entrega from contato where id = " + id),
              "ZULMIRA DE TESTE|390.533.447-05|AVENIDA PAULISTA|1578|01310100|PRACA DA SE|01001000");
    // No row of dados_pdv may carry a mark other than 'N' after the save.
    EXPECT_EQ(m.Valor("select count(*) from dados_pdv where sincronizado <> 'N'"), "0");

    TFrmClientes consulta;
    consulta.sApenasConsulta = true;
    consulta.Show();
    // Runs one search and reduces it to a number: the ID of the current row, or 0 when nothing
    // matched, so that a miss can be compared like a hit.
    const auto procura = [&](const char* tipo, const char* texto) {
        consulta.CbxTipoPesq->setCurrentText(QString::fromUtf8(tipo));
        consulta.EdtLocalizar->setText(texto);
        consulta.ActLocalizarExecute();
        return consulta.CdsConsulta.IsEmpty() ? 0 : consulta.CdsConsulta.FieldByName("ID").AsInteger();
    };
    EXPECT_EQ(procura("Descrição", "ZULMI"), cad.sIDCliente);
    // The stored document has dots and a hyphen, yet the bare digits must find it; the punctuated
    // form is searched further down.
    EXPECT_EQ(procura("CPF/CNPJ", "39053344705"), cad.sIDCliente);
    EXPECT_EQ(procura("Código", id.c_str()), cad.sIDCliente);
    EXPECT_EQ(procura("Descrição", "XYZ"), 0);
    // Every contact listed, its name and document read whole in the grid.
    procura("Descrição", "");
    const QAbstractItemModel* grade = consulta.GridDados->model();
    for (int linha = 0; linha < grade->rowCount(); ++linha)
        for (int coluna : {1, 2}) {
            // The width the text needs in the grid's own font is compared with the column's width;
            // a narrower column would cut the text.
            const QString texto = grade->index(linha, coluna).data().toString();
            EXPECT_GE(consulta.GridDados->columnWidth(coluna), consulta.GridDados->fontMetrics().horizontalAdvance(texto))
                << texto.toStdString();
        }
    // The empty search above left the whole list loaded, so it is narrowed to this customer again
    // before a row is chosen.
    procura("CPF/CNPJ", "390.533.447-05");
    consulta.EscolheLinha();
    EXPECT_EQ(consulta.sCodCli, cad.sIDCliente);
}

// The state is picked from the list of states (code and name shown, the code stored); birth
// date and credit limit are kept in "Outros Dados".
TEST_F(Clientes, UFDaListaDeEstadosNascimentoELimiteDeCredito) {
    TFrmCadastroCliente cad;
    cad.sIDCliente = 0;
    cad.Show();
    // findChild looks up the Qt object name and gives null when there is none, hence the assertion
    // before the pointer is used.
    auto* uf = cad.findChild<QComboBox*>("CbxUF_END");
    ASSERT_NE(uf, nullptr);
    EXPECT_EQ(uf->count(), std::stoi(m.Valor("select count(*) from cod_uf_ibge")));
    // The combo's editor and the form's field are one widget, so a state picked from the list is
    // at once what Texto reads and what the save stores.
    EXPECT_EQ(uf->lineEdit(), cad.Campos["UF_END"]);
    const int mg = uf->findText("MG");
    ASSERT_GE(mg, 0);
    // Column 0 of the list's model holds the code, found by findText above, and column 1 the name.
    EXPECT_EQ(uf->model()->index(mg, 1).data().toString().toStdString(), m.Valor("select descricao from cod_uf_ibge where uf = 'MG'"));
    uf->setCurrentIndex(mg);
    uf->setFocus();
    QKeyEvent baixo(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(uf, &baixo);  // the next state of the list
    // Taken from the list rather than written out, so the test holds whatever state follows MG,
    // provided that MG is not the last row.
    const std::string escolhida = uf->itemText(mg + 1).toStdString();
    EXPECT_EQ(Texto(cad, "UF_END"), escolhida);
    Digita(cad, "NOME", "JOANA DE TESTE");
    Digita(cad, "CNPJ_CPF", "390.533.447-05");
    Digita(cad, "CODCIDADE", "3550308");
    Digita(cad, "DATA_NASC", "15/03/1980");
    // Typed with a decimal comma; the cast to numeric(9,2) below reads it back as 1500.50.
    Digita(cad, "LIMITE_CRED", "1500,5");
    cad.PgCliente->setCurrentIndex(2);
    postest::Captura(cad, "cliente_outros_dados");
    cad.PgCliente->setCurrentIndex(0);
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QWidget* foco = QApplication::focusWidget();
    // F4 goes where a real key press would, to the focused widget, but only if that widget belongs
    // to this form; with no focus, or focus in another window, the form itself receives it.
    QApplication::sendEvent(foco && foco->window() == &cad ? foco : static_cast<QWidget*>(&cad), &f4);
    ASSERT_GT(cad.sIDCliente, 0) << ::testing::PrintToString(Avisos());
    EXPECT_EQ(m.Valor("select uf_end || '|' || cast(data_nasc as date) || '|' || cast(limite_cred as numeric(9,2)) "
                      "from contato where id = " + std::to_string(cad.sIDCliente)),
              escolhida + "|1980-03-15|1500.50");
    // Loaded again as they were stored.
    TFrmCadastroCliente outra;
    // The id is set before Show, so the form opens on the stored customer instead of a blank one.
    outra.sIDCliente = cad.sIDCliente;
    outra.Show();
    EXPECT_EQ(Texto(outra, "UF_END"), escolhida);
    // Only the first ten characters, the date itself, are compared, whatever may follow them in
    // the field.
    EXPECT_EQ(Texto(outra, "DATA_NASC").substr(0, 10), "15/03/1980");
    auto* lista = outra.findChild<QComboBox*>("CbxUF_END");
    lista->showPopup();
    // An open popup is a window of its own, so the picture is taken of the window holding the
    // list's view, not of the form.
    postest::Captura(*lista->view()->window(), "cliente_lista_uf");
    lista->hidePopup();
    outra.DataWork->Cancel();
}

TEST_F(Clientes, CepDesconhecidoFalhaESilencioDeixamOsCamposParaDigitar) {
    // Makes the provider answer this one code with an error; the other codes keep their normal
    // answers.
    cep.Falha("99999999");
    TFrmCadastroCliente cad;
    cad.Show();
    Digita(cad, "ENDERECO", "RUA DIGITADA");
    Digita(cad, "CEP_END", "02222222");
    ConsultaCep(cad);
    // The address typed before the search must survive it, here and in the two failures below.
    EXPECT_EQ(Texto(cad, "ENDERECO"), "RUA DIGITADA");
    EXPECT_TRUE(Avisos().empty());  // an unknown code shows nothing

    Digita(cad, "CEP_END", "99999999");
    ConsultaCep(cad);
    EXPECT_EQ(Texto(cad, "ENDERECO"), "RUA DIGITADA");
    // The provider's own text reaches the operator. As the list holds this message alone, it also
    // shows again that the unknown code added none.
    EXPECT_EQ(Avisos(), std::vector<std::string>{"Erro interno do servidor de CEP"});

    cep.SetMudo(true);
    Digita(cad, "CEP_END", "01310100");
    // The message of the failed search is still in the list, so the silent case is measured as one
    // more than this count.
    const size_t antes = Avisos().size();
    ConsultaCep(cad);
    EXPECT_EQ(Texto(cad, "ENDERECO"), "RUA DIGITADA");
    ASSERT_EQ(Avisos().size(), antes + 1);
    EXPECT_FALSE(Avisos().back().empty());
    cad.DataWork->Cancel();
}

TEST_F(Clientes, ValidacoesDoCadastro) {
    TFrmCadastroCliente cad;
    cad.Show();
    // A CPF has 11 digits and a CNPJ 14, so 13 can be neither.
    Digita(cad, "CNPJ_CPF", "1234567890123");  // 13 digits
    EXPECT_FALSE(cad.SaiDocumento());
    // A CNPJ whose check digits hold: the sum 102 leaves 3 when divided by 11, giving 8, and the
    // sum 120 leaves 10, giving 1, hence 81.
    Digita(cad, "CNPJ_CPF", "11.222.333/0001-81");
    EXPECT_TRUE(cad.SaiDocumento());
    Digita(cad, "CEP_END", "01001-000");
    // Punctuation accepted in a document is refused in a postal code. The argument is false for
    // CEP_END; the delivery code is checked with true in a later test.
    EXPECT_FALSE(cad.SaiCEP(false));
    Digita(cad, "CODCIDADE", "9999999");
    EXPECT_FALSE(cad.SaiCodCidade());
    // SaiCodCidade is not called for the empty code, since that would open the municipality
    // search; here the save itself has to notice that the code is missing.
    Digita(cad, "CODCIDADE", "");
    Digita(cad, "NOME", "SEM MUNICIPIO");
    cad.ActConfirmarExecute();
    // Four refusals in the order they were provoked; the valid CNPJ between them adds nothing.
    EXPECT_EQ(Avisos(), (std::vector<std::string>{"O Documento informado é inválido. Verifique!!!",
                                                  "No CEP deve ser informado apenas numeros!!!",
                                                  "O código da cidade informado é inválido. Verifique!!!",
                                                  "É necessário validar o codigo do município do cliente!"}));
    EXPECT_EQ(cad.sIDCliente, 0);
    cad.DataWork->Cancel();
}

}  // namespace

namespace {

TEST_F(Clientes, EnderecoLocalMunicipioEContatosAdicionais) {
    // Puts the address in the local table directly, so the list opened further down has a row to
    // offer.
    DmClientes->Grava_Endereco("01310100", "AVENIDA PAULISTA", "BELA VISTA", "SAO PAULO", "SP");
    TFrmCadastroCliente cad;
    cad.Show();
    // Additional contacts hang on a customer's id, so the command is refused while this form has
    // none.
    cad.ActContatosADCExecute();
    EXPECT_EQ(Avisos().back(), "É necessário inserir contato antes dos adcionais!!!");

    // A postal code of the local table: Enter in the list takes its address.
    Digita(cad, "CEP_END_ENTREGA", "01310100");
    // The key is sent to the grid itself, as Enter there is what takes the row; the window opens
    // inside SaiCEP below.
    postest::QuandoAbrir<TFrmSelEndereco>([](TFrmSelEndereco& s) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(s.GridEndereco, &enter);
    });
    EXPECT_TRUE(cad.SaiCEP(true));
    EXPECT_EQ(Texto(cad, "END_ENTREGA"), "AVENIDA PAULISTA");
    EXPECT_EQ(Texto(cad, "UF_END_ENT"), "SP");

    // An empty municipality code opens the search.
    Digita(cad, "CODCIDADE", "");
    postest::QuandoAbrir<TFrmMunicipio>([](TFrmMunicipio& mun) {
        mun.CbxUF->setCurrentText("SP");
        // Part of the name in lower case is enough to find the city within the chosen state.
        mun.EdtCidade->setText("paulo");
        mun.Localizar();
        mun.EscolheLinha();
    });
    EXPECT_TRUE(cad.SaiCodCidade());
    EXPECT_EQ(Texto(cad, "CODCIDADE"), "3550308");

    Digita(cad, "NOME", "CLIENTE COM CONTATOS");
    Digita(cad, "CNPJ_CPF", "390.533.447-05");
    cad.ActConfirmarExecute();
    ASSERT_GT(cad.sIDCliente, 0);
    // The contacts are added from a second form opened on the stored id, the situation the refusal
    // at the start of the test asked for.
    TFrmCadastroCliente outra;
    outra.sIDCliente = cad.sIDCliente;
    outra.Show();
    postest::QuandoAbrir<TFrmContatosADC>([](TFrmContatosADC& adc) {
        adc.ActIncluirExecute();
        adc.Campos["NOME"]->setText("JOAO DO FINANCEIRO");
        adc.Campos["RAMAL"]->setText("21");
        adc.ActConfirmarExecute();
        adc.Close();
    });
    outra.ActContatosADCExecute();
    EXPECT_EQ(m.Valor("select nome || '|' || ramal from contato_adc where id_contato = " +
                      std::to_string(cad.sIDCliente)),
              "JOAO DO FINANCEIRO|21");
    outra.DataWork->Cancel();
}

}  // namespace

namespace {

TEST_F(Clientes, PesquisaNoCadastroEExclusaoNaConsulta) {
    TFrmCadastroCliente cad;
    cad.Show();
    // The lookup opened from the registration form is the same window used alone below; the row
    // chosen in it becomes the customer being edited.
    postest::QuandoAbrir<TFrmClientes>([](TFrmClientes& c) {
        c.CbxTipoPesq->setCurrentText(QString::fromUtf8("Código"));
        c.EdtLocalizar->setText("2");
        c.ActLocalizarExecute();
        c.EscolheLinha();
    });
    cad.ActPesquisarExecute();
    EXPECT_EQ(cad.Campos["ID"]->text().toStdString(), "2");
    // The chosen customer is open for editing, so the test cancels that edit before going on.
    EXPECT_EQ(cad.DataWork->State(), db::TDataSetState::dsEdit);
    cad.DataWork->Cancel();

    // Inserted by SQL, so the deletion acts on a row of its own and not on a seeded customer.
    m.Exec("insert into contato (id, nome, ativo, tipo_contato) values (90, 'CLIENTE A EXCLUIR', 'T', 'C')");
    TFrmClientes consulta;
    consulta.Show();
    consulta.CbxTipoPesq->setCurrentText(QString::fromUtf8("Código"));
    consulta.EdtLocalizar->setText("abc");
    consulta.ActLocalizarExecute();  // not a number: the conversion error is shown
    // A count of one also shows that the successful lookup in the first half gave no message.
    EXPECT_EQ(Avisos().size(), 1u);
    consulta.EdtLocalizar->setText("90");
    consulta.ActLocalizarExecute();
    // The answer is prepared before the command, because the question is asked inside
    // ActExcluirExecute; No must leave the row in the table.
    m.dialogs->Answer(ui::mrNo);
    consulta.ActExcluirExecute();
    EXPECT_EQ(m.Valor("select count(*) from contato where id = 90"), "1");
    m.dialogs->Answer(ui::mrYes);
    consulta.ActExcluirExecute();
    EXPECT_EQ(m.Valor("select count(*) from contato where id = 90"), "0");
    // The search had matched this one row, so the list is empty once it is deleted.
    EXPECT_TRUE(consulta.CdsConsulta.IsEmpty());
}

}  // namespace

namespace {

// The customer lookup and registration by keys alone: Alt+N opens a new customer, Enter moves
// from each field to the next (the name is not run into the document), F4 saves; Tab leaves
// the grid for the buttons and Esc closes the lookup.
TEST_F(Clientes, ConsultaECadastroPeloTeclado) {
    TFrmClientes consulta;
    consulta.Show();
    // Keys are sent to QApplication::focusWidget(), which exists only while a window of the
    // application is active.
    QApplication::setActiveWindow(&consulta);
    consulta.GridDados->setFocus();
    std::vector<std::string> botoes;
    // Twelve presses at most: if the buttons cannot be reached, the loop ends and the comparison
    // fails instead of running on.
    for (int i = 0; i < 12 && botoes.size() < 5; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        // The cast gives null for anything that is not a button, so other widgets passed on the
        // way are not recorded; the & marking a shortcut letter is taken off the caption.
        if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget()))
            botoes.push_back(b->text().remove('&').toStdString());
    }
    EXPECT_EQ(botoes, (std::vector<std::string>{"Novo", "Alterar", "Excluir", "Imprimir", "Fechar"}));
    std::string nome, documento;
    // Runs while Alt+N is being handled further down, so nome and documento are still alive and
    // already filled when that call returns.
    postest::QuandoAbrir<TFrmCadastroCliente>([&](TFrmCadastroCliente& cad) {
        QApplication::setActiveWindow(&cad);
        ui::DigitaTexto("JOAO TESTE", true);
        // Lands in the document field only if the Enter after the name moved the focus there; both
        // fields are read next to prove it.
        ui::DigitaTexto("11144477735", true);
        nome = Texto(cad, "NOME");
        documento = Texto(cad, "CNPJ_CPF");
        Digita(cad, "CODCIDADE", "3550308");
        ui::PressionaTecla(&cad, "<F4>");
        // Still visible means that the save was refused. The form is then cancelled and closed so
        // that Alt+N can return, and the failure shows in the count of stored rows.
        if (cad.isVisible()) {
            cad.DataWork->Cancel();
            cad.Close();
        }
    });
    ui::PressionaTecla(&consulta, "<ALT+N>");
    EXPECT_EQ(nome, "JOAO TESTE");
    EXPECT_EQ(documento, "11144477735");
    EXPECT_EQ(m.Valor("select count(*) from contato where nome = 'JOAO TESTE' and cnpj_cpf = '11144477735'"), "1")
        << ::testing::PrintToString(Avisos());
    ui::PressionaTecla(&consulta, "<ESC>");
    EXPECT_FALSE(consulta.isVisible());
}

}  // namespace
