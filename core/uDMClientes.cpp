/*
 * Wires ten chains of query, provider and client data set for users, rights, contacts, addresses,
 * employees and IBGE codes, and keeps the row rules in their events. Each Dados_ opener runs its
 * data set again with its own SQL and parameters, so rows and current row are state shared by the
 * methods. Rows are posted to the client data set first and then handed to GravaDataSet.
 * PreparaAcessoInicial comes before the login; ConfereLogin then leaves CdsUsuarios on the user
 * that ConfereSenha and AlteraSenha work on. Passwords are assigned as typed and take their stored
 * form in the BeforePost event.
 */
#include "core/uDMClientes.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <memory>

#include "core/uDmConexao.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "platform/ini/IniFiles.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"

TDmClientes* DmClientes = nullptr;

namespace {

// Key byte of user passwords, shared by the store, the login and the release.
// Printable ASCII stays printable ASCII under it.
const unsigned char kChaveSenha = 0x1F;
const char* const kPerfilPadrao = "ADMINISTRADOR";

// Called from the OnNewRecord events, so a row has its ID as soon as it is appended and other rows
// can refer to it before it is saved.
void NovoID(db::TDataSet& ds, const char* gerador) { ds.FieldByName("ID").SetAsInteger(GeraID(gerador)); }

// A field holding only blanks counts as empty, just like a null one.
bool Vazio(const db::TField& f) { return f.IsNull() || rtl::Trim(f.AsString()).empty(); }

// The component name of a menu entry: its action's, else its submenu's.
std::string NomeItem(const QAction* a) {
    // The name returned here is stored as NOME of the registered item and later copied to MENUITEM
    // of the permissions, so renaming an action or submenu detaches it from the rows already
    // stored.
    QString nome = a->objectName();
    if (nome.isEmpty() && a->menu()) nome = a->menu()->objectName();
    return nome.toStdString();
}

}  // namespace

// The mask is copied once, before DataModuleCreate wires the events that use it. Without DmQuendor
// or its printer layer the fixed mask with two decimals applies.
TDmClientes::TDmClientes()
    : FMascaraDec(DmQuendor && DmQuendor->PAFECF ? DmQuendor->PAFECF->gMascaraDec
                                                 : std::string("###,###,###,##0.00")) {
    DmClientes = this;
    DataModuleCreate();
}

TDmClientes::~TDmClientes() {
    // Cleared only while it still points here: if a second instance has taken the pointer over,
    // destroying the first must not take it away.
    if (DmClientes == this) DmClientes = nullptr;
}

// The SQL given here is the one the chain is wired with; the openers pass their own text to
// ReabreDataSet. The AfterOpen event captures this module and applies the field formats again
// after each opening.
void TDmClientes::Liga(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
                       const char* sql) {
    LigaCadeia(qry, dsp, cds, tabela, {sql});
    cds.AfterOpen = [this](db::TDataSet& ds) { ConfiguraFormatos(ds); };
}

void TDmClientes::DataModuleCreate() {
    Liga(QryUsuarios, DspUsuarios, CdsUsuarios, "USUARIOS", "select * from usuarios");
    Liga(QryUsuariosPerfil, DspUsuariosPerfil, CdsUsuariosPerfil, "USUARIOS_PERFIL", "select * from usuarios_perfil");
    Liga(QryUsuariosPermissoes, DspUsuariosPermissoes, CdsUsuariosPermissoes, "USUARIOS_PERMISSOES",
         "select * from usuarios_permissoes where id_perfil = :pIDPerfil");
    Liga(QryUsuariosItens, DspUsuariosItens, CdsUsuariosItens, "USUARIOS_ITENS",
         "select * from usuarios_itens where nome_app = :pNomeApp");
    Liga(QryContatos, DspContatos, CdsContatos, "CONTATO", "select * from contato where id = :pID");
    Liga(QryContatosADC, DspContatosADC, CdsContatosADC, "CONTATO_ADC",
         "select * from contato_adc where id_contato = :pID");
    Liga(QryEndereco, DspEndereco, CdsEndereco, "ENDERECO", "select * from endereco where cep = :pCep");
    Liga(QryFuncionarios, DspFuncionarios, CdsFuncionarios, "FUNCIONARIO", "select * from funcionario");
    // The two IBGE code tables are only read in this module, and they are wired without a table
    // name.
    Liga(QryUF, DspUF, CdsUF, nullptr, "select * from cod_uf_ibge order by uf");
    Liga(QryCodCidade, DspCodCidade, CdsCodCidade, nullptr, "select * from cod_mun_ibge c where c.uf_sigla = :pUF");

    CdsUsuarios.OnNewRecord = [](db::TDataSet& ds) {
        NovoID(ds, "USUARIOS");
        ds.FieldByName("TIPO_USUARIO").SetAsInteger(0);
    };
    // Remembers the stored password before the edit can change it; CdsUsuariosBeforePost compares
    // against it to tell whether a new one was typed.
    CdsUsuarios.BeforeEdit = [this](db::TDataSet& ds) { FSenhaNaEdicao = ds.FieldByName("SENHA").AsString(); };
    CdsUsuarios.BeforePost = [this](db::TDataSet& ds) { CdsUsuariosBeforePost(ds); };
    CdsUsuariosPerfil.OnNewRecord = [](db::TDataSet& ds) { NovoID(ds, "USUARIOS_PERFIL"); };
    CdsUsuariosItens.OnNewRecord = [](db::TDataSet& ds) { NovoID(ds, "USUARIOS_ITENS"); };
    CdsUsuariosPermissoes.OnNewRecord = [this](db::TDataSet& ds) {
        NovoID(ds, "USUARIOS_PERMISSOES");
        // The new row takes the current profile as a default, when there is one.
        // Insere_PermissoesPerfil overwrites it with the profile it was asked for.
        if (CdsUsuariosPerfil.Active() && !CdsUsuariosPerfil.IsEmpty())
            ds.FieldByName("ID_PERFIL").SetAsInteger(CdsUsuariosPerfil.FieldByName("ID").AsInteger());
    };

    CdsContatos.OnNewRecord = [](db::TDataSet& ds) {
        NovoID(ds, "CONTATO");
        ds.FieldByName("ATIVO").SetAsString("T");
        ds.FieldByName("DATA_CAD").SetAsDateTime(DataAtual());
        // Type A is the one that Dados_Contato by type returns along with the requested type, so a
        // new contact shows up in those lists until its type is changed.
        ds.FieldByName("TIPO_CONTATO").SetAsString("A");
    };
    CdsContatos.BeforePost = [this](db::TDataSet& ds) { CdsContatosBeforePost(ds); };
    CdsContatosADC.OnNewRecord = [this](db::TDataSet& ds) {
        NovoID(ds, "CONTATO_ADC");
        // A further person belongs to the contact that is current when the row is appended, so
        // CdsContatos must already stand on the right one.
        if (CdsContatos.Active() && !CdsContatos.IsEmpty())
            ds.FieldByName("ID_CONTATO").SetAsInteger(CdsContatos.FieldByName("ID").AsInteger());
    };
    CdsEndereco.OnNewRecord = [](db::TDataSet& ds) { NovoID(ds, "ENDERECO"); };
    CdsFuncionarios.OnNewRecord = [](db::TDataSet& ds) {
        NovoID(ds, "FUNCIONARIO");
        ds.FieldByName("ATIVO").SetAsString("T");
        ds.FieldByName("COMISSAO").SetAsString("N");
        ds.FieldByName("TIPO_COM").SetAsInteger(0);
    };
    // Runs on every post, so a new employee and an edited one both end up with SINCRONIZADO "N".
    CdsFuncionarios.BeforePost = [](db::TDataSet& ds) { ds.FieldByName("SINCRONIZADO").SetAsString("N"); };
}

// Tells the data sets apart by address, so only the module's own contacts and employees get
// formats. Fields are sought with FindField, and one that the query did not bring is passed over.
void TDmClientes::ConfiguraFormatos(db::TDataSet& ds) {
    auto data = [&](const char* nome) {
        if (db::TField* f = ds.FindField(nome)) {
            f->DisplayFormat = "dd/mm/yyyy";
            f->EditMask = "!99/99/0000;1; ";
        }
    };
    auto valor = [&](const char* nome) {
        if (db::TField* f = ds.FindField(nome)) f->DisplayFormat = f->EditFormat = FMascaraDec;
    };
    if (&ds == &CdsContatos) {
        data("DATA_CAD");
        data("DATA_NASC");
        valor("LIMITE_CRED");
    } else if (&ds == &CdsFuncionarios) {
        data("DATA_NASC");
        data("DATA_ADMISSAO");
        data("DATA_DEMISSAO");
        valor("SALARIO");
    }
}

// ---------------------------------------------------------------- users and rights

bool TDmClientes::Dados_Usuarios() { return ReabreDataSet(CdsUsuarios, {"select * from usuarios"}); }

// Only the column is upper-cased in the SQL, not the argument: "maria" would miss the user MARIA,
// while "MARIA" finds a name stored in either case.
bool TDmClientes::Dados_Usuarios(const std::string& fUsuario) {
    return ReabreDataSet(CdsUsuarios, {"select * from usuarios", "where upper(usuarios.usuario) = :pUsuario"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pUsuario").SetAsString(fUsuario); });
}

bool TDmClientes::Dados_Perfil() { return ReabreDataSet(CdsUsuariosPerfil, {"select * from usuarios_perfil"}); }

bool TDmClientes::Dados_Permissoes(int fIDPerfil) {
    return ReabreDataSet(CdsUsuariosPermissoes,
                  {"select * from usuarios_permissoes", "where usuarios_permissoes.id_perfil = :pIDPerfil"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pIDPerfil").SetAsInteger(fIDPerfil); });
}

// Fills the same data set as the opener without an application, so each call replaces the rows of
// the other. Unlike the user opener, it upper-cases its text argument itself.
bool TDmClientes::Dados_Permissoes(int fIDPerfil, const std::string& pNomeApp) {
    return ReabreDataSet(CdsUsuariosPermissoes,
                  {"select * from usuarios_permissoes", "where usuarios_permissoes.id_perfil = :pIDPerfil",
                   "and upper(usuarios_permissoes.nome_app) = :pNomeApp"},
                  [&](db::TSQLQuery& q) {
                      q.ParamByName("pIDPerfil").SetAsInteger(fIDPerfil);
                      q.ParamByName("pNomeApp").SetAsString(rtl::AnsiUpperCase(pNomeApp));
                  });
}

bool TDmClientes::Dados_UsuariosItens(const std::string& pNomeApp) {
    return ReabreDataSet(CdsUsuariosItens, {"select * from usuarios_itens", "where upper(usuarios_itens.nome_app) = :pNomeapp"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pNomeapp").SetAsString(rtl::AnsiUpperCase(pNomeApp)); });
}

// Saves each item on its own, so one refused row does not take the others with it. The data set is
// opened only when closed, which spares a query per item during the menu walk.
void TDmClientes::Insere_RegistroPerfil(const std::string& fNome, const std::string& fDescricao, int fNivel) {
    if (!CdsUsuariosItens.Active()) Dados_UsuariosItens(NomeAplicacao);
    CdsUsuariosItens.Append();
    CdsUsuariosItens.FieldByName("DESCRICAO").SetAsString(fDescricao);
    CdsUsuariosItens.FieldByName("NOME").SetAsString(fNome);
    CdsUsuariosItens.FieldByName("NOME_APP").SetAsString(NomeAplicacao);
    CdsUsuariosItens.FieldByName("NIVEL").SetAsInteger(fNivel);
    CdsUsuariosItens.Post();
    // A row the data base refused is dropped, or every later item would fail with it.
    if (!GravaDataSet(CdsUsuariosItens)) CdsUsuariosItens.CancelUpdates();
}

// Registers an entry before going down into its submenu, so parents come before their children.
bool TDmClientes::Grava_ItemsMenu(QMenuBar* fMenu) {
    if (!fMenu) return false;
    try {
        // Levels 1 to 3; a separator is not registered, but what hangs below it is walked.
        std::function<void(const QList<QAction*>&, int)> registra = [&](const QList<QAction*>& itens, int nivel) {
            for (const QAction* a : itens) {
                const std::string texto = RemoveEComercial(a->text().toStdString());
                if (!a->isSeparator() && texto != "-") Insere_RegistroPerfil(NomeItem(a), texto, nivel);
                // Entries of level 3 are registered but their submenus are not opened: in A > B >
                // C > D, the first three are stored with levels 1, 2 and 3, and D is left out.
                if (nivel < 3 && a->menu()) registra(a->menu()->actions(), nivel + 1);
            }
        };
        registra(fMenu->actions(), 1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Appends without looking for rows that already exist, so a second call for the same profile would
// double them. PreparaPermissoesPerfil makes that check first.
void TDmClientes::Insere_PermissoesPerfil(int fIDPerfil) {
    Dados_UsuariosItens(NomeAplicacao);
    Dados_Permissoes(fIDPerfil);
    // Every profile that logs in on a till gets every item: the till has no permission editor.
    for (CdsUsuariosItens.First(); !CdsUsuariosItens.Eof(); CdsUsuariosItens.Next()) {
        CdsUsuariosPermissoes.Append();
        CdsUsuariosPermissoes.FieldByName("ID_PERFIL").SetAsInteger(fIDPerfil);
        CdsUsuariosPermissoes.FieldByName("MENUITEM").SetAsString(CdsUsuariosItens.FieldByName("NOME").AsString());
        CdsUsuariosPermissoes.FieldByName("DESCRICAO")
            .SetAsString(CdsUsuariosItens.FieldByName("DESCRICAO").AsString());
        CdsUsuariosPermissoes.FieldByName("PERMITE").SetAsString("S");
        CdsUsuariosPermissoes.FieldByName("NOME_APP").SetAsString(NomeAplicacao);
        CdsUsuariosPermissoes.Post();
    }
    // The loop only posts to the client data set; all the rows go to the data base together here.
    GravaDataSet(CdsUsuariosPermissoes);
}

bool TDmClientes::Adiciona_PerfilPadrao() {
    Dados_Perfil();
    CdsUsuariosPerfil.Append();
    CdsUsuariosPerfil.FieldByName("DESCRICAO").SetAsString(kPerfilPadrao);
    CdsUsuariosPerfil.FieldByName("ATIVO").SetAsString("T");
    CdsUsuariosPerfil.Post();
    const bool gravou = GravaDataSet(CdsUsuariosPerfil);
    // The appended row is still current, so its ID becomes the profile in use, and
    // Adciona_UsuarioPadrao can read it from the same row.
    IdPerfilUsuario = CdsUsuariosPerfil.FieldByName("ID").AsInteger();
    return gravou;
}

// Needs CdsUsuariosPerfil open on the profile the user is to get. The password is assigned
// unscrambled because Post runs CdsUsuariosBeforePost, which scrambles it.
bool TDmClientes::Adciona_UsuarioPadrao() {
    try {
        if (!CdsUsuarios.Active()) Dados_Usuarios();
        CdsUsuarios.Append();
        CdsUsuarios.FieldByName("USUARIO").SetAsString("ADMIN");
        CdsUsuarios.FieldByName("SENHA").SetAsString(SenhaInicialAdministrador());
        CdsUsuarios.FieldByName("ATIVO").SetAsString("T");
        CdsUsuarios.FieldByName("ID_PERFIL").SetAsInteger(CdsUsuariosPerfil.FieldByName("ID").AsInteger());
        CdsUsuarios.Post();
        return GravaDataSet(CdsUsuarios);
    } catch (const std::exception&) {
        return false;
    }
}

// The order matters: permissions are copied from the registered items and need a profile ID, and
// the default user takes its profile from the current row of CdsUsuariosPerfil. When profiles
// already exist, the row current after opening is used.
void TDmClientes::PreparaAcessoInicial(QMenuBar* fMenu) {
    if (!Dados_UsuariosItens(NomeAplicacao)) Grava_ItemsMenu(fMenu);
    if (Dados_Perfil())
        IdPerfilUsuario = CdsUsuariosPerfil.FieldByName("ID").AsInteger();
    else
        Adiciona_PerfilPadrao();
    PreparaPermissoesPerfil(IdPerfilUsuario);
    if (!Dados_Usuarios()) Adciona_UsuarioPadrao();
}

void TDmClientes::PreparaPermissoesPerfil(int fIDPerfil) {
    // One permission row for this application is enough to leave the profile as it is.
    if (!Dados_Permissoes(fIDPerfil, NomeAplicacao)) Insere_PermissoesPerfil(fIDPerfil);
}

void TDmClientes::CdsUsuariosBeforePost(db::TDataSet& ds) {
    // Only a password typed in this edit is scrambled: the stored one would be unscrambled by a second pass.
    db::TField& senha = ds.FieldByName("SENHA");
    // An insert is tested first because FSenhaNaEdicao is set only by BeforeEdit and may still
    // hold the password of a user edited earlier. In an edit that changes only ATIVO, for example,
    // SENHA equals the remembered text and stays untouched.
    if (ds.State() == db::TDataSetState::dsInsert || senha.AsString() != FSenhaNaEdicao)
        senha.SetAsString(CodificaSenha(senha.AsString()));
}

std::string TDmClientes::CodificaSenha(const std::string& fSenha) { return CodificaTexto(fSenha, kChaveSenha); }

// The file is read at each call, so a changed key counts from the next call on. It does not alter
// the password already stored for a user.
std::string TDmClientes::SenhaInicialAdministrador() {
    ini::TMemIniFile ini(TDmConexao::ArquivoConfig());
    return ini.ReadString("USUARIOS", "SENHA_INICIAL", "864");
}

// The typed text is scrambled and compared with the stored form; the stored password is never
// turned back. With no current user the answer is false.
bool TDmClientes::ConfereSenha(const std::string& fSenha) {
    return CdsUsuarios.Active() && !CdsUsuarios.IsEmpty() &&
           CodificaSenha(fSenha) == CdsUsuarios.FieldByName("SENHA").AsString();
}

// The checks run in this order: a deactivated user gets rlDesativado whatever the password, and
// rlTrocarSenha is given only after the password has matched.
TResultadoLogin TDmClientes::ConfereLogin(const std::string& fUsuario, const std::string& fSenha) {
    if (!Dados_Usuarios(rtl::AnsiUpperCase(fUsuario))) return TResultadoLogin::rlInvalido;
    if (CdsUsuarios.FieldByName("ATIVO").AsString() == "F") return TResultadoLogin::rlDesativado;
    if (!ConfereSenha(fSenha)) return TResultadoLogin::rlInvalido;
    return fSenha == SenhaInicialAdministrador() ? TResultadoLogin::rlTrocarSenha : TResultadoLogin::rlAceito;
}

// The first rule that fails sets Mensagem, and an empty Mensagem afterwards means all passed: 20
// characters are accepted, 21 refused. The initial password is refused because ConfereLogin would
// go on answering rlTrocarSenha.
bool TDmClientes::AlteraSenha(const std::string& fNovaSenha, std::string& Mensagem) {
    Mensagem.clear();
    if (!CdsUsuarios.Active() || CdsUsuarios.IsEmpty())
        Mensagem = "Usuário não encontrado. Verifique!!!";
    else if (rtl::Trim(fNovaSenha).empty())
        Mensagem = "A nova senha não pode ficar em branco. Verifique!!!";
    else if (rtl::Length(fNovaSenha) > 20)
        Mensagem = "A senha deve ter no máximo 20 caracteres. Verifique!!!";
    else if (fNovaSenha == SenhaInicialAdministrador())
        Mensagem = "A nova senha deve ser diferente da senha inicial. Verifique!!!";
    if (!Mensagem.empty()) return false;
    // Edit must come before the assignment so that BeforeEdit keeps the old password and Post sees
    // a change to scramble. When the save itself fails, the result is false with Mensagem empty.
    CdsUsuarios.Edit();
    CdsUsuarios.FieldByName("SENHA").SetAsString(fNovaSenha);
    CdsUsuarios.Post();
    return GravaDataSet(CdsUsuarios);
}

// ---------------------------------------------------------------- contacts and codes

bool TDmClientes::Dados_Contato(int fID) {
    return ReabreDataSet(CdsContatos, {"select * from contato", "where contato.id = :pID"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

// An empty type lists all contacts. Otherwise those of type A are added to the requested ones: "C"
// returns the rows of type C and of type A.
bool TDmClientes::Dados_Contato(const std::string& fTipoContato) {
    if (fTipoContato.empty()) return ReabreDataSet(CdsContatos, {"select * from contato"});
    return ReabreDataSet(CdsContatos,
                  {"select * from contato", "where (contato.tipo_contato = :pTipo or contato.tipo_contato = 'A')"},
                  [&](db::TSQLQuery& q) {
                      // The column holds one letter: a longer text matches no contact.
                      q.ParamByName("pTipo").SetAsString(rtl::Length(fTipoContato) == 1 ? fTipoContato : "");
                  });
}

bool TDmClientes::Dados_ContatoADC(int fID) {
    return ReabreDataSet(CdsContatosADC, {"select * from contato_adc", "where contato_adc.id_contato = :pID"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fID); });
}

bool TDmClientes::Dados_Endereco(const std::string& fCep) {
    return ReabreDataSet(CdsEndereco, {"select * from endereco", "where endereco.cep = :pCep"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pCep").SetAsString(fCep); });
}

bool TDmClientes::Dados_Endereco(const std::string& fCep, const std::string& fRua) {
    return ReabreDataSet(CdsEndereco, {"select * from endereco", "where endereco.cep = :pCep", "and endereco.endereco = :pRua"},
                  [&](db::TSQLQuery& q) {
                      q.ParamByName("pCep").SetAsString(fCep);
                      q.ParamByName("pRua").SetAsString(fRua);
                  });
}

bool TDmClientes::Dados_Funcionario() { return ReabreDataSet(CdsFuncionarios, {"select * from funcionario"}); }

bool TDmClientes::Dados_UF() { return ReabreDataSet(CdsUF, {"select * from cod_uf_ibge", "order by uf"}); }

// The parameter pUF has two meanings: the state abbreviation in the first query, the municipality
// part of the code in the second.
bool TDmClientes::Dados_CodCidade(const std::string& pNome, bool ValidarCidade) {
    if (!ValidarCidade)
        return ReabreDataSet(CdsCodCidade, {"select * from cod_mun_ibge c", "where c.uf_sigla = :pUF"},
                      [&](db::TSQLQuery& q) { q.ParamByName("pUF").SetAsString(pNome); });
    // The whole code: two digits of the state and five of the municipality.
    const std::string codigo = rtl::Trim(pNome);
    // Blanks around the code are dropped, then exactly seven digits are required: " 3550308 " is
    // split into "35" and "50308", while "355030" leaves both parameters empty.
    const bool valido = codigo.size() == 7 && SomenteNumeros(codigo) == codigo;
    return ReabreDataSet(CdsCodCidade, {"select * from cod_mun_ibge c", "where c.cod_uf = :pCodUF", "and c.cod_municipio = :pUF"},
                  [&](db::TSQLQuery& q) {
                      q.ParamByName("pCodUF").SetAsString(valido ? codigo.substr(0, 2) : "");
                      q.ParamByName("pUF").SetAsString(valido ? codigo.substr(2) : "");
                  });
}

void TDmClientes::Grava_Endereco(const std::string& fCep, const std::string& fEnd, const std::string& fBairro,
                                 const std::string& fCidade, const std::string& fUF) {
    // An address is known by postal code and street together, so the same code with another street
    // adds a row. The lookup also moves CdsEndereco, whose earlier rows are lost to the caller.
    if (Dados_Endereco(fCep, fEnd)) return;
    CdsEndereco.Append();
    CdsEndereco.FieldByName("CEP").SetAsString(fCep);
    CdsEndereco.FieldByName("ENDERECO").SetAsString(fEnd);
    CdsEndereco.FieldByName("BAIRRO").SetAsString(fBairro);
    CdsEndereco.FieldByName("CIDADE").SetAsString(fCidade);
    CdsEndereco.FieldByName("UF").SetAsString(fUF);
    CdsEndereco.Post();
    // A refused address is discarded, so that it does not stay pending and go along with the next
    // save.
    if (!GravaDataSet(CdsEndereco)) CdsEndereco.CancelUpdates();
}

// Completes the contact while it is being posted, so screens and other callers need not copy the
// delivery address themselves.
void TDmClientes::CdsContatosBeforePost(db::TDataSet& ds) {
    // Pairs of a delivery field and the main address field that fills it.
    static const char* const kEntrega[][2] = {
        {"END_ENTREGA", "ENDERECO"},        {"NUM_END_ENTREGA", "NUM_END"},  {"COMPL_ENT", "COMPLEMENTO"},
        {"BAIRRO_END_ENTREGA", "BAIRRO_END"}, {"CID_END_ENTREGA", "CIDADE_END"}, {"UF_END_ENT", "UF_END"},
        {"CEP_END_ENTREGA", "CEP_END"}};
    for (const auto& par : kEntrega) {
        db::TField& entrega = ds.FieldByName(par[0]);
        // Decided field by field: a delivery address with its own street but no number keeps the
        // street and takes the number of the main address.
        if (Vazio(entrega)) entrega.SetValue(ds.FieldByName(par[1]).Value());
    }
    // A contact without a postal code teaches no address.
    if (!Vazio(ds.FieldByName("CEP_END")))
        Grava_Endereco(ds.FieldByName("CEP_END").AsString(), ds.FieldByName("ENDERECO").AsString(),
                       ds.FieldByName("BAIRRO_END").AsString(), ds.FieldByName("CIDADE_END").AsString(),
                       ds.FieldByName("UF_END").AsString());
    // Set on every post, so an edit puts a contact back to "N" whatever it held before.
    ds.FieldByName("SINCRONIZADO").SetAsString("N");
}
