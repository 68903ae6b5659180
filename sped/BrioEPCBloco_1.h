/*
 * Holds block 1 as one opening register that owns the list of 1900 records; the caller creates and
 * fills them, and WriteRegistros later reads them back in order.
 */
#pragma once
// Block 1 of the EFD-Contribuições file: the consolidated documents of the
// cumulative regime (1900).
#include <memory>
#include <string>

#include "sped/BrioEPCBlocos.h"

namespace sped::epc {

class TRegistro1900 {
public:
    std::string CNPJ, COD_MOD, SER, SUB_SER;
    TBrioCodSitF COD_SIT = TBrioCodSitF::csffRegular;
    Currency VL_TOT_REC;
    int QUANT_DOC = 0;
    TBrioCstPis CST_PIS = TBrioCstPis::stpisNenhum;
    TBrioCstCofins CST_COFINS = TBrioCstCofins::stcofinsNenhum;
    int CFOP = 0;
    std::string INF_COMPL, COD_CTA;
};
using TRegistro1900List = TRegistroLista<TRegistro1900>;

class TRegistro1001 : public TOpenBlocoEPC {
public:
    TRegistro1900List Registro1900;
};

class TBloco_1 : public TBlocoEPC {
public:
    // NovosRegistros runs here so that FRegistro1001 is set before Registro1900New dereferences
    // it.
    TBloco_1() : TBlocoEPC("1001", "1990", {"1900"}) { NovosRegistros(); }

    TRegistro1001* Registro1001() const { return FRegistro1001.get(); }
    TRegistro1001* Registro1001New() { return FRegistro1001.get(); }
    TRegistro1900* Registro1900New() { return FRegistro1001->Registro1900.New(); }

protected:
    TOpenBlocos& Abertura() override { return *FRegistro1001; }
    void WriteRegistros() override;
    // Frees the previous 1001 and its whole list, so 1900 pointers taken before are no longer
    // valid.
    void NovosRegistros() override { FRegistro1001 = std::make_unique<TRegistro1001>(); }

private:
    std::unique_ptr<TRegistro1001> FRegistro1001;
};

}  // namespace sped::epc
