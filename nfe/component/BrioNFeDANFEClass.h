#pragma once
// The base of every printer that turns an NF-e or NFC-e into a printed or PDF document: the
// print settings they share, the two-way link to one NF-e component, the decimal places of
// the item columns and the helpers that shape those columns. A print operation that a
// printer does not provide raises an error naming the operation and the printer.
#include <string>

#include "dfe/pcnConversao.h"
#include "platform/rtl/Math.h"

namespace nfe {

class TBrioNFe;
class TNFe;

class TCasasDecimais {
public:
    dfe::TDetFormato Formato = dfe::tdetInteger;
    int _qCom() const { return FqCom; }
    void Set_qCom(int valor) { FqCom = valor >= 0 && valor <= 4 ? valor : 2; }
    int _vUnCom() const { return FvUnCom; }
    void Set_vUnCom(int valor) { FvUnCom = valor >= 0 && valor <= 10 ? valor : 2; }
    std::string _Mask_qCom = ",0.00";
    std::string _Mask_vUnCom = ",0.00";

private:
    int FqCom = 2;
    int FvUnCom = 2;
};

class TBrioNFeDANFEClass {
public:
    TBrioNFeDANFEClass() = default;
    virtual ~TBrioNFeDANFEClass();  // unlinks itself from the component
    TBrioNFeDANFEClass(const TBrioNFeDANFEClass&) = delete;
    TBrioNFeDANFEClass& operator=(const TBrioNFeDANFEClass&) = delete;

    // The linked component; SetBrioNFe links both ways (the component's DANFE is this printer,
    // and a component linked before no longer names it). The component writes BrioNFe itself.
    TBrioNFe* BrioNFe = nullptr;
    void SetBrioNFe(TBrioNFe* valor);

    std::string Logo;  // an image file, or the image data itself
    std::string Sistema;
    std::string Usuario;
    // Trimmed; blanks leave the folder as it was; kept (and given) with a trailing delimiter.
    const std::string& PathPDF() const { return FPathPDF; }
    void SetPathPDF(const std::string& valor);
    std::string Impressora;
    bool MostrarPreview = true;
    bool MostrarStatus = true;
    dfe::TpcnTipoImpressao TipoDANFE = dfe::tiSemGeracao;
    int NumCopias = 1;
    std::string Fax, Site, Email;
    bool ImprimeNomeFantasia = false;
    bool ImprimirDescPorc = false;
    bool ImprimirTotalLiquido = true;
    std::string ProtocoloNFe;
    double MargemInferior = 0.8, MargemSuperior = 0.8, MargemEsquerda = 0.6, MargemDireita = 0.51;  // cm
    TCasasDecimais& CasasDecimais() { return FCasasDecimais; }
    const TCasasDecimais& CasasDecimais() const { return FCasasDecimais; }
    bool ExibirResumoCanhoto = false;
    std::string ExibirResumoCanhoto_Texto;
    bool FormularioContinuo = false;
    bool ExpandirLogoMarca = false;
    int TamanhoFonte_DemaisCampos = 10;
    int ProdutosPorPagina = 0;
    bool ImprimirDetalhamentoEspecifico = true;
    bool NFeCancelada = false;
    bool ImprimirItens = true;
    rtl::Currency vTroco;
    bool ViaConsumidor = true;
    int TamanhoLogoHeight = 0, TamanhoLogoWidth = 0;
    int RecuoEndereco = 0, RecuoEmpresa = 0;
    bool LogoemCima = false;
    int TamanhoFonteEndereco = 0, RecuoLogo = 0;
    bool TributosSeparadamente = false;
    rtl::Currency vTribFed, vTribEst, vTribMun;
    std::string FonteTributos, ChaveTributos;
    dfe::TPosRecibo PosCanhoto = dfe::prCabecalho;
    bool ImprimeEmUmaLinha = true;
    bool ImprimeDescAcrescItem = true;
    bool UsaCodigoEanImpressao = false;

    // `NFe` null: every document of the collection, as the printer's own rule says.
    virtual void ImprimirDANFE(TNFe* NFe = nullptr);
    virtual void ImprimirDANFEResumido(TNFe* NFe = nullptr);
    virtual void ImprimirDANFEPDF(TNFe* NFe = nullptr);
    virtual void ImprimirDANFEResumidoPDF(TNFe* NFe = nullptr);
    virtual void ImprimirEVENTO(TNFe* NFe = nullptr);
    virtual void ImprimirEVENTOPDF(TNFe* NFe = nullptr);
    virtual void ImprimirINUTILIZACAO(TNFe* NFe = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(TNFe* NFe = nullptr);
    virtual std::string ClassName() const { return "TBrioNFeDANFEClass"; }

    std::string FormatQuantidade(double dValor, bool dForcarDecimais = true) const;
    std::string FormatValorUnitario(double dValor) const;
    std::string ManterCodigo(const std::string& scEAN, const std::string& scProd) const;
    std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const;
    std::string ManterQuantidades(double dQCom, double dQTrib) const;
    std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const;
    std::string ManterValoresUnitarios(double dVCom, double dVTrib) const;

private:
    [[noreturn]] void NaoImplementado(const char* operacao) const;
    std::string FPathPDF;
    TCasasDecimais FCasasDecimais;
};

}  // namespace nfe
