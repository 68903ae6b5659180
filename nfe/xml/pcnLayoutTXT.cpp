/*
 * Builds the TXT layout of an NF-e version as text, one line per record with its group marker,
 * name and fields. Constant tables supply the data; CarregarLayoutTXT picks the version, Procurar
 * finds a record's fields, Linha formats them and AdicionarLinhaLayout upper-cases and appends the
 * line. Version 3.10 is a single table that gives both order and fields. The older versions keep
 * an order list plus a table of their own differences and fall back on newer tables, so an edit to
 * a newer table can change an older version too.
 */
#include "nfe/xml/pcnLayoutTXT.h"

#include <string_view>

namespace nfe {

namespace {

// One record of a layout: the group id that selects it, the record name and
// its fields separated by "|" ("=" in front of a field of fixed content).
struct TLinhaLayout {
    // Not unique on its own: C01 marks C, C02 and C02a, so a search needs the record name too.
    const char* marcador;
    // Name written after the marker. One name can stand under different markers in two tables:
    // NOTA FISCAL is under B in 3.10 and under B01 in 2.00, and Procurar treats these as different
    // records.
    const char* registro;
    // An empty text means a record without fields, such as N or W, and gives a line that ends at
    // the record name. A field inside the list must have at least one character, because Linha
    // looks at its first one.
    const char* campos;
};

struct TRegistroLayout {
    const char* marcador;
    const char* registro;
};

// Table order is output order for 3.10. The table is also the last place searched for 2.00 and
// 1.10: K is in neither of their own tables, so changing its fields here changes the three
// versions, while changing N04 leaves the older two alone because the 2.00 table has its own N04.
const TLinhaLayout kLayout310[] = {
    {"<B>", "NOTA FISCAL", "=1"},
    {"<B01>", "A", "=3.10|=^id^"},
    {"<B01>", "B", "cUF|cNF|NatOp|indPag|mod|serie|nNF|dhEmi|dhSaiEnt|tpNF|idDest|cMunFG|tpImp|tpEmis|CDV|tpAmb|finNFe|indFinal|indPres|procEmi|verProc|dhCont|xJust"},
    {"<BA>", "BA02", "refNFe"},
    {"<BA03>", "BA03", "cUF|AAMM|CNPJ|Mod|serie|nNF"},
    {"<BA10>", "BA10", "cUF|AAMM|IE|Mod|serie|nNF|refCTe"},
    {"<BA13>", "BA13", "CNPJ"},
    {"<BA14>", "BA14", "CPF"},
    {"<BA20>", "BA20", "mod|nECF|nCOO"},
    {"<C01>", "C", "XNome|XFant|IE|IEST|IM|CNAE|CRT"},
    {"<C01>", "C02", "CNPJ"},
    {"<C01>", "C02a", "CPF"},
    {"<C05>", "C05", "XLgr|Nro|xCpl|xBairro|CMun|XMun|UF|CEP|CPais|XPais|Fone"},
    {"<D01>", "D", "CNPJ|XOrgao|Matr|XAgente|Fone|UF|NDAR|DEmi|VDAR|RepEmi|DPag"},
    {"<E01>", "E", "XNome|indIEDest|IE|ISUF|IM|EMAIL"},
    {"<E01>", "E02", "CNPJ"},
    {"<E01>", "E03", "CPF"},
    {"<E01>", "E03a", "idEstrangeiro"},
    {"<E05>", "E05", "XLgr|Nro|XCpl|XBairro|CMun|XMun|UF|CEP|CPais|XPais|Fone"},
    {"<F01>", "F", "XLgr|Nro|XCpl|XBairro|CMun|XMun|UF"},
    {"<F01>", "F02", "CNPJ"},
    {"<F01>", "F02a", "CPF"},
    {"<G01>", "G", "XLgr|Nro|XCpl|XBairro|CMun|XMun|UF"},
    {"<G01>", "G02", "CNPJ"},
    {"<G01>", "G02a", "CPF"},
    {"<G01>", "GA02", "CNPJ"},
    {"<G01>", "GA03", "CPF"},
    {"<H01>", "H", "NItem|InfAdProd"},
    {"<I01>", "I", "CProd|CEAN|XProd|NCM|EXTIPI|CFOP|UCom|QCom|VUnCom|VProd|CEANTrib|UTrib|QTrib|VUnTrib|VFrete|VSeg|VDesc|VOutro|indTot|xPed|nItemPed|nFCI"},
    {"<I05A>", "I05a", "NVE"},
    {"<I05c>", "I05c", "CEST"},
    {"<I18>", "I18", "NDI|DDI|XLocDesemb|UFDesemb|DDesemb|tpViaTransp|vAFRMM|tpIntermedio|CNPJ|UFTerceiro|CExportador"},
    {"<I25>", "I25", "NAdicao|NSeqAdic|CFabricante|VDescDI|nDraw"},
    {"<I50>", "I50", "nDraw"},
    {"<I52>", "I52", "nRE|chNFe|qExport"},
    {"<J01>", "JA", "tpOp|chassi|cCor|xCor|pot|Cilin|pesoL|pesoB|NSerie|TpComb|NMotor|CMT|Dist|AnoMod|AnoFab|TpPint|TpVeic|EspVeic|VIN|CondVeic|CMod|cCorDENATRAN|lota|tpRest"},
    {"<K01>", "K", "NLote|QLote|DFab|DVal|VPMC"},
    {"<L01>", "L", "TpArma|NSerie|NCano|Descr"},
    {"<LA>", "LA", "CProdANP|PpMixGN|CODIF|QTemp|UFCons"},
    {"<LA07>", "LA07", "QBCProd|VAliqProd|VCIDE"},
    {"<LB>", "LB", "nRECOPI"},
    {"<M01>", "M", "VTotTrib"},
    {"<N01>", "N", ""},
    {"<N02>", "N02", "Orig|CST|ModBC|VBC|PICMS|VICMS"},
    {"<N03>", "N03", "Orig|CST|ModBC|VBC|PICMS|VICMS|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST"},
    {"<N04>", "N04", "Orig|CST|ModBC|PRedBC|VBC|PICMS|VICMS|VICMSDeson|MotDesICMS"},
    {"<N05>", "N05", "Orig|CST|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST|VICMSDeson|MotDesICMS"},
    {"<N06>", "N06", "Orig|CST|vICMSDeson|MotDesICMS"},
    {"<N07>", "N07", "Orig|CST|ModBC|PRedBC|VBC|PICMS|VICMSOp|PDif|VICMSDif|VICMS"},
    {"<N08>", "N08", "Orig|CST|VBCSTRet|VICMSSTRet"},
    {"<N09>", "N09", "Orig|CST|ModBC|PRedBC|VBC|PICMS|VICMS|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST|VICMSDeson|MotDesICMS"},
    {"<N10>", "N10", "Orig|CST|ModBC|VBC|PRedBC|PICMS|VICMS|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST|VICMSDeson|MotDesICMS"},
    {"<N10a>", "N10a", "Orig|CST|ModBC|VBC|PRedBC|PICMS|VICMS|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST|pBCOp|UFST"},
    {"<N10b>", "N10b", "Orig|CST|vBCSTRet|vICMSSTRet|vBCSTDest|vICMSSTDest"},
    {"<N10c>", "N10c", "Orig|CSOSN|pCredSN|vCredICMSSN"},
    {"<N10d>", "N10d", "Orig|CSOSN"},
    {"<N10e>", "N10e", "Orig|CSOSN|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|pCredSN|vCredICMSSN"},
    {"<N10f>", "N10f", "Orig|CSOSN|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST"},
    {"<N10g>", "N10g", "Orig|CSOSN|vBCSTRet|vICMSSTRet"},
    {"<N10h>", "N10h", "Orig|CSOSN|modBC|vBC|pRedBC|pICMS|vICMS|modBCST|pMVAST|pRedBCST|vBCST|pICMSST|vICMSST|pCredSN|vCredICMSSN"},
    {"<NA>", "NA", "vBCUFDest|pFCPUFDest|pICMSUFDest|pICMSInter|pICMSInterPart|vFCPUFDest|vICMSUFDest|vICMSUFRemet"},
    {"<O01>", "O", "ClEnq|CNPJProd|CSelo|QSelo|CEnq"},
    {"<O07>", "O07", "CST|VIPI"},
    {"<O07>", "O10", "VBC|PIPI|VIPI"},
    {"<O07>", "O11", "QUnid|VUnid|VIPI"},
    {"<O08>", "O08", "CST"},
    {"<P01>", "P", "VBC|VDespAdu|VII|VIOF"},
    {"<Q01>", "Q", ""},
    {"<Q02>", "Q02", "CST|VBC|PPIS|VPIS"},
    {"<Q03>", "Q03", "CST|QBCProd|VAliqProd|VPIS"},
    {"<Q04>", "Q04", "CST"},
    {"<Q05>", "Q05", "CST|VPIS"},
    {"<Q05>", "Q07", "VBC|PPIS|VPIS"},
    {"<Q05>", "Q10", "QBCProd|VAliqProd"},
    {"<R01>", "R", "VPIS"},
    {"<R01>", "R02", "VBC|PPIS"},
    {"<R01>", "R04", "QBCProd|VAliqProd"},
    {"<S01>", "S", ""},
    {"<S02>", "S02", "CST|VBC|PCOFINS|VCOFINS"},
    {"<S03>", "S03", "CST|QBCProd|VAliqProd|VCOFINS"},
    {"<S04>", "S04", "CST"},
    {"<S05>", "S05", "CST|VCOFINS"},
    {"<S05>", "S07", "VBC|PCOFINS"},
    {"<S05>", "S09", "QBCProd|VAliqProd"},
    {"<T01>", "T", "VCOFINS"},
    {"<T01>", "T02", "VBC|PCOFINS"},
    {"<T01>", "T04", "QBCProd|VAliqProd"},
    {"<U01>", "U", "VBC|VAliq|VISSQN|CMunFG|CListServ|VDeducao|VOutro|VDescIncond|VDescCond|VISSRet|IndISS|CServico|CMun|CPais|NProcesso|IndIncentivo"},
    {"<UA>", "UA", "ImpostoDevol|PDevol|IPI|VIPIDevol"},
    {"<W01>", "W", ""},
    {"<W02>", "W02", "vBC|vICMS|vICMSDeson|vBCST|vST|vProd|vFrete|vSeg|vDesc|vII|vIPI|vPIS|vCOFINS|vOutro|vNF|vTotTrib"},
    {"<W04c>", "W04c", "vFCPUFDest"},
    {"<W04e>", "W04e", "vICMSUFDest"},
    {"<W04g>", "W04g", "vICMSUFRemet"},
    {"<W17>", "W17", "VServ|VBC|VISS|VPIS|VCOFINS|dCompet|vDeducao|vOutro|vDescIncond|vDescCond|vISSRet|cRegTrib"},
    {"<W23>", "W23", "VRetPIS|VRetCOFINS|VRetCSLL|VBCIRRF|VIRRF|VBCRetPrev|VRetPrev"},
    {"<X01>", "X", "ModFrete"},
    {"<X03>", "X03", "XNome|IE|XEnder|XMun|UF"},
    {"<X03>", "X04", "CNPJ"},
    {"<X03>", "X05", "CPF"},
    {"<X11>", "X11", "VServ|VBCRet|PICMSRet|VICMSRet|CFOP|CMunFG"},
    {"<X18>", "X18", "Placa|UF|RNTC"},
    {"<X22>", "X22", "Placa|UF|RNTC|Vagao|Balsa"},
    {"<X26>", "X26", "QVol|Esp|Marca|NVol|PesoL|PesoB"},
    {"<X26>", "X33", "NLacre"},
    {"<Y01>", "Y", ""},
    {"<Y02>", "Y02", "NFat|VOrig|VDesc|VLiq"},
    {"<Y07>", "Y07", "NDup|DVenc|VDup"},
    {"<YA>", "YA", "TPag|VPag|Card|CNPJ|TBand|CAut"},
    {"<Z01>", "Z", "InfAdFisco|InfCpl"},
    {"<Z04>", "Z04", "XCampo|XTexto"},
    {"<Z07>", "Z07", "XCampo|XTexto"},
    {"<Z10>", "Z10", "NProc|IndProc"},
    {"<ZA>", "ZA", "UFSaidaPais|XLocExporta|XLocDespacho"},
    {"<ZB>", "ZB", "XNEmp|XPed|XCont"},
    {"<ZC>", "ZB", "Safra|Ref|QTotMes|QTotAnt|QTotGer|VFor|VTotDed|VLiqFor"},
    {"<ZC04>", "ZC04", "Dia|Qtde"},
    {"<ZC10>", "ZC10", "XDed|VDed"},
};

// The 2.00 and 1.10 layouts: the records in their order. A record takes its
// fields from the first table that has its marker and name: its version's own,
// then (for 1.10) those of 2.00, then the 3.10 layout.
const TRegistroLayout kOrdem200[] = {
    {"<B01>", "NOTA FISCAL"}, {"<B01>", "A"}, {"<B01>", "B"}, {"<B12a>", "B13"}, {"<B14>", "B14"},
    {"<B20a>", "B20a"}, {"<B20d>", "B20d"}, {"<B20e>", "B20e"}, {"<B20i>", "B20i"}, {"<B20j>", "B20j"},
    {"<C01>", "C"}, {"<C01>", "C02"}, {"<C01>", "C02a"}, {"<C05>", "C05"}, {"<D01>", "D"}, {"<E01>", "E"},
    {"<E01>", "E02"}, {"<E01>", "E03"}, {"<E05>", "E05"}, {"<F01>", "F"}, {"<F01>", "F02"}, {"<F01>", "F02a"},
    {"<G01>", "G"}, {"<G01>", "G02"}, {"<G01>", "G02a"}, {"<H01>", "H"}, {"<I01>", "I"}, {"<I18>", "I18"},
    {"<I25>", "I25"}, {"<J01>", "J"}, {"<K01>", "K"}, {"<L00>", "L"}, {"<L01>", "L01"}, {"<L105>", "L105"},
    {"<L109>", "L109"}, {"<L114>", "L114"}, {"<L117>", "L117"}, {"<M01>", "M"}, {"<N01>", "N"},
    {"<N02>", "N02"}, {"<N03>", "N03"}, {"<N04>", "N04"}, {"<N05>", "N05"}, {"<N06>", "N06"},
    {"<N07>", "N07"}, {"<N08>", "N08"}, {"<N09>", "N09"}, {"<N10>", "N10"}, {"<N10a>", "N10a"},
    {"<N10b>", "N10b"}, {"<N10c>", "N10c"}, {"<N10d>", "N10d"}, {"<N10e>", "N10e"}, {"<N10f>", "N10f"},
    {"<N10g>", "N10g"}, {"<N10h>", "N10h"}, {"<O01>", "O"}, {"<O07>", "O07"}, {"<O07>", "O10"},
    {"<O07>", "O11"}, {"<O08>", "O08"}, {"<P01>", "P"}, {"<Q01>", "Q"}, {"<Q02>", "Q02"}, {"<Q03>", "Q03"},
    {"<Q04>", "Q04"}, {"<Q05>", "Q05"}, {"<Q05>", "Q07"}, {"<Q05>", "Q10"}, {"<R01>", "R"}, {"<R01>", "R02"},
    {"<R01>", "R04"}, {"<S01>", "S"}, {"<S02>", "S02"}, {"<S03>", "S03"}, {"<S04>", "S04"}, {"<S05>", "S05"},
    {"<S05>", "S07"}, {"<S05>", "S09"}, {"<T01>", "T"}, {"<T01>", "T02"}, {"<T01>", "T04"}, {"<U01>", "U"},
    {"<W01>", "W"}, {"<W02>", "W02"}, {"<W17>", "W17"}, {"<W23>", "W23"}, {"<X01>", "X"}, {"<X03>", "X03"},
    {"<X03>", "X04"}, {"<X03>", "X05"}, {"<X11>", "X11"}, {"<X18>", "X18"}, {"<X22>", "X22"},
    {"<X26>", "X26"}, {"<X33>", "X33"}, {"<Y01>", "Y"}, {"<Y02>", "Y02"}, {"<Y07>", "Y07"}, {"<Z01>", "Z"},
    {"<Z04>", "Z04"}, {"<Z07>", "Z07"}, {"<Z10>", "Z10"}, {"<ZA01>", "ZA"}, {"<ZB01>", "ZB"},
};

// Holds the records whose fields or marker differ from 3.10. NOTA FISCAL has the same content
// there but under another marker, so without this row neither 2.00 nor 1.10 would find it. Row
// order has no effect, since the sequence comes from the order list. Version 1.10 reads this table
// as well, so N04 without VICMSDeson and MotDesICMS serves both.
const TLinhaLayout kCampos200[] = {
    {"<B01>", "NOTA FISCAL", "=1"},
    {"<B01>", "A", "=2.00|=^id^"},
    {"<B01>", "B", "cUF|cNF|NatOp|indPag|mod|serie|nNF|dEmi|dSaiEnt|hSaiEnt|tpNF|cMunFG|TpImp|TpEmis|CDV|TpAmb|FinNFe|ProcEmi|VerProc|dhCont|xJust"},
    {"<B12a>", "B13", "refNFe"},
    {"<B14>", "B14", "cUF|AAMM|CNPJ|Mod|serie|nNF"},
    {"<B20a>", "B20a", "cUF|AAMM|IE|Mod|serie|nNF"},
    {"<B20d>", "B20d", "CNPJ"},
    {"<B20e>", "B20e", "CPF"},
    {"<B20i>", "B20i", "refCTe"},
    {"<B20j>", "B20j", "mod|nECF|nCOO"},
    {"<E01>", "E", "XNome|IE|ISUF|EMAIL"},
    {"<I18>", "I18", "NDI|DDI|XLocDesemb|UFDesemb|DDesemb|CExportador"},
    {"<I25>", "I25", "NAdicao|NSeqAdic|CFabricante|VDescDI"},
    {"<J01>", "J", "tpOp|chassi|cCor|xCor|pot|Cilin|pesoL|pesoB|NSerie|TpComb|NMotor|CMT|Dist|AnoMod|AnoFab|TpPint|TpVeic|EspVeic|VIN|CondVeic|CMod|cCorDENATRAN|lota|tpRest"},
    {"<L00>", "L", "TpArma|NSerie|NCano|Descr"},
    {"<L01>", "L01", "CProdANP|CODIF|QTemp|UFCons"},
    {"<L105>", "L105", "QBCProd|VAliqProd|VCIDE"},
    {"<L109>", "L109", "VBCICMS|VICMS|VBCICMSST|VICMSST"},
    {"<L114>", "L114", "VBCICMSSTDest|VICMSSTDest"},
    {"<L117>", "L117", "VBCICMSSTCons|VICMSSTCons|UFCons"},
    {"<N04>", "N04", "Orig|CST|ModBC|PRedBC|VBC|PICMS|VICMS"},
    {"<N05>", "N05", "Orig|CST|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST"},
    {"<N06>", "N06", "Orig|CST"},
    {"<N07>", "N07", "Orig|CST|ModBC|PRedBC|VBC|PICMS|VICMS"},
    {"<N09>", "N09", "Orig|CST|ModBC|PRedBC|VBC|PICMS|VICMS|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST"},
    {"<N10>", "N10", "Orig|CST|ModBC|PRedBC|VBC|PICMS|VICMS|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST"},
    {"<N10a>", "N10a", "Orig|CST|ModBC|PRedBC|VBC|PICMS|VICMS|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST|pBCOp|UFST"},
    {"<N10g>", "N10g", "Orig|CSOSN|modBCST|vBCSTRet|vICMSSTRet"},
    {"<O07>", "O10", "VBC|PIPI"},
    {"<O07>", "O11", "QUnid|VUnid"},
    {"<Q05>", "Q07", "VBC|PPIS"},
    {"<U01>", "U", "VBC|VAliq|VISSQN|CMunFG|CListServ|CSitTrib"},
    {"<W02>", "W02", "VBC|VICMS|VBCST|VST|VProd|VFrete|VSeg|VDesc|VII|VIPI|VPIS|VCOFINS|VOutro|VNF|VTotTrib"},
    {"<W17>", "W17", "VServ|VBC|VISS|VPIS|VCOFINS"},
    {"<X03>", "X03", "XNome|IE|XEnder|UF|XMun"},
    {"<X22>", "X22", "Placa|UF|RNTC"},
    {"<X33>", "X33", "NLacre"},
    {"<ZA01>", "ZA", "UFEmbarq|XLocEmbarq"},
    {"<ZB01>", "ZB", "XNEmp|XPed|XCont"},
};

// A record missing from this list does not reach a 1.10 text, even when a table has its fields.
// F02 and G02 are absent, for example, and the F and G rows of 1.10 carry CNPJ as their first
// field instead.
const TRegistroLayout kOrdem110[] = {
    {"<B01>", "NOTA FISCAL"}, {"<B01>", "A"}, {"<B01>", "B"}, {"<B12a>", "B13"}, {"<B14>", "B14"},
    {"<C01>", "C"}, {"<C01>", "C02"}, {"<C01>", "C02a"}, {"<C05>", "C05"}, {"<D01>", "D"}, {"<E01>", "E"},
    {"<E01>", "E02"}, {"<E01>", "E03"}, {"<E05>", "E05"}, {"<F01>", "F"}, {"<G01>", "G"}, {"<H01>", "H"},
    {"<I01>", "I"}, {"<I18>", "I18"}, {"<I25>", "I25"}, {"<J01>", "J"}, {"<K01>", "K"}, {"<L00>", "L"},
    {"<L01>", "L01"}, {"<L105>", "L105"}, {"<L109>", "L109"}, {"<L114>", "L114"}, {"<L117>", "L117"},
    {"<M01>", "M"}, {"<N01>", "N"}, {"<N02>", "N02"}, {"<N03>", "N03"}, {"<N04>", "N04"}, {"<N05>", "N05"},
    {"<N06>", "N06"}, {"<N07>", "N07"}, {"<N08>", "N08"}, {"<N09>", "N09"}, {"<N10>", "N10"}, {"<O01>", "O"},
    {"<O07>", "O07"}, {"<O07>", "O10"}, {"<O07>", "O11"}, {"<O08>", "O08"}, {"<P01>", "P"}, {"<Q01>", "Q"},
    {"<Q02>", "Q02"}, {"<Q03>", "Q03"}, {"<Q04>", "Q04"}, {"<Q05>", "Q05"}, {"<Q05>", "Q07"},
    {"<Q05>", "Q10"}, {"<R01>", "R"}, {"<R01>", "R02"}, {"<R01>", "R04"}, {"<S01>", "S"}, {"<S02>", "S02"},
    {"<S03>", "S03"}, {"<S04>", "S04"}, {"<S05>", "S05"}, {"<S05>", "S07"}, {"<S05>", "S09"}, {"<T01>", "T"},
    {"<T01>", "T02"}, {"<T01>", "T04"}, {"<U01>", "U"}, {"<W01>", "W"}, {"<W02>", "W02"}, {"<W17>", "W17"},
    {"<W23>", "W23"}, {"<X01>", "X"}, {"<X03>", "X03"}, {"<X03>", "X04"}, {"<X03>", "X05"}, {"<X11>", "X11"},
    {"<X18>", "X18"}, {"<X22>", "X22"}, {"<X26>", "X26"}, {"<X33>", "X33"}, {"<Y01>", "Y"}, {"<Y02>", "Y02"},
    {"<Y07>", "Y07"}, {"<Z01>", "Z"}, {"<Z04>", "Z04"}, {"<Z10>", "Z10"}, {"<ZA01>", "ZA"}, {"<ZB01>", "ZB"},
};

const TLinhaLayout kCampos110[] = {
    {"<B01>", "A", "=1.10|=^id^"},
    {"<B01>", "B", "cUF|cNF|NatOp|indPag|mod|serie|nNF|dEmi|dSaiEnt|tpNF|cMunFG|TpImp|TpEmis|CDV|TpAmb|FinNFe|ProcEmi|VerProc"},
    {"<C01>", "C", "XNome|XFant|IE|IEST|IM|CNAE"},
    {"<E01>", "E", "XNome|IE|ISUF"},
    {"<F01>", "F", "CNPJ|XLgr|Nro|XCpl|XBairro|CMun|XMun|UF"},
    {"<G01>", "G", "CNPJ|XLgr|Nro|XCpl|XBairro|CMun|XMun|UF"},
    {"<I01>", "I", "CProd|CEAN|XProd|NCM|EXTIPI|Genero|CFOP|UCom|QCom|VUnCom|VProd|CEANTrib|UTrib|QTrib|VUnTrib|VFrete|VSeg|VDesc"},
    {"<J01>", "J", "TpOp|Chassi|CCor|XCor|Pot|CM3|PesoL|PesoB|NSerie|TpComb|NMotor|CMKG|Dist|RENAVAM|AnoMod|AnoFab|TpPint|TpVeic|EspVeic|VIN|CondVeic|CMod"},
    {"<L01>", "L01", "CProdANP|CODIF|QTemp"},
    {"<N08>", "N08", "Orig|CST|VBCST|VICMSST"},
    {"<N10>", "N10", "Orig|CST|ModBC|VBC|PRedBC|PICMS|VICMS|ModBCST|PMVAST|PRedBCST|VBCST|PICMSST|VICMSST"},
    {"<U01>", "U", "VBC|VAliq|VISSQN|CMunFG|CListServ"},
};

// The array is taken by reference so that its length N is deduced for the range loop. The result
// points into a constant table, so it stays valid and must not be freed; null means the record is
// not in this table.
template <std::size_t N>
const TLinhaLayout* Procurar(const TLinhaLayout (&tabela)[N], const TRegistroLayout& r) {
    // Both texts must match exactly, case included. Wrapping one side in string_view compares
    // characters; comparing two const char pointers with == would compare addresses. The first
    // match wins, so a repeated pair would hide the later one.
    for (const TLinhaLayout& l : tabela)
        if (std::string_view(l.marcador) == r.marcador && std::string_view(l.registro) == r.registro) return &l;
    return nullptr;
}

// Upper case of the letters a-z only, so the "\xC2\xA8" of a field to fill stays as it is.
std::string Maiusculas(std::string s) {
    // Markers change too, so I05c comes out as I05C, and ^id^ as ^ID^; code that looks something
    // up in the finished text has to use the upper-case form. Digits and separators pass
    // unchanged.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Marker, five spaces, record name, then each field behind a separator. With fields =3.10|=^id^,
// record A ends as A|3.10|^id^. With field refNFe, BA02 ends as BA02|refNFe followed by the
// two-byte UTF-8 mark that shows a place to fill.
std::string Linha(const TLinhaLayout& l) {
    std::string r = std::string(l.marcador) + "     " + l.registro;
    const std::string_view campos = l.campos;
    for (std::size_t ini = 0; ini < campos.size();) {
        std::size_t fim = campos.find('|', ini);
        if (fim == std::string_view::npos) fim = campos.size();
        const std::string_view campo = campos.substr(ini, fim - ini);
        // The = sign decides the form and is not printed: =2.00 gives the text 2.00 without the
        // mark, while cUF gives cUF with it. Losing the sign would turn a fixed value into a field
        // to fill.
        if (campo.front() == '=')
            r += "|" + std::string(campo.substr(1));
        else
            r += "|" + std::string(campo) + "\xC2\xA8";
        // After the last field this is one more than the size, which ends the loop. For cUF|AAMM,
        // whose size is 8, ini goes 0, 4, 9.
        ini = fim + 1;
    }
    return r;
}

// Joins an order list with its field tables. usar200 puts the 2.00 table between the version's own
// and 3.10. For 1.10, B is found in the own table, X03 in the 2.00 one and N02 in that of 3.10.
template <std::size_t N, std::size_t M>
std::string Layout(const TRegistroLayout (&ordem)[N], const TLinhaLayout (&proprios)[M], bool usar200) {
    std::string texto;
    for (const TRegistroLayout& r : ordem) {
        const TLinhaLayout* l = Procurar(proprios, r);
        if (!l && usar200) l = Procurar(kCampos200, r);
        if (!l) l = Procurar(kLayout310, r);
        // A record that no table knows is left out without an error, so a mistyped marker in an
        // order list shows only as a missing line.
        if (l) AdicionarLinhaLayout(texto, Linha(*l));
    }
    return texto;
}

}  // namespace

// LF comes before CR, the reverse of the Windows line end, so code that splits the text has to
// look for this exact pair. Upper-casing here rather than in Linha gives rows from other callers
// the same form.
void AdicionarLinhaLayout(std::string& layout, const std::string& linha) { layout += Maiusculas(linha) + "\n\r"; }

// The version is compared as text, so 3.1 or 2.0 does not match and gives the empty result. A
// caller has to pass the two-decimal form.
std::string CarregarLayoutTXT(const std::string& versao) {
    // Here the field table is also the order list, so no search is needed and its rows go out one
    // after the other.
    if (versao == "3.10") {
        std::string texto;
        for (const TLinhaLayout& l : kLayout310) AdicionarLinhaLayout(texto, Linha(l));
        return texto;
    }
    // The flag is false because the 2.00 table is already the version's own, and a second search
    // in it could find nothing new.
    if (versao == "2.00") return Layout(kOrdem200, kCampos200, false);
    if (versao == "1.10") return Layout(kOrdem110, kCampos110, true);
    return {};
}

}  // namespace nfe
