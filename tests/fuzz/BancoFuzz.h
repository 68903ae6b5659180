#pragma once
// For the targets whose parser writes into the data base: a fresh data base made once from the
// schema scripts (embedded, in a folder of the target's own), the commerce modules over it
// and, for the readings that ask the printer, the non-fiscal stand-in printer on a
// pseudo-terminal of its own, with the serial number given.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DialogosMudos.h"
#include "FuzzComum.h"
#include "core/uDmAuxiliar.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/SqlExpr.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "sim/PtyPeer.h"

namespace fuzz {

struct TBanco {
    std::string pasta;
    db::TSQLConnection conn;
    std::unique_ptr<sim::TPtyPeer> peer;
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TDmAuxiliar> aux;
    std::unique_ptr<TDmQuendor> quendor;
    std::unique_ptr<TDmProdutos> produtos;

    explicit TBanco(const std::string& serieImpressora = {}) {
        pasta = PastaPropria("banco");
        rtl::ForceDirectories(pasta + "lock");
        setenv("FIREBIRD_LOCK", (pasta + "lock").c_str(), 1);
        rtl::SetApplicationPath(pasta);
        InstalaDialogosMudos();
        db::TCreateOptions opcoes;
        opcoes.ForcedWrites = false;
        db::CreateDatabase(pasta + "DADOS.FDB", opcoes);
        conn.Params.SetValues("Database", pasta + "DADOS.FDB");
        conn.Params.SetValues("User_Name", "SYSDBA");
        conn.Open();
        db::ExecuteScriptFolder(conn, std::string(QUENDOR_SOURCE_DIR) + "/db");
        ConexaoGlobal = &conn;
        IdEmpresa = 1;
        TipoEmissor = 0;
        if (!serieImpressora.empty()) {
            peer = std::make_unique<sim::TPtyPeer>();
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteString("PAFECF", "Serial", CodificaTexto(serieImpressora, paf::ChaveArqVerifica));
            ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
            ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
            ini.WriteString("PAFECF", "Porta", peer->SlavePath());
            ini.WriteString("PAFECF", "CAIXA", "001");
            ini::TIniFile memoria(pasta + "BrioECF001.INI");
            memoria.WriteString("Variaveis", "Aviso_Legal", "NAO");
            memoria.WriteString("Variaveis", "NumSerie", serieImpressora);
        }
        brio = std::make_unique<paf::TDmBrio>();
        aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = aux.get();
        quendor = std::make_unique<TDmQuendor>();
        DmQuendor = quendor.get();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        quendor->Dados_Empresa(1);
        quendor->CarregaDadosEmpresa();
        quendor->PAFECF->LeArquivoINI();
        if (!serieImpressora.empty()) {
            brio->BrioECF1->SetExibeMensagem(false);
            if (!quendor->PAFECF->AbrePortaSerial()) std::abort();
            brio->BrioECF1->SetIntervaloAposComando(0);
        }
    }
};

}  // namespace fuzz
