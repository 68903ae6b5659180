#pragma once
// The contacts and users data module: users, profiles, their permissions and
// the registered menu items; contacts with their further people, the
// addresses known by postal code, employees and the IBGE state and
// municipality codes.
#include <string>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"

class QMenuBar;

// What a login attempt came to.
enum class TResultadoLogin {
    rlAceito,       // name and password match
    rlTrocarSenha,  // they match, but the password is still the installation's initial one
    rlInvalido,     // no such user, or a wrong password
    rlDesativado,   // the user is deactivated (ATIVO "F")
};

class TDmClientes {
public:
    // The money fields take the value mask of the printer layer of DmQuendor,
    // created before this module.
    TDmClientes();
    ~TDmClientes();
    TDmClientes(const TDmClientes&) = delete;
    TDmClientes& operator=(const TDmClientes&) = delete;

    void DataModuleCreate();

    db::TSQLQuery QryUsuarios, QryUsuariosPerfil, QryUsuariosPermissoes, QryUsuariosItens, QryContatos,
        QryContatosADC, QryEndereco, QryFuncionarios, QryUF, QryCodCidade;
    db::TDataSetProvider DspUsuarios, DspUsuariosPerfil, DspUsuariosPermissoes, DspUsuariosItens, DspContatos,
        DspContatosADC, DspEndereco, DspFuncionarios, DspUF, DspCodCidade;
    db::TClientDataSet CdsUsuarios, CdsUsuariosPerfil, CdsUsuariosPermissoes, CdsUsuariosItens, CdsContatos,
        CdsContatosADC, CdsEndereco, CdsFuncionarios, CdsUF, CdsCodCidade;

    // ------------------------------------------------ users and rights
    // Openers: true when at least one row came back.
    bool Dados_Usuarios();
    bool Dados_Usuarios(const std::string& fUsuario);  // fUsuario already upper-cased
    bool Dados_Perfil();
    bool Dados_Permissoes(int fIDPerfil);
    bool Dados_Permissoes(int fIDPerfil, const std::string& pNomeApp);
    bool Dados_UsuariosItens(const std::string& pNomeApp);

    // Registers the items of a main menu (levels 1 to 3) under NomeAplicacao;
    // false when an exception stopped the walk (the items before it stay).
    bool Grava_ItemsMenu(QMenuBar* fMenu);
    void Insere_RegistroPerfil(const std::string& fNome, const std::string& fDescricao, int fNivel);
    // One permission row per registered item of the application: "S" for the
    // profile ADMINISTRADOR, "N" for any other.
    void Insere_PermissoesPerfil(int fIDPerfil);
    bool Adiciona_PerfilPadrao();
    bool Adciona_UsuarioPadrao();

    // The start-up before the login: the menu items, the default profile, its
    // permissions and the default user, each only when missing.
    void PreparaAcessoInicial(QMenuBar* fMenu);
    // After a login: the permissions of the user's profile when it has none.
    void PreparaPermissoesPerfil(int fIDPerfil);

    // Looks the user up (name upper-cased) and compares the password in its
    // scrambled form; CdsUsuarios is left on the user.
    TResultadoLogin ConfereLogin(const std::string& fUsuario, const std::string& fSenha);
    // Whether fSenha is the password of the current row of CdsUsuarios.
    bool ConfereSenha(const std::string& fSenha);
    // Gives the current user of CdsUsuarios a new password; false with the
    // reason in Mensagem when it is refused (empty, too long, the initial one).
    bool AlteraSenha(const std::string& fNovaSenha, std::string& Mensagem);
    // The initial password of the default user: config.ini, section USUARIOS,
    // key SENHA_INICIAL, default "864".
    static std::string SenhaInicialAdministrador();
    // Stored form of a password (the scrambler is its own inverse).
    static std::string CodificaSenha(const std::string& fSenha);

    // ------------------------------------------------ contacts and codes
    bool Dados_Contato(int fID);
    bool Dados_Contato(const std::string& fTipoContato);
    bool Dados_ContatoADC(int fID);
    bool Dados_Endereco(const std::string& fCep);
    bool Dados_Endereco(const std::string& fCep, const std::string& fRua);
    bool Dados_Funcionario();
    bool Dados_UF();
    // ValidarCidade false: the municipalities of the state abbreviation pNome;
    // true: pNome is a seven-digit municipality code (state and municipality).
    bool Dados_CodCidade(const std::string& pNome, bool ValidarCidade);
    void Grava_Endereco(const std::string& fCep, const std::string& fEnd, const std::string& fBairro,
                        const std::string& fCidade, const std::string& fUF);

private:
    void Liga(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
              const char* sql);
    void CdsContatosBeforePost(db::TDataSet& ds);
    void CdsUsuariosBeforePost(db::TDataSet& ds);
    void ConfiguraFormatos(db::TDataSet& ds);
    std::string FMascaraDec;
    std::string FSenhaNaEdicao;  // SENHA as stored when the edit began
};

// The instance the program creates after DmPosto.
extern TDmClientes* DmClientes;
