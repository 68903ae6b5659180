/*
 * Supplies the shared behaviour behind NF-e printers: the link to a component, the PDF folder and
 * the text of item columns. Print operations raise an error unless a derived printer overrides
 * them. The column helpers build on two number formatters, which take their decimals from
 * FCasasDecimais, either as a count of places or as a ready mask. Commercial and tax figures share
 * one cell as two lines.
 */
#include "nfe/component/BrioNFeDANFEClass.h"

#include <cmath>

#include "nfe/component/BrioNFe.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

namespace {
// "0" for no places, else ",0." and the places.
std::string MascaraCasas(int casas) { return casas <= 0 ? std::string("0") : ",0." + std::string(casas, '0'); }
// An empty configured mask falls back to two decimals; masks built by MascaraCasas are never
// empty.
std::string FormatarBr(const std::string& mascara, double valor) {
    return rtl::FormatFloat(mascara.empty() ? std::string(",0.00") : mascara, valor);
}
}  // namespace

// The component must still be alive here unless BrioNFe was cleared first, because the link is
// followed. Comparing with this keeps another printer's link intact.
TBrioNFeDANFEClass::~TBrioNFeDANFEClass() {
    if (BrioNFe && BrioNFe->DANFE() == this) BrioNFe->SetDANFE(nullptr);
}

void TBrioNFeDANFEClass::SetBrioNFe(TBrioNFe* valor) {
    if (valor == BrioNFe) return;
    TBrioNFe* anterior = BrioNFe;
    BrioNFe = valor;  // first, so that the old component's unlinking leaves this link alone
    if (anterior && anterior->DANFE() == this) anterior->SetDANFE(nullptr);
    if (valor) valor->SetDANFE(this);
}

void TBrioNFeDANFEClass::SetPathPDF(const std::string& valor) {
    const std::string t = rtl::Trim(valor);
    if (!t.empty()) FPathPDF = rtl::IncludeTrailingPathDelimiter(t);
}

// ClassName is virtual, so the message names the derived printer that lacks the operation.
void TBrioNFeDANFEClass::NaoImplementado(const char* operacao) const {
    throw EBrioNFeException(std::string(operacao) + " não implementado em: " + ClassName());
}

void TBrioNFeDANFEClass::ImprimirDANFE(TNFe*) { NaoImplementado("Imprimir"); }
void TBrioNFeDANFEClass::ImprimirDANFEResumido(TNFe*) { NaoImplementado("ImprimirResumido"); }
void TBrioNFeDANFEClass::ImprimirDANFEPDF(TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TBrioNFeDANFEClass::ImprimirDANFEResumidoPDF(TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
// Event and voiding defaults reuse the plain operation names, so their message alone does not tell
// which kind of document was asked for.
void TBrioNFeDANFEClass::ImprimirEVENTO(TNFe*) { NaoImplementado("Imprimir"); }
void TBrioNFeDANFEClass::ImprimirEVENTOPDF(TNFe*) { NaoImplementado("ImprimirPDF"); }
void TBrioNFeDANFEClass::ImprimirINUTILIZACAO(TNFe*) { NaoImplementado("Imprimir"); }
void TBrioNFeDANFEClass::ImprimirINUTILIZACAOPDF(TNFe*) { NaoImplementado("ImprimirPDF"); }

// With tdetInteger and 3 places the mask is ",0.000", so 2.5 shows three decimals. Without
// dForcarDecimais, a whole value such as 5 skips the mask and prints as plain "5".
std::string TBrioNFeDANFEClass::FormatQuantidade(double dValor, bool dForcarDecimais) const {
    const double frac = dValor - std::trunc(dValor);
    if (frac > 0 || dForcarDecimais)
        return FCasasDecimais.Formato == dfe::tdetInteger ? FormatarBr(MascaraCasas(FCasasDecimais._qCom()), dValor)
                                                     : FormatarBr(FCasasDecimais._Mask_qCom, dValor);
    return rtl::FloatToStr(dValor);
}

std::string TBrioNFeDANFEClass::FormatValorUnitario(double dValor) const {
    return FCasasDecimais.Formato == dfe::tdetInteger ? FormatarBr(MascaraCasas(FCasasDecimais._vUnCom()), dValor)
                                                 : FormatarBr(FCasasDecimais._Mask_vUnCom, dValor);
}

std::string TBrioNFeDANFEClass::ManterCodigo(const std::string& scEAN, const std::string& scProd) const {
    return !scEAN.empty() && UsaCodigoEanImpressao ? rtl::Trim(scEAN) : rtl::Trim(scProd);
}

std::string TBrioNFeDANFEClass::ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const {
    return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

// Decimals are forced on both lines; a zero tax quantity adds no second line.
std::string TBrioNFeDANFEClass::ManterQuantidades(double dQCom, double dQTrib) const {
    std::string r = FormatQuantidade(dQCom, true);
    if (dQTrib > 0) r += "\r\n" + FormatQuantidade(dQTrib, true);
    return r;
}

std::string TBrioNFeDANFEClass::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const {
    std::string r = rtl::Trim(sUCom);
    if (!rtl::Trim(sUTrib).empty()) r += "\r\n" + rtl::Trim(sUTrib);
    return r;
}

// The second line depends on dVTrib alone, independently of what ManterQuantidades and
// ManterUnidades do for the same item.
std::string TBrioNFeDANFEClass::ManterValoresUnitarios(double dVCom, double dVTrib) const {
    std::string r = FormatValorUnitario(dVCom);
    if (dVTrib > 0) r += "\r\n" + FormatValorUnitario(dVTrib);
    return r;
}

}  // namespace nfe
