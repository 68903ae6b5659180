#pragma once
// The SPED data module: the settings of the SPED files in config.ini, the
// EFD ICMS/IPI generator, the company, accountant, customers and suppliers
// of a period, and the state-registration check.
#include <memory>
#include <string>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"

namespace ini {
class TCustomIniFile;
}
class TSPED_EFD;
class TSPED_PC;

class TDmSPED {
public:
    TDmSPED();
    ~TDmSPED();
    TDmSPED(const TDmSPED&) = delete;
    TDmSPED& operator=(const TDmSPED&) = delete;

    void DataModuleCreate();
    void DataModuleDestroy();

    // Settings of config.ini (sections SPED, SENHA, SPEDPC, REGIME_APURACAO).
    int sCOD_VER = 0, sCOD_FIN = 0, sPERFIL = 0, sINDICADOR = 0;
    std::string sBUF_LINHA, sBUF_NOTA, sNOTA, sPATH, sCodRec;
    bool sTruncado = false, sExibeEFD = true, sExibeCont = true;
    std::string sSenhaAcesso;  // as stored: scrambled
    int sCOD_VERPC = 0, sSitEspecial = 0, sIndicadorPC = 0, sTpEscrituracao = 0, sEscrituracao = 0, sNatureza = 0;
    int sIncidencia = 0, sAproCred = 0, sContrApur = 0, sEscrApur = 0;

    std::unique_ptr<TSPED_EFD> oSpedEFD;
    // Ready from start-up; no command of the till runs it.
    std::unique_ptr<TSPED_PC> oSpedPC;
    ini::TCustomIniFile* ArqIni = nullptr;  // open only during LeIni and GravaIni

    db::TSQLQuery QryEmpresa, QryContador, QryClientes, QryFornecedor;
    db::TDataSetProvider DspEmpresa, DspContador, DspClientes, DspFornecedor;
    db::TClientDataSet CdsEmpresa, CdsContabil, CdsClientes, CdsFornecedor;

    bool Dados_Empresa(int pCodEmpresa);
    bool Dados_Contador(int pCodigo);
    bool Dados_Clientes(rtl::TDateTime pDatai, rtl::TDateTime pDataf, int pEmpresa);
    bool Dados_Fornecedores(rtl::TDateTime pDatai, rtl::TDateTime pDataf, int pEmpresa);

    // The state registration checked by the document validator of DmBrio;
    // dots, slashes and hyphens do not count. Never raises.
    bool Inscricao(const std::string& Inscricao, const std::string& UF);

    void LeIni();
    void GravaIni();

    // The default access password in its stored form: the installation's
    // initial password (config.ini, SENHA, SENHA_INICIAL) scrambled.
    static std::string SenhaPadraoCodificada();
    static std::string ArquivoIni();  // the executable's folder + "config.ini"
    // Key byte of the SPED password: printable ASCII stays printable under it,
    // so the stored text survives the INI file.
    static constexpr unsigned char kChaveSenha = 0x1F;
};

extern TDmSPED* DmSPED;
