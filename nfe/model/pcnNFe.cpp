/*
 * Implements the few operations of the document model that go beyond storing fields: the version
 * attribute, the fuel text, the country defaults and the deep copy, besides the index error shared
 * by the lists.
 */
#include "nfe/model/pcnNFe.h"

#include "platform/rtl/SysUtils.h"

namespace nfe {

void ErroIndiceLista(int index) {
    throw rtl::EListError("Índice da lista fora dos limites (" + rtl::IntToStr(index) + ")");
}

std::string TInfNFe::VersaoStr() const {
    // Forces a point whatever the regional settings say: 3.1 gives versao="3.10", and an unset
    // version gives versao="2.00".
    rtl::TFormatSettings fs = rtl::FormatSettings();
    fs.DecimalSeparator = '.';
    return "versao=\"" + rtl::FormatFloat("#0.00", Versao(), fs) + "\"";
}

std::string TveicProd::CombDescricao() const {
    static const char* const kTextos[] = {
        "01 - ALCOOL", "02 - GASOLINA", "03 - DIESEL", "04 - GASOGENIO", "05 - GAS METANO",
        "06 - ELETRICO/FONTE INTERNA", "07 - ELETRICO/FONTE EXTERNA", "08 - GASOL/GAS NATURAL COMBUSTIVEL",
        "09 - ALCOOL/GAS NATURAL COMBUSTIVEL", "10 - DIESEL/GAS NATURAL COMBUSTIVEL", "11 - VIDE/CAMPO/OBSERVACAO",
        "12 - ALCOOL/GAS NATURAL VEICULAR", "13 - GASOLINA/GAS NATURAL VEICULAR", "14 - DIESEL/GAS NATURAL VEICULAR",
        "15 - GAS NATURAL VEICULAR", "16 - ALCOOL/GASOLINA", "17 - GASOLINA/ALCOOL/GAS NATURAL",
        "18 - GASOLINA/ELETRICO"};
    // The code is compared as a number, so "1" and "01" both select the first text. Empty or
    // non-numeric text becomes 0, falls outside 1..18 and is returned as it is.
    const int codigo = rtl::StrToIntDef(tpComb, 0);
    if (codigo >= 1 && codigo <= 18) return kTextos[codigo - 1];
    return tpComb;
}

TNFe::TNFe() {
    // Code and name of the country go together; the issuer's and recipient's addresses start
    // filled while the rest of each address is empty.
    Emit.EnderEmit.cPais = 1058;
    Emit.EnderEmit.xPais = "BRASIL";
    Dest.EnderDest.cPais = 1058;
    Dest.EnderDest.xPais = "BRASIL";
}

TNFe::~TNFe() = default;

// The members are listed by hand, so a member added to TNFe must be added here too or copies will
// silently lack it. The version goes through its getter, so an unset 0 is stored in the copy as
// 2.0.
void TNFe::Assign(const TNFe& source) {
    if (this == &source) return;
    infNFe.ID = source.infNFe.ID;
    infNFe.SetVersao(source.infNFe.Versao());
    Ide = source.Ide;
    Emit = source.Emit;
    Avulsa = source.Avulsa;
    Dest = source.Dest;
    Retirada = source.Retirada;
    Entrega = source.Entrega;
    autXML = source.autXML;
    Det = source.Det;
    Total = source.Total;
    Transp = source.Transp;
    Cobr = source.Cobr;
    pag = source.pag;
    InfAdic = source.InfAdic;
    exporta = source.exporta;
    compra = source.compra;
    cana = source.cana;
    infNFeSupl = source.infNFeSupl;
    signature.Assign(source.signature);
    procNFe.Assign(source.procNFe);
}

}  // namespace nfe
