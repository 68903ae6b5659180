#pragma once
// The till's data modules over a fresh data base and a folder of their own,
// as the program creates them, for the front-end tests.
#include <memory>
#include <string>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFTipos.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Application.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/caixa/NaoFiscal.h"

namespace postest {

class Modulos {
public:
    Modulos() {
        testsupport::QtApp().ClearTerminated();
        antes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        TipoEmissor = 0;
        quendor = std::make_unique<TDmQuendor>();
        DmQuendor = quendor.get();
        posto = std::make_unique<TDmPosto>();
        DmPosto = posto.get();
        clientes = std::make_unique<TDmClientes>();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        brio = std::make_unique<paf::TDmBrio>();
        posto->BrioECF = brio->BrioECF1.get();
        // The installation's signing key, for the program-file list and the movement files.
        std::string publica;
        brio->BrioEAD1->GerarChaves(publica, chavePrivada);
        brio->BrioEAD1->ChavePrivadaPadrao = chavePrivada;
    }
    ~Modulos() {
        brio->BrioECF1->Desativar();
        brio.reset();
        produtos.reset();
        clientes.reset();
        posto.reset();
        quendor.reset();
        DmQuendor = nullptr;
        DmPosto = nullptr;
        DmProdutos = nullptr;
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(antes);
        testsupport::QtApp().ClearTerminated();
    }
    std::string chavePrivada;
    Modulos(const Modulos&) = delete;
    Modulos& operator=(const Modulos&) = delete;

    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // A user with a password of its own (no first-login change), of the first profile.
    void InsereUsuario(int id, const std::string& usuario, const std::string& senha, int tipo,
                       const std::string& ativo = "T") {
        Exec("insert into usuarios_perfil (id, descricao, ativo) select 1, 'ADMINISTRADOR', 'T' from rdb$database "
             "where not exists (select 1 from usuarios_perfil where id = 1)");
        db::TSQLQuery q(&base.Connection());
        q.SQL.Add("insert into usuarios (id, usuario, senha, ativo, tipo_usuario, nome_usuaio, id_perfil)");
        q.SQL.Add("values (:id, :u, :s, :a, :t, :n, 1)");
        q.ParamByName("id").SetAsInteger(id);
        q.ParamByName("u").SetAsString(usuario);
        q.ParamByName("s").SetAsString(TDmClientes::CodificaSenha(senha));
        q.ParamByName("a").SetAsString(ativo);
        q.ParamByName("t").SetAsInteger(tipo);
        q.ParamByName("n").SetAsString("NOME " + usuario);
        q.ExecSQL();
    }
    // The menu item `item` allowed to the logged-in profile.
    void Permite(const std::string& item) {
        db::TSQLQuery q(&base.Connection());
        q.SQL.Add("insert into usuarios_permissoes (id, id_perfil, permite, menuitem, nome_app)");
        q.SQL.Add("select coalesce(max(id), 0) + 1, :perfil, 'S', :item, :app from usuarios_permissoes");
        q.ParamByName("perfil").SetAsInteger(IdPerfilUsuario);
        q.ParamByName("item").SetAsString(item);
        q.ParamByName("app").SetAsString(NomeAplicacao);
        q.ExecSQL();
    }
    std::string Valor(const std::string& sql) {
        db::TSQLQuery q(&base.Connection());
        q.SQL.Add(sql);
        q.Open();
        return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
    }

    testsupport::TempDir pasta;
    std::string antes;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    std::unique_ptr<TDmQuendor> quendor;
    std::unique_ptr<TDmPosto> posto;
    std::unique_ptr<TDmClientes> clientes;
    std::unique_ptr<TDmProdutos> produtos;
    std::unique_ptr<paf::TDmBrio> brio;
};

// The non-fiscal stand-in printer on `porta` as the till's printer `modelo`, its memory file and
// the settings file in the test's folder; `menuFiscal` puts the fiscal menu's files there too.
inline void GravaNaoFiscal(Modulos& m, const std::string& porta, int modelo = ecf::ecfNaoFiscal,
                           bool menuFiscal = true) {
    testsupport::GravaNaoFiscal(m.pasta.File("BrioECF001.INI"), paf::ArquivoArqVerifica(), porta, modelo,
                                menuFiscal ? m.pasta.Path() : std::string());
}

// The till 001 open since today for the operator 1.
inline void AbreCaixa(Modulos& m) {
    m.Exec("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, fechado, idempresa, "
           "caixa, idoperador) values (1, current_date, current_timestamp, 0, 1, 'N', 1, '001', 1)");
}

// The company loaded and the printer of the settings file opened, with no pause after its
// commands; false when the printer did not open.
inline bool AtivaImpressora(Modulos& m) {
    m.quendor->Dados_Empresa(1);
    m.quendor->CarregaDadosEmpresa();
    paf::TFuncoesPAF& p = *m.quendor->PAFECF;
    p.LeArquivoINI();
    if (!p.AbrePortaSerial()) return false;
    m.brio->BrioECF1->SetIntervaloAposComando(0);
    return true;
}

}  // namespace postest
