#pragma once
// The data side of the DANFE report: eighteen in-memory data sets filled from one NF-e or
// NFC-e, from the component's event message or from a voiding reply, published to the report
// under fixed names; the settings the report reads; the handler that shows or hides the
// report's named objects while it prints and paints the NFC-e QR code.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dfe/pcnConversao.h"
#include "platform/rtl/Math.h"

class QImage;

namespace db {
class TClientDataSet;
}
namespace report {
class TRelatorio;
}

namespace nfe {

class TBrioNFeDANFEClass;
class TNFe;
class TEventoNFe;
class TRetInutNFe;

// A named object of the report (a band, a memo, a picture) that the before-print handler may
// show, hide or paint.
struct TfrxObjeto {
    std::string Name;
    bool Visible = true;
    std::shared_ptr<QImage> Picture;
};

// What the data side keeps of the report: the data sets it hands over, the template it was
// given, its print options and variables, its named objects and its prepared pages.
class TfrxReport {
public:
    TfrxReport();
    ~TfrxReport();
    std::vector<std::pair<std::string, db::TClientDataSet*>> EnabledDataSets;
    std::string FileName;  // template file; empty when the template came as text
    std::string Template;  // the template's text, when given as such
    int Copies = 1;
    std::string Printer;
    bool ShowDialog = false;
    bool ShowProgress = true;
    bool DoublePass = true;
    std::string OnReportPrint;
    std::map<std::string, std::string> Variables;
    std::vector<TfrxObjeto> Objects;
    std::function<void(TfrxObjeto& Sender)> OnBeforePrint;
    TfrxObjeto* FindObject(const std::string& name);
    // The prepared pages (null before the first preparation).
    std::unique_ptr<report::TRelatorio> Prepared;
};

// The PDF export's settings; the file is written by the report layer.
struct TfrxPDFExport {
    std::string FileName, Author, Creator, Producer, Title, Subject, Keywords;
    bool ShowDialog = true;
    bool EmbeddedFonts = false;
    bool Background = false;
};

class TBrioNFeFRClass {
public:
    explicit TBrioNFeFRClass(TBrioNFeDANFEClass* AOwner);
    ~TBrioNFeFRClass();
    TBrioNFeFRClass(const TBrioNFeFRClass&) = delete;
    TBrioNFeFRClass& operator=(const TBrioNFeFRClass&) = delete;

    TBrioNFeDANFEClass* DANFEClassOwner() const { return FOwner; }
    TNFe* NFe = nullptr;
    TEventoNFe* Evento = nullptr;
    TRetInutNFe* Inutilizacao = nullptr;
    bool ExibirTotalTributosItem = false;
    bool ExibeCampoFatura = false;
    std::string TributosFonte;
    dfe::TpcnPercentualTributos TributosPercentual = dfe::ptValorProdutos;
    double TributosPercentualPersonalizado = 0;
    std::string MarcaDaguaMSG;
    dfe::TImprimirUnidQtdeValor ImprimirUnQtVlComercial = dfe::iuComercial;
    bool ExpandirDadosAdicionaisAuto = false;
    rtl::Currency vTroco;
    bool Detalhado = false;
    std::string URLConsultaPublica;
    std::string DescricaoViaEstabelec;
    TfrxReport& frxReport() { return *FfrxReport; }
    TfrxPDFExport& frxPDFExport() { return FfrxPDFExport; }
    bool ImprimirDadosArma = false;
    bool QuebraLinhaEmDetalhamentoEspecifico = false;
    std::string sQuebraLinha;
    bool IncorporarFontesPdf = false;
    bool IncorporarBackgroundPdf = false;

    void SetDataSetsToFrxReport();
    void CarregaDadosNFe();
    void CarregaDadosEventos();
    void CarregaDadosInutilizacao();
    void frxReportBeforePrint(TfrxObjeto& Sender);
    void PintarQRCode(const std::string& QRCodeData, QImage& APict);

    // A data set by its name in the report ("Identificacao", ...); null for another name.
    db::TClientDataSet* DataSet(const std::string& nome) const;
    // The names in the order the report receives them.
    static const std::vector<std::string>& NomesDataSets();

private:
    void CarregaParametros();
    void CarregaIdentificacao();
    void CarregaEmitente();
    void CarregaDestinatario();
    void CarregaDadosProdutos();
    void CarregaCalculoImposto();
    void CarregaTransportador();
    void CarregaVeiculo();
    void CarregaVolumes();
    void CarregaDuplicatas();
    void CarregaISSQN();
    void CarregaLocalEntrega();
    void CarregaLocalRetirada();
    void CarregaFatura();
    void CarregaPagamento();
    void CarregaInformacoesAdicionais();

    std::string ManterInfAdProd(int i);
    std::string ManterVeiculo(int i) const;
    std::string ManterMedicamento(int i) const;
    std::string ManterArma(int i) const;
    std::string ManterCombustivel(int i) const;
    std::string FormatarQCom(double v) const;
    std::string FormatarVUnCom(double v) const;

    TBrioNFeDANFEClass* FOwner;
    std::unique_ptr<TfrxReport> FfrxReport;
    TfrxPDFExport FfrxPDFExport;
    std::map<std::string, std::unique_ptr<db::TClientDataSet>> FDataSets;
};

// Accents and signs of a municipality name: accented letters become their plain upper-case
// letter, the blank, apostrophe, hyphen, digits and letters stay (upper-cased), others a blank.
std::string RemoveAcentosDANFE(const std::string& s);

}  // namespace nfe
