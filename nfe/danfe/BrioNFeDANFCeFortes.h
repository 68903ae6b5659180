#pragma once
// The NFC-e receipt on a 74 mm roll: issuer, items, totals, payments, the fiscal message with
// the access key and the consultation page, the consumer and the QR code; printed, previewed
// or saved as PDF under PathPDF; and the receipt of a cancelled document.
#include <string>

#include "nfe/component/BrioNFeDANFEClass.h"

namespace report {
class TRelatorio;
}

namespace nfe {

class TBrioNFeDANFCeFortes : public TBrioNFeDANFEClass {
public:
    void ImprimirDANFE(TNFe* NFe = nullptr) override;
    void ImprimirDANFEResumido(TNFe* NFe = nullptr) override;
    void ImprimirDANFEPDF(TNFe* NFe = nullptr) override;
    void ImprimirDANFEResumidoPDF(TNFe* NFe = nullptr) override;
    void ImprimirDANFECancelado(TNFe* NFe = nullptr);
    std::string ClassName() const override { return "TBrioNFeDANFCeFortes"; }

    // The laid out sale receipt of a document (for the print operations and their tests).
    void MontarVenda(report::TRelatorio& r, const TNFe& nfe, bool resumido) const;
    void MontarCancelamento(report::TRelatorio& r, const TNFe& nfe) const;
    // The file a PDF of the document is written to.
    std::string ArquivoPDF(const TNFe& nfe) const;
    // The QR code's text: the document's own, or computed from it.
    std::string URLQRCode(const TNFe& nfe) const;

private:
    enum TFiltro { fiNenhum, fiPDF };
    TNFe& Documento(TNFe* NFe) const;
    void ImprimirVenda(TNFe* NFe, bool resumido, TFiltro filtro);
    void Executar(const report::TRelatorio& r, const TNFe& nfe, TFiltro filtro);
    std::string MontarEnderecoEmitente(const TNFe& nfe) const;
};

}  // namespace nfe
