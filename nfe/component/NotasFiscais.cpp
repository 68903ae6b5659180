// The document collection: validation, signature check, TXT and stream output, mail and
// printing of one document, and the operations over every document (loading several from
// one text, saving, checking).
#include <istream>
#include <ostream>
#include <sstream>

#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;

namespace {

const char* const kSemDANFE = "Componente DANFE não associado.";

// Returns everything from the first "<?" through its "?>", both included, or an empty string when
// either mark is missing. The callers rely on the empty result: Validar then joins nothing in
// front of the NFe, and LoadFromString leaves the text as UTF-8.
std::string DeclaracaoDe(const std::string& xml) {
    const size_t a = xml.find("<?");
    if (a == std::string::npos) return {};
    const size_t b = xml.find("?>", a);
    return b == std::string::npos ? std::string{} : xml.substr(a, b + 2 - a);
}

// Turns the optional print component into a reference, raising when none is attached, so the print
// methods below can call it without a test of their own.
TBrioNFeDANFEClass& DANFEDe(TBrioNFe* componente) {
    if (!componente->DANFE()) throw EBrioNFeException(kSemDANFE);
    return *componente->DANFE();
}

}  // namespace

// ---- one document ----

void NotaFiscal::Validar() {
    const std::string& assinado = XMLAssinado();
    // Only the NFe element is checked: an authorised envelope around it is dropped.
    std::string xml = DeclaracaoDe(assinado);
    // The closing tag is searched from the opening one on, so the two offsets belong to one
    // element. With no opening tag, both end up as npos.
    const size_t ini = rtl::FindBytes(assinado, "<NFe xmlns");
    const size_t fim = ini == std::string::npos ? ini : rtl::FindBytes(assinado, "</NFe>", ini);
    // A text that is just that (the signed document as it comes) is checked as it is.
    const bool inteiro = fim != std::string::npos && ini == xml.size() && fim + 6 == assinado.size() &&
                         assinado.compare(0, xml.size(), xml) == 0;
    // The 6 is the length of "</NFe>", so the copy includes the closing tag: with ini 38 and fim
    // 5000 it takes 4968 bytes and ends at 5006. When inteiro is true, xml holds only the
    // declaration and must not be passed to the validator; the call below picks assinado instead.
    if (!inteiro && ini != std::string::npos && fim != std::string::npos) xml.append(assinado, ini, fim + 6 - ini);
    double versao = FNFe->infNFe.Versao();
    std::string arquivo;
    FOwner->AchaArquivoSchema(SchemaNFeToStr(schNfe), versao, arquivo);
    std::string erro;
    if (FOwner->SSL().Validar(inteiro ? assinado : xml, arquivo, erro)) return;
    // Both texts are stored before the throw, so a caller can still read the complete schema error
    // when the configuration puts only the short one in the exception.
    FErroValidacao = "Falha na validação dos dados da nota: " + rtl::IntToStr(FNFe->Ide.nNF) + "\r\n" + FAlertas;
    FErroValidacaoCompleto = FErroValidacao + "\r\n" + erro;
    throw EBrioNFeException(FOwner->Configuracoes().Geral().ExibirErroSchema ? FErroValidacaoCompleto
                                                                             : FErroValidacao);
}

// Unlike Validar, a failure here is returned and not thrown; the reason stays in FErroValidacao,
// where the collection's VerificarAssinatura picks it up. Success does not clear an earlier text,
// so go by the result.
bool NotaFiscal::VerificarAssinatura() {
    std::string erro;
    if (FOwner->SSL().VerificarAssinatura(XMLAssinado(), erro, "infNFe")) return true;
    FErroValidacao = "Falha na validação da assinatura da nota: " + rtl::IntToStr(FNFe->Ide.nNF) + "\r\n" + erro;
    return false;
}

bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo) {
    // NomeArq keeps the computed name with its own extension; the ".txt" goes only into the local
    // name below.
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    const std::string txt = GerarTXT();
    // A text file: written as it is, without the XML declaration that saving an XML adds.
    const std::string nome = rtl::ChangeFileExt(NomeArq, ".txt");
    const std::string pasta = rtl::ExtractFilePath(nome);
    // An empty folder means a bare file name, which goes to the current directory, so there is
    // nothing to create.
    if (!pasta.empty() && !rtl::DirectoryExists(pasta) && !rtl::ForceDirectories(pasta))
        throw rtl::EInOutError("Não foi possível criar a pasta: " + pasta);
    rtl::WriteFileBytes(nome, txt);
    return true;
}

// An XML already held goes out byte for byte; GerarXML runs only when there is none yet.
bool NotaFiscal::GravarStream(std::ostream& AStream) {
    if (FXMLOriginal.empty()) GerarXML();
    AStream.write(FXMLOriginal.data(), static_cast<std::streamsize>(FXMLOriginal.size()));
    return true;
}

// The component receives a plain pointer to look at; the document stays the owner of its data.
void NotaFiscal::Imprimir() { DANFEDe(FOwner).ImprimirDANFE(FNFe.get()); }
void NotaFiscal::ImprimirPDF() { DANFEDe(FOwner).ImprimirDANFEPDF(FNFe.get()); }

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const rtl::TStringList* sMensagem,
                             bool EnviaPDF, const rtl::TStringList* sCC, const rtl::TStringList* Anexos) {
    if (!FOwner->MAIL()) throw EBrioNFeException("Componente BrioMail não associado");
    // The caller's attachments are copied into a local list, so adding the PDF below does not
    // change the list that was passed in.
    rtl::TStringList anexos;
    if (Anexos) anexos.SetText(Anexos->Text());
    std::stringstream xml;
    GravarStream(xml);
    // The PDF has to be printed to disk before its path is attached. Without a print component the
    // mail still goes out, with the XML alone and the caller's attachments.
    if (EnviaPDF && FOwner->DANFE()) {
        FOwner->DANFE()->ImprimirDANFEPDF(FNFe.get());
        anexos.Add(rtl::IncludeTrailingPathDelimiter(FOwner->DANFE()->PathPDF()) + NumID() + "-nfe.pdf");
    }
    FOwner->EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, NumID() + "-nfe.xml");
}

// ---- the collection ----

NotaFiscal& TNotasFiscais::Insert(int Index) {
    // The slot is made first and then filled with a document tied to the same owner component. The
    // returned reference is to the heap object, not to the slot, so it stays valid when later
    // inserts move the slots.
    Item& i = FItems.Insert(Index);
    i.p = std::make_unique<NotaFiscal>(FOwner);
    return *i.p;
}

void TNotasFiscais::GerarNFe() {
    for (int i = 0; i < Count(); ++i) Items(i).GerarXML();
}

void TNotasFiscais::Assinar() {
    for (int i = 0; i < Count(); ++i) Items(i).Assinar();
}

// NotaFiscal::Validar throws, so the first invalid document ends the loop and the ones after it
// are not checked.
void TNotasFiscais::Validar() {
    for (int i = 0; i < Count(); ++i) Items(i).Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros) {
    Erros.clear();
    // An empty collection counts as a failure here, while ValidarRegrasdeNegocios returns true for
    // one.
    if (Count() == 0) {
        Erros = "Nenhuma NFe carregada";
        return false;
    }
    bool ok = true;
    // The loop goes on after a failure, so Erros gathers one entry for each document that failed.
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).VerificarAssinatura()) {
            ok = false;
            Erros += Items(i).ErroValidacao() + "\r\n";
        }
    return ok;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
    Erros.clear();
    bool ok = true;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).ValidarRegrasdeNegocios()) {
            ok = false;
            Erros += Items(i).ErroRegrasdeNegocios() + "\r\n";
        }
    return ok;
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe) {
    std::string resto = AXMLString;
    // Only the first 200 bytes are searched, so a declaration further inside the text is not taken
    // for the one that governs it.
    const std::string declaracao = DeclaracaoDe(resto.substr(0, 200));
    if (!declaracao.empty()) {
        const std::string d = rtl::LowerCase(declaracao);
        // The declaration is cut out because it may name an encoding that no longer holds after
        // the conversion below. A declaration without an encoding is taken as UTF-8, and one
        // naming anything but UTF-8 is read as CP1252.
        resto.erase(resto.find(declaracao), declaracao.size());
        // Our texts are UTF-8; an 8-bit document says so in its declaration.
        if (d.find("encoding") != std::string::npos && d.find("utf-8") == std::string::npos)
            resto = rtl::ToUtf8(resto, rtl::TCodePage::CP1252);
    }
    // Each pass removes at least one "</NFe>" from resto, so the loop ends; text after the last
    // document is ignored.
    while (resto.find("</NFe>") != std::string::npos) {
        // An authorised envelope ends at its own end; a bare document at the end of its NFe, also
        // when an envelope follows it.
        const size_t fimNFe = resto.find("</NFe>");
        size_t fim = fimNFe;
        std::string fecho = "</NFe>";
        for (const char* envelope : {"nfeProc", "procNFe"}) {
            const size_t abre = resto.find(std::string("<") + envelope);
            const size_t fecha = resto.find(std::string("</") + envelope + ">");
            // The envelope must open before this NFe closes. For a bare NFe followed by an
            // nfeProc, the first pass finds the envelope opening too late and cuts at "</NFe>";
            // the second finds it in front and cuts at "</nfeProc>", keeping the protocol with its
            // document.
            if (abre != std::string::npos && abre < fimNFe && fecha != std::string::npos) {
                fim = fecha;
                fecho = std::string("</") + envelope + ">";
                break;
            }
        }
        const std::string peca = resto.substr(0, fim + fecho.size());
        resto = rtl::Trim(resto.substr(fim + fecho.size()));
        NotaFiscal& n = Add();
        n.LerXML(peca);
        if (AGerarNFe) n.GerarXML();
    }
    // Documents are appended to those already present, and the result tells whether the collection
    // holds any at all.
    return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
    // The count before loading marks where the new documents start, so the earlier ones keep their
    // own file names.
    const int antes = Count();
    const bool ok = LoadFromString(rtl::ReadFileBytes(CaminhoArquivo), AGerarNFe);
    if (ok)
        for (int i = antes; i < Count(); ++i) Items(i).NomeArq = CaminhoArquivo;
    return ok;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
    // The state is cleared before seeking, since seekg does nothing on a failed stream; a stream
    // already read to its end can thus be loaded again from the start.
    AStream.clear();
    AStream.seekg(0);
    std::stringstream s;
    s << AStream.rdbuf();
    return LoadFromString(s.str(), AGerarNFe);
}

bool TNotasFiscais::GravarXML(const std::string& PathNomeArquivo) {
    const std::string nome = rtl::ExtractFileName(PathNomeArquivo);
    const std::string pasta = rtl::ExtractFilePath(PathNomeArquivo);
    // Stops at the first document that cannot be saved; those before it are already written.
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).GravarXML(nome, pasta)) return false;
    return true;
}

bool TNotasFiscais::GravarTXT(const std::string& PathNomeArquivo) {
    if (Count() == 0) return false;
    rtl::TStringList linhas;
    for (int i = 0; i < Count(); ++i) {
        rtl::TStringList doc;
        doc.SetText(Items(i).GerarTXT());
        // Blank lines are dropped so that the documents follow each other without gaps under one
        // header.
        for (const std::string& l : doc.Items())
            if (!l.empty()) linhas.Add(l);
    }
    // The header goes in last but at the top, and carries the number of documents, not of lines:
    // two documents give "NOTA FISCAL|2".
    linhas.Insert(0, "NOTA FISCAL|" + rtl::IntToStr(Count()));
    const std::string arquivo =
        PathNomeArquivo.empty()
            ? rtl::IncludeTrailingPathDelimiter(FOwner->Configuracoes().Arquivos().PathSalvar()) + "NFe.TXT"
            : PathNomeArquivo;
    const std::string pasta = rtl::ExtractFilePath(arquivo);
    if (!pasta.empty() && !rtl::DirectoryExists(pasta) && !rtl::ForceDirectories(pasta))
        throw rtl::EInOutError("Não foi possível criar a pasta: " + pasta);
    linhas.SaveToFile(arquivo);
    return true;
}

// These four pass no document, so the choice of what to print is left to the component.
void TNotasFiscais::Imprimir() { DANFEDe(FOwner).ImprimirDANFE(); }
void TNotasFiscais::ImprimirResumido() { DANFEDe(FOwner).ImprimirDANFEResumido(); }
void TNotasFiscais::ImprimirPDF() { DANFEDe(FOwner).ImprimirDANFEPDF(); }
void TNotasFiscais::ImprimirResumidoPDF() { DANFEDe(FOwner).ImprimirDANFEResumidoPDF(); }

}  // namespace nfe
