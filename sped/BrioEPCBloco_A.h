/*
 * Holds block A as a tree in which each level owns the next: A001, A010, A100, A170. A New call
 * adds to the newest parent, so registers are created in file order: an establishment, a document,
 * its items, then the next document.
 */
#pragma once
// Block A of the EFD-Contribuições file: service documents.
#include <memory>
#include <string>

#include "sped/BrioEPCBlocos.h"

namespace sped::epc {

class TRegistroA170 {
public:
    int NUM_ITEM = 0;
    std::string COD_ITEM, DESCR_COMPL;
    Currency VL_ITEM, VL_DESC;
    std::string NAT_BC_CRED, IND_ORIG_CRED;
    TBrioCstPis CST_PIS = TBrioCstPis::stpisNenhum;
    Currency VL_BC_PIS, ALIQ_PIS, VL_PIS;
    TBrioCstCofins CST_COFINS = TBrioCstCofins::stcofinsNenhum;
    Currency VL_BC_COFINS, ALIQ_COFINS, VL_COFINS;
    std::string COD_CTA, COD_CCUS;
};
using TRegistroA170List = TRegistroLista<TRegistroA170>;

class TRegistroA100 {
public:
    TBrioIndTipoOper IND_OPER = TBrioIndTipoOper::itoPrestado;
    TBrioIndEmitenteDF IND_EMIT = TBrioIndEmitenteDF::iedfProprio;
    std::string COD_PART;
    TBrioSituacaoDF COD_SIT = TBrioSituacaoDF::sdfRegular;
    std::string SER, SUB, NUM_DOC, CHV_NFSE;
    TDateTime DT_DOC = 0;
    TDateTime DT_EXE_SERV = 0;
    Currency VL_DOC;
    TBrioIndPgto IND_PGTO = TBrioIndPgto::tpVista;
    Currency VL_DESC, VL_BC_PIS, VL_PIS, VL_BC_COFINS, VL_COFINS, VL_PIS_RET, VL_COFINS_RET, VL_ISS;
    // Items are reached only through their document, which frees them when it is destroyed.
    TRegistroA170List RegistroA170;
};
using TRegistroA100List = TRegistroLista<TRegistroA100>;

class TRegistroA010 {
public:
    std::string CNPJ;
    TRegistroA100List RegistroA100;
};
using TRegistroA010List = TRegistroLista<TRegistroA010>;

class TRegistroA001 : public TOpenBlocoEPC {
public:
    TRegistroA010List RegistroA010;
};

class TBloco_A : public TBlocoEPC {
public:
    TBloco_A();
    ~TBloco_A() override;

    TRegistroA001* RegistroA001() const { return FRegistroA001.get(); }
    TRegistroA001* RegistroA001New() { return FRegistroA001.get(); }
    TRegistroA010* RegistroA010New() { return FRegistroA001->RegistroA010.New(); }
    // Starting a document marks the earlier ones as complete and may write them ahead, so fill a
    // document and its items fully before asking for the next, and do not use the older pointers
    // after that.
    TRegistroA100* RegistroA100New();
    // Needs an A010 and, under the newest one, an A100; otherwise UltimoPai throws, naming the
    // missing parent.
    TRegistroA170* RegistroA170New();

protected:
    TOpenBlocos& Abertura() override { return *FRegistroA001; }
    void WriteRegistros() override;
    void NovosRegistros() override;

private:
    void WriteRegistroA100(const TRegistroA100& d);
    std::unique_ptr<TRegistroA001> FRegistroA001;
};

}  // namespace sped::epc
