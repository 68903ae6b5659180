#pragma once
// The DANFE of an NF-e on A4 portrait (and the items and totals of an NFC-e when asked), the
// print of the component's event message and of a voiding reply: previewed, printed or saved
// as PDF under PathPDF. The pages are laid out in code over the data side's data sets; the
// template settings are kept and must name an existing ".fr3" file or hold the template text.
#include <memory>
#include <string>

#include "nfe/component/BrioNFeDANFEClass.h"
#include "nfe/danfe/BrioNFeFRClass.h"
#include "platform/rtl/SysUtils.h"

namespace report {
class TRelatorio;
}

namespace nfe {

class EBrioNFeDANFEFR : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class TBrioNFeDANFEFR : public TBrioNFeDANFEClass {
public:
    TBrioNFeDANFEFR();
    ~TBrioNFeDANFEFR() override;

    std::string FastFile;
    std::string FastFileEvento;
    std::string FastFileInutilizacao;
    TBrioNFeFRClass& dmDanfe() { return *FdmDanfe; }
    int EspessuraBorda = 1;
    bool ShowDialog = false;
    bool ExibirTotalTributosItem = false;
    bool ExibeCampoFatura = true;
    std::string TributosFonte;
    dfe::TpcnPercentualTributos TributosPercentual() const { return FTributosPercentual; }
    void SetTributosPercentual(dfe::TpcnPercentualTributos valor);
    double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
    void SetTributosPercentualPersonalizado(double valor);
    std::string MarcaDaguaMSG;
    dfe::TImprimirUnidQtdeValor ImprimirUnQtVlComercial = dfe::iuComercial;
    bool Detalhado = false;
    std::string URLConsultaPublica;
    std::string DescricaoViaEstabelec = "Via do Consumidor";
    bool ExpandirDadosAdicionaisAuto = false;
    bool ImprimirDadosArma = true;
    bool QuebraLinhaEmDetalhamentoEspecifico = true;
    bool IncorporarBackgroundPdf = true;
    bool IncorporarFontesPdf = true;

    // Prepared reports (null when the template is not set or nothing was prepared).
    TfrxReport* PreparedReport();
    TfrxReport* PreparedReportEvento();
    TfrxReport* PreparedReportInutilizacao();

    void ImprimirDANFE(TNFe* NFE = nullptr) override;
    void ImprimirDANFEResumido(TNFe* NFE = nullptr) override;
    void ImprimirDANFEPDF(TNFe* NFE = nullptr) override;
    void ImprimirEVENTO(TNFe* NFE = nullptr) override;
    void ImprimirEVENTOPDF(TNFe* NFE = nullptr) override;
    void ImprimirINUTILIZACAO(TNFe* NFE = nullptr) override;
    void ImprimirINUTILIZACAOPDF(TNFe* NFE = nullptr) override;
    std::string ClassName() const override { return "TBrioNFeDANFEFR"; }

    bool PrepareReport(TNFe* NFE = nullptr);
    bool PrepareReportEvento();
    bool PrepareReportInutilizacao();

private:
    enum TTipoRelatorio { trDANFE, trEvento, trInutilizacao };
    void CarregarModelo(const std::string& arquivo, const char* nome);
    void OpcoesImpressao();
    void Mostrar();
    void ExportarPDF(TTipoRelatorio tipo);

    std::unique_ptr<TBrioNFeFRClass> FdmDanfe;
    dfe::TpcnPercentualTributos FTributosPercentual = dfe::ptValorProdutos;
    double FTributosPercentualPersonalizado = 0;
};

// The pages of the DANFE (national layout, A4 portrait) over the data sets of `dm`, appended to
// `r`; the items run on over continuation pages.
void MontarDANFERetrato(TBrioNFeFRClass& dm, report::TRelatorio& r);
// The print of the loaded events, and of the loaded voiding.
void MontarEvento(TBrioNFeFRClass& dm, report::TRelatorio& r);
void MontarInutilizacao(TBrioNFeFRClass& dm, report::TRelatorio& r);

}  // namespace nfe
