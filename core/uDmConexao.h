#pragma once
// The connection data module: reads config.ini beside the executable (writing
// its defaults when missing) and opens the one connection of the till.
#include <string>

#include "platform/db/SqlExpr.h"

class TDmConexao {
public:
    TDmConexao();  // runs DataModuleCreate
    ~TDmConexao();  // runs DataModuleDestroy
    TDmConexao(const TDmConexao&) = delete;
    TDmConexao& operator=(const TDmConexao&) = delete;

    void DataModuleCreate();
    void DataModuleDestroy();

    db::TSQLConnection ConexaoDBX;
    db::TSQLConnection ConexaoTARVOM;  // set up like the first, never opened

    // Default password of the data-base user, written to a new config.ini.
    static const char* const kSenhaPadrao;
    static std::string ArquivoConfig();  // the executable's folder + "config.ini"

private:
    static void Configura(db::TSQLConnection& conexao);
    std::string sPath;
    std::string sPathV15;
    std::string sUser;
    std::string sPass;
};

// The instance the program creates first of all data modules.
extern TDmConexao* DmConexao;
