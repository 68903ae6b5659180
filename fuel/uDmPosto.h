#pragma once
// The fuel station's data module: dispensings, held-back dispensings, nozzles,
// pumps and seals, tanks, losses, the station settings, the LMC book and the
// pump interventions, with the one-off reads and updates on them and the
// first controller's connection.
#include <string>

#include "fuel/uConcentradores.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {
class TBrioECF;
}

class TDmPosto {
public:
    TDmPosto();  // runs DataModuleCreate over ConexaoGlobal
    ~TDmPosto();
    TDmPosto(const TDmPosto&) = delete;
    TDmPosto& operator=(const TDmPosto&) = delete;

    void DataModuleCreate();
    // Display and edit formats of the module's fields; run after every opening.
    void ConfiguraFormatos(db::TDataSet& DataSet);

    // The printer whose serial number marks a status change (DmBrio's BrioECF1).
    ecf::TBrioECF* BrioECF = nullptr;

    // Query, provider and client data set of each table.
    db::TSQLQuery QryAbastecimentos, QryAbastTemp, QryBicos, QryBombas, QryBombasLacre, QryTanques, QryTanquePerda,
        QryBicoPerda, QryBicoComunica, QryConfigPosto, QryLivroLMC, QryLivroLMCPag, QryPlacasAbastec;
    db::TDataSetProvider DspAbastecimentos, DspAbastTemp, DspBicos, DspBombas, DspBombasLacre, DspTanques,
        DspTanquePerda, DspBicoPerda, DspBicoComunica, DspConfigPosto, DspLivroLMC, DspLivroLMCPag, DspPlacasAbastec;
    db::TClientDataSet CdsAbastecimentos, CdsAbastecimentos1, CdsAbastTemp, CdsBicos, CdsBombas, CdsBombasLacre,
        CdsTanques, CdsTanquePerda, CdsBicoPerda, CdsBicoComunica, CdsConfigPosto, CdsLivroLMC, CdsLivroLMCPag,
        CdsPlacasAbastec;

    // Work values of the remaining-balance run.
    double SALDO = 0, VTACF = 0, VTANF = 0, AFER = 0, VESPEB = 0;

    // Opening operations: true when at least one row came back.
    bool Dados_Abastecimentos(int pNumBomba, int pID);
    bool Dados_Abastecimentos1(int pNumBomba, int pID);
    bool Dados_AbastTemp();
    bool Dados_Bicos();
    bool Dados_Bicos(int IDBomba, int IDTanque);
    bool Dados_Bicos(const std::string& NumBico);
    bool Dados_Bicos_Perda(const std::string& NumBico, const std::string& Pendente, int Tipo);
    bool Dados_Bicos_Perda(int ID);
    bool Dados_Bomba();
    bool Dados_Bomba(int ID);
    bool Dados_Bomba_Lacre(int IDBomba);
    bool Dados_Tanque(int ID);
    bool Dados_Tanque();
    bool Dados_TanquePerda();
    bool Dados_ConfigPosto();
    bool Dados_LivroLMC();
    bool Dados_LivroLMCPag(int NumLivro);
    bool Dados_PlacaAbastec();

    // Reading operations.
    double RetornaEncerranteFim(const std::string& NumBico, rtl::TDateTime Data);
    double RetornaEncerranteIni(const std::string& NumBico, rtl::TDateTime Data);
    double RetornaEncerranteUltZ(const std::string& NumBico, rtl::TDateTime Data);
    double RetornaQuantVendida(const std::string& NumBico, rtl::TDateTime Data);
    // HoraBase "hh:mm:ss"; Tipo 1 at or after it, any other at or before.
    double RetornaQuantVendidaPeriodo(const std::string& NumBico, int Tipo, const std::string& HoraBase,
                                      rtl::TDateTime Data);
    int RetornaTotalAfericoesBico(const std::string& NumBico);
    double RetornaVolAbastPendente(const std::string& NumBico);
    bool RetornaDadosBicoPerda(int IDPerda, std::string& NumBico, double& EF, double& EA, rtl::TDateTime& Data,
                               rtl::TDateTime& Hora);
    bool RetornaDadosDescontinuidade(double& EncIn, double& EncOut, rtl::TDateTime Data, int IDBico,
                                     rtl::TDateTime& Hora);
    void RetornaDadosVespeb(double& Vespeb, double& EncOut, rtl::TDateTime Data, int IDBico, double& EncIn);
    double RetornaEncerranteBico(int IDBico);
    int RetornaIDBico(int IDTanque, int IDBomba);
    int retornaIDBomba(int Numero);
    int RetornaIDTanque(int Numero);
    double RetornaCapacidadeTanque(int IDProduto);
    bool VerificaMovimentoBico(const std::string& NumBico, rtl::TDateTime Data);
    bool VerificaMovtoBicoAbast(const std::string& NumBico, rtl::TDateTime Data);
    bool VerificaMovimentoBicoNF(const std::string& NumBico, rtl::TDateTime Data);
    bool VerificaPrimeiroItemDataLivro(rtl::TDateTime Data);

    // Writing operations.
    void AlteraStatusAbastecimento(int ID, int Status, int COO, const std::string& NotaFiscal,
                                   rtl::TDateTime DataEmissao, rtl::TDateTime HoraEmissao);
    void RetornaStatusAbastecCupom(int IDPedido);
    void GravaEncerranteBico(const std::string& NumBico, double Encerrante);
    void AtivaDesativaBicos(const std::string& Ativo);

    // The first controller (COMPANYTEC.DLL).
    TCompanytec Concentrador;
    bool ConectaConcentrador();
    void DesconectaConcentrador();
    double RetornaEncBicoConcentrador(const std::string& NumBico);
    static int RetornaCasasDecimais(const std::string& Valor);

private:
    void Liga(db::TSQLQuery& qry, db::TDataSetProvider& dsp, db::TClientDataSet& cds, const char* tabela,
              const char* sql);
    void NovoAbastecimento(db::TDataSet& ds, const char* gerador);
};

// The instance the program creates right after DmQuendor.
extern TDmPosto* DmPosto;
