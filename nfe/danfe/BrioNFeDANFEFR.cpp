/*
 * Turns loaded NF-e documents, an event message or a voiding reply into a laid out report, then
 * previews it, prints it or saves it as PDF. Each print method runs one of the PrepareReport
 * functions and goes on to Mostrar or ExportarPDF only when that returns true. Preparation checks
 * the template setting, loads the data sets of the shared TBrioNFeFRClass and lets the layout
 * functions fill Prepared. Both output methods read what preparation left there (pages, printer,
 * copies, current document), so they must not run without it. Problems detected here are thrown as
 * EBrioNFeDANFEFR.
 */
#include "nfe/danfe/BrioNFeDANFEFR.h"

#include <QImage>

#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "nfe/messages/pcnInutNFe.h"
#include "nfe/model/pcnNFe.h"
#include "platform/db/DBClient.h"
#include "platform/report/Relatorio.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;

// ---------------------------------------------------------------- settings

TBrioNFeDANFEFR::TBrioNFeDANFEFR() : FdmDanfe(std::make_unique<TBrioNFeFRClass>(this)) { vTroco = rtl::Currency(); }

TBrioNFeDANFEFR::~TBrioNFeDANFEFR() = default;

// The custom percentage has a meaning only in ptPersonalizado mode, so changing to another mode
// resets it to 0.
void TBrioNFeDANFEFR::SetTributosPercentual(TpcnPercentualTributos valor) {
    FTributosPercentual = valor;
    if (valor != ptPersonalizado) FTributosPercentualPersonalizado = 0;
}

// The mode must be set first: 12.5 passed while the mode is ptValorProdutos is stored as 0, and it
// has to be passed again once the mode is ptPersonalizado.
void TBrioNFeDANFEFR::SetTributosPercentualPersonalizado(double valor) {
    FTributosPercentualPersonalizado = FTributosPercentual == ptPersonalizado ? valor : 0;
}

// ---------------------------------------------------------------- preparation

void TBrioNFeDANFEFR::CarregarModelo(const std::string& arquivo, const char* nome) {
    TfrxReport& r = FdmDanfe->frxReport();
    // A setting of only spaces counts as not set. The trimmed copy serves this test alone; the
    // value is stored as given.
    if (rtl::Trim(arquivo).empty())
        throw EBrioNFeDANFEFR(std::string("Caminho do arquivo de impressão ") + nome + " não assinalado.");
    // The last four characters decide, in either case: "danfe.fr3" is a path and must exist, while
    // other content is taken as the template text itself.
    if (rtl::UpperCase(rtl::RightStr(arquivo, 4)) == ".FR3") {
        if (!rtl::FileExists(arquivo))
            throw EBrioNFeDANFEFR(std::string("Caminho do arquivo de impressão ") + nome + " \"" + arquivo +
                                  "\" inválido.");
        // FileName and Template exclude each other. Setting one clears the other, so nothing from
        // an earlier preparation remains when the setting changes from a path to a text or back.
        r.FileName = arquivo;
        r.Template.clear();
    } else {
        r.FileName.clear();
        r.Template = arquivo;
    }
}

void TBrioNFeDANFEFR::OpcoesImpressao() {
    TfrxReport& r = FdmDanfe->frxReport();
    r.Copies = NumCopias;
    r.ShowDialog = ShowDialog;
    r.ShowProgress = MostrarStatus;
    // With no printer set, the report keeps the one it already has; Mostrar names an empty printer
    // "padrão" in its error.
    if (!Impressora.empty()) r.Printer = Impressora;
}

namespace {

// The template's named objects, offered to the before-print handler.
void PrepararObjetos(TBrioNFeFRClass& dm) {
    TfrxReport& r = dm.frxReport();
    // Rebuilt for each document, so a picture or visibility given to an object for one document
    // does not carry over to the next.
    r.Objects.clear();
    for (const char* n : {"PageHeader1", "ReportTitle1", "ImgLogo", "ImgQrCode", "Memo5", "ValorTributos"}) {
        TfrxObjeto o;
        o.Name = n;
        r.Objects.push_back(o);
    }
    // The handler gets each object by reference, because the layout later looks the same objects
    // up with FindObject and obeys their Visible and Picture. Notifying starts only after the list
    // is complete, so no push_back can move an object the handler is working on.
    for (TfrxObjeto& o : r.Objects)
        if (r.OnBeforePrint) r.OnBeforePrint(o);
}

}  // namespace

bool TBrioNFeDANFEFR::PrepareReport(TNFe* NFE) {
    // Derived from ViaConsumidor on each preparation, which replaces a text assigned to the
    // property beforehand.
    DescricaoViaEstabelec = ViaConsumidor ? "Via Consumidor" : "Via Estabelecimento";
    TBrioNFeFRClass& dm = *FdmDanfe;
    dm.ExibirTotalTributosItem = ExibirTotalTributosItem;
    dm.ExibeCampoFatura = ExibeCampoFatura;
    dm.TributosFonte = TributosFonte;
    dm.TributosPercentual = FTributosPercentual;
    dm.TributosPercentualPersonalizado = FTributosPercentualPersonalizado;
    dm.MarcaDaguaMSG = MarcaDaguaMSG;
    dm.ImprimirUnQtVlComercial = ImprimirUnQtVlComercial;
    dm.ExpandirDadosAdicionaisAuto = ExpandirDadosAdicionaisAuto;
    dm.vTroco = vTroco;
    dm.Detalhado = Detalhado;
    dm.DescricaoViaEstabelec = DescricaoViaEstabelec;
    dm.URLConsultaPublica = URLConsultaPublica;
    dm.ImprimirDadosArma = ImprimirDadosArma;
    dm.QuebraLinhaEmDetalhamentoEspecifico = QuebraLinhaEmDetalhamentoEspecifico;
    dm.SetDataSetsToFrxReport();
    CarregarModelo(FastFile, "do DANFE");
    OpcoesImpressao();
    TfrxReport& r = dm.frxReport();
    bool preparado = false;
    auto preparar = [&](TNFe& nfe, bool limpar) {
        // The data side keeps pointing at the last document prepared, and ExportarPDF takes the
        // file name from it: three loaded documents give one PDF named after the third.
        dm.NFe = &nfe;
        dm.CarregaDadosNFe();
        // Only the first document starts a new report; the others are appended to it. The margins
        // are therefore those chosen for the first document.
        if (limpar || !r.Prepared) {
            r.Prepared = std::make_unique<report::TRelatorio>();
            report::TRelatorio& p = *r.Prepared;
            p.MargemSuperior = p.MargemInferior = p.MargemEsquerda = p.MargemDireita = 5;
            // The settings' margins (centimetres) replace the layout's own on an NF-e; the
            // pages are laid out within them.
            if (nfe.Ide.modelo == 55) {
                // Centimetres to millimetres: a setting of 0.8 becomes 8. Zero or a negative
                // setting keeps the 5 mm given above.
                if (MargemSuperior > 0) p.MargemSuperior = MargemSuperior * 10;
                if (MargemInferior > 0) p.MargemInferior = MargemInferior * 10;
                if (MargemEsquerda > 0) p.MargemEsquerda = MargemEsquerda * 10;
                if (MargemDireita > 0) p.MargemDireita = MargemDireita * 10;
            }
        }
        // Has to come before the layout, which reads the objects' visibility and the QR code
        // picture while it builds the header.
        PrepararObjetos(dm);
        MontarDANFERetrato(dm, *r.Prepared);
        preparado = r.Prepared->Bandas() > 0;
    };
    if (NFE) {
        preparar(*NFE, true);
    } else {
        // Without a document argument the component supplies the documents. If it has none, the
        // loop does nothing and the result is false, so nothing is output.
        if (!BrioNFe) throw EBrioNFeDANFEFR("Propriedade BrioNFe não assinalada.");
        for (int i = 0; i < BrioNFe->NotasFiscais().Count(); ++i) preparar(BrioNFe->NotasFiscais()[i].NFe(), i == 0);
    }
    return preparado;
}

bool TBrioNFeDANFEFR::PrepareReportEvento() {
    TBrioNFeFRClass& dm = *FdmDanfe;
    dm.SetDataSetsToFrxReport();
    CarregarModelo(FastFileEvento, "do EVENTO");
    OpcoesImpressao();
    if (!BrioNFe) throw EBrioNFeDANFEFR("Propriedade BrioNFe não assinalada.");
    // The component always holds its event message: one without events is no event to print.
    if (BrioNFe->EventoNFe().Evento().Count() == 0) throw EBrioNFeDANFEFR("Evento não foi assinalado.");
    // Points into the component's own message, so the component must outlive the use of this
    // report.
    dm.Evento = &BrioNFe->EventoNFe();
    dm.CarregaDadosEventos();
    TfrxReport& r = dm.frxReport();
    // Erased first because MontarEvento prints the issuer and recipient row whenever this variable
    // has a value; one left from an earlier print would bring the row back with no document
    // loaded.
    r.Variables.erase("PossuiNFe");
    if (BrioNFe->NotasFiscais().Count() > 0) {
        r.Variables["PossuiNFe"] = "'S'";
        dm.NFe = &BrioNFe->NotasFiscais()[0].NFe();
        dm.CarregaDadosNFe();
    }
    r.Prepared = std::make_unique<report::TRelatorio>();
    MontarEvento(dm, *r.Prepared);
    return r.Prepared->Bandas() > 0;
}

bool TBrioNFeDANFEFR::PrepareReportInutilizacao() {
    TBrioNFeFRClass& dm = *FdmDanfe;
    dm.SetDataSetsToFrxReport();
    CarregarModelo(FastFileInutilizacao, "de INUTILIZAÇÃO");
    dm.frxReport().Copies = NumCopias;
    if (!BrioNFe) throw EBrioNFeDANFEFR("Propriedade BrioNFe não assinalada.");
    // As with events: a voiding request whose reply was never read is no voiding to print.
    if (BrioNFe->InutNFe().RetInutNFe().Id.empty() && BrioNFe->InutNFe().RetInutNFe().nProt.empty())
        throw EBrioNFeDANFEFR("INUTILIZAÇÃO não foi assinalada.");
    dm.Inutilizacao = &BrioNFe->InutNFe().RetInutNFe();
    dm.CarregaDadosInutilizacao();
    TfrxReport& r = dm.frxReport();
    r.Prepared = std::make_unique<report::TRelatorio>();
    MontarInutilizacao(dm, *r.Prepared);
    return r.Prepared->Bandas() > 0;
}

// The blank test comes first, so an unset template gives null instead of the exception from
// CarregarModelo; other failures still throw. The returned report belongs to this object and is
// refilled by the next preparation.
TfrxReport* TBrioNFeDANFEFR::PreparedReport() {
    return !rtl::Trim(FastFile).empty() && PrepareReport(nullptr) ? &FdmDanfe->frxReport() : nullptr;
}
TfrxReport* TBrioNFeDANFEFR::PreparedReportEvento() {
    return !rtl::Trim(FastFileEvento).empty() && PrepareReportEvento() ? &FdmDanfe->frxReport() : nullptr;
}
TfrxReport* TBrioNFeDANFEFR::PreparedReportInutilizacao() {
    return !rtl::Trim(FastFileInutilizacao).empty() && PrepareReportInutilizacao() ? &FdmDanfe->frxReport() : nullptr;
}

// ---------------------------------------------------------------- output

void TBrioNFeDANFEFR::Mostrar() {
    const TfrxReport& r = FdmDanfe->frxReport();
    if (MostrarPreview) {
        r.Prepared->Visualizar(r.Printer, r.Copies);
        return;
    }
    // Only printing reports failure through its result; the preview branch has already returned.
    if (!r.Prepared->Imprimir(r.Printer, r.Copies))
        throw EBrioNFeDANFEFR("Impressora não disponível: " + (r.Printer.empty() ? std::string("padrão") : r.Printer));
}

void TBrioNFeDANFEFR::ExportarPDF(TTipoRelatorio tipo) {
    TfrxPDFExport& e = FdmDanfe->frxPDFExport();
    const char* titulo = tipo == trDANFE    ? "Nota Fiscal Eletrônica"
                         : tipo == trEvento ? "Eventos Nota Fiscal Eletrônica"
                                            : "Inutilização de Numeração";
    e.Author = e.Creator = e.Producer = Sistema;
    e.Title = e.Subject = e.Keywords = titulo;
    const bool dialogo = e.ShowDialog;
    e.ShowDialog = false;
    if (tipo == trDANFE) {
        e.EmbeddedFonts = false;
        e.Background = false;
    }
    // No folder, no file: the PDF would otherwise land in whatever the working folder is.
    if (PathPDF().empty()) throw EBrioNFeDANFEFR("Pasta dos arquivos PDF (PathPDF) não informada.");
    std::string nome;
    switch (tipo) {
        case trDANFE: nome = ExtrairDigitos(FdmDanfe->NFe->infNFe.ID) + "-nfe.pdf"; break;
        case trEvento: {
            // The first event names the file even when the PDF holds several; preparation has made
            // sure there is one. The first "ID" is cut out in either case, so "ID123" gives
            // "123-procEventoNFe.pdf".
            const std::string id = BrioNFe->EventoNFe().Evento()[0].InfEvento.id;
            const size_t p = rtl::UpperCase(id).find("ID");
            nome = (p == std::string::npos ? id : id.substr(0, p) + id.substr(p + 2)) + "-procEventoNFe.pdf";
            break;
        }
        case trInutilizacao: nome = ExtrairDigitos(BrioNFe->InutNFe().RetInutNFe().Id) + "-ped-inu.pdf"; break;
    }
    e.FileName = rtl::IncludeTrailingPathDelimiter(PathPDF()) + nome;
    if (!rtl::ForceDirectories(rtl::ExtractFilePath(e.FileName)))
        throw EBrioNFeDANFEFR("Não foi possível criar a pasta " + rtl::ExtractFilePath(e.FileName));
    report::TRelatorio& r = *FdmDanfe->frxReport().Prepared;
    // Copied before saving, since SalvarPDF is called on the report and not on the export object.
    // This also replaces the short title set by the layout function.
    r.Titulo = e.Title;
    r.Assunto = e.Subject;
    r.PalavrasChave = e.Keywords;
    r.Autor = e.Author;
    r.Criador = e.Creator;
    r.Produtor = e.Producer;
    const bool ok = r.SalvarPDF(e.FileName);
    if (tipo == trDANFE) e.ShowDialog = dialogo;
    if (!ok) throw EBrioNFeDANFEFR("Não foi possível gravar o arquivo " + e.FileName);
}

void TBrioNFeDANFEFR::ImprimirDANFE(TNFe* NFE) {
    // Set before preparing, because PrepareReport copies it to the data side.
    Detalhado = true;
    if (PrepareReport(NFE)) Mostrar();
}

void TBrioNFeDANFEFR::ImprimirDANFEResumido(TNFe* NFE) {
    Detalhado = false;
    if (PrepareReport(NFE)) Mostrar();
}

void TBrioNFeDANFEFR::ImprimirDANFEPDF(TNFe* NFE) {
    // Detalhado is left alone here, so the PDF follows the caller's setting or the last print
    // made.
    if (PrepareReport(NFE)) ExportarPDF(trDANFE);
}

// The document argument is ignored in the event and voiding prints; their data comes from the
// component.
void TBrioNFeDANFEFR::ImprimirEVENTO(TNFe*) {
    if (PrepareReportEvento()) Mostrar();
}

void TBrioNFeDANFEFR::ImprimirEVENTOPDF(TNFe*) {
    if (PrepareReportEvento()) ExportarPDF(trEvento);
}

void TBrioNFeDANFEFR::ImprimirINUTILIZACAO(TNFe*) {
    if (PrepareReportInutilizacao()) Mostrar();
}

void TBrioNFeDANFEFR::ImprimirINUTILIZACAOPDF(TNFe*) {
    if (PrepareReportInutilizacao()) ExportarPDF(trInutilizacao);
}

}  // namespace nfe
