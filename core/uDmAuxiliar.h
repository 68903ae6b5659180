#pragma once
// TDmAuxiliar: the read-only data sets of the fiscal files. The staging
// procedures of the data base give the Sintegra registers of a period; two
// queries over the manual notes feed the PAF-ECF registers R04/R05; the
// daily A2 row is looked up by date, description and kind. It also holds the
// product list chosen for the PAF-ECF stock register.
#include <string>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"

class TDmAuxiliar {
public:
    TDmAuxiliar();   // runs DataModuleCreate over ConexaoGlobal
    ~TDmAuxiliar();  // runs DataModuleDestroy
    TDmAuxiliar(const TDmAuxiliar&) = delete;
    TDmAuxiliar& operator=(const TDmAuxiliar&) = delete;

    void DataModuleCreate();
    void DataModuleDestroy();

    // QryGeral -> DspGeral serves every client set below, each opened with a text of its own.
    db::TSQLQuery QryGeral;
    db::TDataSetProvider DspGeral;
    db::TClientDataSet CdsRegistros;     // the main register list of a generator
    db::TClientDataSet CdsRegAuxiliar;   // the totalisers of one 60M record
    db::TClientDataSet CdsRegAuxiliar1;  // the 60D, 60I or 60R rows
    db::TClientDataSet CdsGeral;         // any one-off command
    db::TClientDataSet CdsNFeXml;
    db::TSQLQuery QryAux;                // used by the product module
    // IDPRODUTO, DESCRICAO, UNIDADE: the products of the PAF-ECF stock register.
    db::TClientDataSet CdsListaEstoque;

    // The staging procedures; true when rows came back. Data-base errors reach
    // the caller, except for 60D, 60I and 60R, which show them and give false.
    bool AbreDadosRegistro50(rtl::TDateTime pDatai, rtl::TDateTime pdataf);
    bool AbreDadosRegistro54(rtl::TDateTime pDatai, rtl::TDateTime pdataf);
    bool AbreDadosRegistro60M(rtl::TDateTime pDatai, rtl::TDateTime pdataf);
    bool AbreDadosRegistro60A(int Cd_Reg60m);
    bool AbreDadosRegistro60D(rtl::TDateTime DtaEmis);
    bool AbreDadosRegistro60I(rtl::TDateTime DtaEmis);
    bool AbreDadosRegistro60R(rtl::TDateTime pDatai, rtl::TDateTime pdataf, const std::string& pNumSerie);
    bool AbreDadosRegistro61(rtl::TDateTime pDatai, rtl::TDateTime pdataf);
    // The manual notes of the period grouped per note (R04) and their items (R05), in CdsGeral.
    bool AbreDadosReg61R4(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    bool AbreDadosReg61R5(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    // The id of the A2 row of that date, description and kind; 0 when none or on an error (shown).
    int RetornaIDA2Movimento(rtl::TDateTime pData, const std::string& Descricao, int Tipo);
};

// The instance the program creates second, right after DmConexao.
extern TDmAuxiliar* DmAuxiliar;
