/*
 * Holds block C as a tree of plain data classes, together with the writer that owns it. Under the
 * opening register come the companies, under each company its documents and consolidations, and
 * under those their detail lines. Callers fill the public fields through the pointers the New
 * methods return, and the base class later has the tree written. The opening register starts
 * without data, so IND_MOV must be set to imComDados or none of the records below it is written.
 */
#pragma once
// Block C of the EFD-Contribuições file: goods documents one by one (C100,
// C170), consolidated per item (C180, C190) and the fiscal-printer sales
// consolidated per item (C490).
#include <memory>
#include <string>

#include "sped/BrioEPCBlocos.h"

namespace sped::epc {

// An item of a document. Its PIS and COFINS amounts are variants, unlike the Currency amounts of
// ICMS and IPI, so they can also hold something that is not a number.
class TRegistroC170 {
public:
    std::string NUM_ITEM, COD_ITEM, DESCR_COMPL;
    // Written with five decimals, where the money amounts have two.
    TVariant QTD;
    std::string UNID;
    Currency VL_ITEM, VL_DESC;
    TBrioIndMovFisica IND_MOV = TBrioIndMovFisica::mfSim;
    TBrioCstIcms CST_ICMS = TBrioCstIcms::sticmsNenhum;
    // CFOP is text here and an int in the consolidated registers.
    std::string CFOP, COD_NAT;
    Currency VL_BC_ICMS, ALIQ_ICMS, VL_ICMS, VL_BC_ICMS_ST, ALIQ_ST, VL_ICMS_ST;
    // An item left at this default writes the ordinal of iaMensal; set iaNenhum to leave the field
    // empty.
    TBrioApuracaoIPI IND_APUR = TBrioApuracaoIPI::iaMensal;
    TBrioCstIpi CST_IPI = TBrioCstIpi::stipiNenhum;
    std::string COD_ENQ;
    Currency VL_BC_IPI, ALIQ_IPI, VL_IPI;
    TBrioCstPis CST_PIS = TBrioCstPis::stpisNenhum;
    // A numeric zero in QUANT_BC_PIS or ALIQ_PIS_R is written as an empty field, see VarNulo.
    TVariant VL_BC_PIS, ALIQ_PIS_PERC, QUANT_BC_PIS, ALIQ_PIS_R, VL_PIS;
    TBrioCstCofins CST_COFINS = TBrioCstCofins::stcofinsNenhum;
    TVariant VL_BC_COFINS, ALIQ_COFINS_PERC, QUANT_BC_COFINS, ALIQ_COFINS_R, VL_COFINS;
    std::string COD_CTA;
};
using TRegistroC170List = TRegistroLista<TRegistroC170>;

class TRegistroC100 {
public:
    TBrioIndOper IND_OPER = TBrioIndOper::tpEntradaAquisicao;
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    // COD_MOD is compared as text: exactly "55" makes CHV_NFE mandatory when the document is
    // written.
    std::string COD_PART, COD_MOD;
    // The default is written as 00.
    TBrioSituacaoDF COD_SIT = TBrioSituacaoDF::sdfRegular;
    std::string SER, NUM_DOC, CHV_NFE;
    TDateTime DT_DOC = 0;
    TDateTime DT_E_S = 0;
    Currency VL_DOC;
    TBrioIndPgto IND_PGTO = TBrioIndPgto::tpVista;
    Currency VL_DESC, VL_ABAT_NT, VL_MERC;
    TBrioIndFrt IND_FRT = TBrioIndFrt::tfSemCobrancaFrete;
    Currency VL_FRT, VL_SEG, VL_OUT_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_IPI, VL_PIS, VL_COFINS,
        VL_PIS_ST, VL_COFINS_ST;
    // The items belong to their document and leave memory with it when it is written ahead.
    TRegistroC170List RegistroC170;
};
using TRegistroC100List = TRegistroLista<TRegistroC100>;

// The PIS line of a consolidation (C181, C191, C491).
class TRegistroC181 {
public:
    TBrioCstPis CST_PIS = TBrioCstPis::stpisNenhum;
    int CFOP = 0;
    // C191 and C491 inherit these amounts. A field added here reaches them too, but shows up in a
    // line only once Pis, or the separate C491 code, writes it.
    Currency VL_ITEM, VL_DESC, VL_BC_PIS, ALIQ_PIS, QUANT_BC_PIS, ALIQ_PIS_QUANT, VL_PIS;
    std::string COD_CTA;
};
using TRegistroC181List = TRegistroLista<TRegistroC181>;

// The COFINS counterpart of TRegistroC181, and the base of C195 and C495.
class TRegistroC185 {
public:
    TBrioCstCofins CST_COFINS = TBrioCstCofins::stcofinsNenhum;
    int CFOP = 0;
    Currency VL_ITEM, VL_DESC, VL_BC_COFINS, ALIQ_COFINS, QUANT_BC_COFINS, ALIQ_COFINS_QUANT, VL_COFINS;
    std::string COD_CTA;
};
using TRegistroC185List = TRegistroLista<TRegistroC185>;

// An item's total over a period, with its PIS figures in C181 and its COFINS figures in C185.
class TRegistroC180 {
public:
    std::string COD_MOD;
    TDateTime DT_DOC_INI = 0;
    TDateTime DT_DOC_FIN = 0;
    std::string COD_ITEM, COD_NCM, EX_IPI;
    Currency VL_TOT_ITEM;
    TRegistroC181List RegistroC181;
    TRegistroC185List RegistroC185;
};
using TRegistroC180List = TRegistroLista<TRegistroC180>;

// Adds the participant, written in front of the inherited fields.
class TRegistroC191 : public TRegistroC181 {
public:
    std::string CNPJ_CPF_PART;
};
using TRegistroC191List = TRegistroLista<TRegistroC191>;

class TRegistroC195 : public TRegistroC185 {
public:
    std::string CNPJ_CPF_PART;
};
using TRegistroC195List = TRegistroLista<TRegistroC195>;

// Shaped like TRegistroC180, except that its detail lines also name a participant.
class TRegistroC190 {
public:
    std::string COD_MOD;
    TDateTime DT_REF_INI = 0;
    TDateTime DT_REF_FIN = 0;
    std::string COD_ITEM, COD_NCM, EX_IPI;
    Currency VL_TOT_ITEM;
    TRegistroC191List RegistroC191;
    TRegistroC195List RegistroC195;
};
using TRegistroC190List = TRegistroLista<TRegistroC190>;

// The inherited VL_DESC is not written for this register, so a discount set here does not reach
// the file.
class TRegistroC491 : public TRegistroC181 {
public:
    std::string COD_ITEM;
};
using TRegistroC491List = TRegistroLista<TRegistroC491>;

// As in TRegistroC491, the inherited VL_DESC is left out of the line.
class TRegistroC495 : public TRegistroC185 {
public:
    std::string COD_ITEM;
};
using TRegistroC495List = TRegistroLista<TRegistroC495>;

class TRegistroC490 {
public:
    TDateTime DT_DOC_INI = 0;
    TDateTime DT_DOC_FIN = 0;
    std::string COD_MOD;
    TRegistroC491List RegistroC491;
    TRegistroC495List RegistroC495;
};
using TRegistroC490List = TRegistroLista<TRegistroC490>;

// The four lists are written in the order they are declared, whatever order the records were made
// in. Only RegistroC100 can be emptied early, by writing ahead.
class TRegistroC010 {
public:
    std::string CNPJ;
    // The default is written as 1, IndEscriIndividualizado as 2.
    TBrioIndEscrituracao IND_ESCRI = TBrioIndEscrituracao::IndEscriConsolidado;
    TRegistroC100List RegistroC100;
    TRegistroC180List RegistroC180;
    TRegistroC190List RegistroC190;
    TRegistroC490List RegistroC490;
};
using TRegistroC010List = TRegistroLista<TRegistroC010>;

class TRegistroC001 : public TOpenBlocoEPC {
public:
    TRegistroC010List RegistroC010;
};

class TBloco_C : public TBlocoEPC {
public:
    TBloco_C();
    ~TBloco_C() override;

    TRegistroC001* RegistroC001() const { return FRegistroC001.get(); }
    // Makes nothing: it returns the root that already exists, so a second call keeps the data.
    // After LimpaRegistros the root is another object and the pointer has to be fetched again.
    TRegistroC001* RegistroC001New() { return FRegistroC001.get(); }
    // From this call on, the other New methods add to this company.
    TRegistroC010* RegistroC010New() { return FRegistroC001->RegistroC010.New(); }
    // Each under the newest record of its parent register; an exception without one.
    TRegistroC100* RegistroC100New();
    TRegistroC170* RegistroC170New();
    TRegistroC180* RegistroC180New();
    TRegistroC181* RegistroC181New();
    TRegistroC185* RegistroC185New();
    TRegistroC190* RegistroC190New();
    TRegistroC191* RegistroC191New();
    TRegistroC195* RegistroC195New();
    TRegistroC490* RegistroC490New();
    TRegistroC491* RegistroC491New();
    TRegistroC495* RegistroC495New();

protected:
    // The base reads IND_MOV through this, both to decide whether the registers are written and
    // whether documents may go ahead.
    TOpenBlocos& Abertura() override { return *FRegistroC001; }
    void WriteRegistros() override;
    void NovosRegistros() override;

private:
    TRegistroC010& C010(const char* Filho);
    void WriteRegistroC100(const TRegistroC100& d);
    std::string Pis(const TRegistroC181& r) const;
    std::string Cofins(const TRegistroC185& r) const;
    // Filled by the constructor and replaced, not emptied, by NovosRegistros, which is why the
    // methods use it without a null test.
    std::unique_ptr<TRegistroC001> FRegistroC001;
};

}  // namespace sped::epc
