// The NF-e component's own operations: sending, cancelling, consulting and voiding through
// the web services, the printer link, the NFC-e QR code, consultation page and contingency
// key, the schema of a message, and the settings of the NFC-e security code and downloads.
#include <cmath>

#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnCCeNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "nfe/messages/pcnRetEnvEventoNFe.h"
#include "nfe/services/NFeWebServices.h"
#include "platform/crypto/Digest.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;

namespace {

// Pads with zeros on the left: "123" with n 5 gives "00123". A longer text comes back whole, so a
// caller that needs a fixed width must cut it first.
std::string Zeros(const std::string& s, size_t n) { return s.size() >= n ? s : std::string(n - s.size(), '0') + s; }

// Works on a copy of the format settings with a point as separator, so 1234.5 gives "1234.50" on a
// machine with a decimal comma too. The QR code hash covers this text, so it must not vary with
// the locale.
std::string DuasCasas(Currency v) {
    rtl::TFormatSettings fs = rtl::FormatSettings();
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = '\0';
    return rtl::FormatFloat("0.00", v.ToDouble(), fs);
}

}  // namespace

// ---- settings ----

void TGeralConfNFe::SetIdCSC(const std::string& valor) {
    int n = 0;
    const std::string t = rtl::Trim(valor);
    // The limit of 9 digits keeps std::stoi within the range of int. Blank text, signs, letters or
    // a longer number leave n at 0: " 1 " is stored as "000001" and "A1" as "000000".
    const bool numero = !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
    if (numero) n = std::stoi(t);
    FIdCSC = rtl::IntToStrZero(n, 6);
}

// GetURLQRCode appends this code to the text it hashes, so a stray space would change the hash. A
// code made of spaces becomes empty, which that method refuses.
void TGeralConfNFe::SetCSC(const std::string& valor) { FCSC = rtl::Trim(valor); }

// ---- services ----

bool TBrioNFe::Enviar(int ALote, bool Imprimir, bool Sincrono) {
    return Enviar(std::to_string(ALote), Imprimir, Sincrono);
}

bool TBrioNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono) {
    if (FNotasFiscais->Count() <= 0) GerarException("Nenhuma NF-e adicionada ao Lote");
    if (FNotasFiscais->Count() > 50)
        GerarException("Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                       std::to_string(FNotasFiscais->Count()));
    // The order matters: validation sees the signed documents, and both steps come before the
    // transmission.
    FNotasFiscais->Assinar();
    FNotasFiscais->Validar();
    const bool r = WebServices().Envia(ALote, Sincrono);
    // Printing waits for the send because Confirmada is tested on each document. The result r is
    // not consulted, so the confirmed documents of a partly refused batch are printed as well.
    if (FDANFE && Imprimir)
        for (int i = 0; i < FNotasFiscais->Count(); ++i)
            if (FNotasFiscais->Items(i).Confirmada()) FNotasFiscais->Items(i).Imprimir();
    return r;
}

// Cancels each loaded document with an event of its own: a consult first brings the key and the
// protocol, then a fresh event list with one entry is sent. A failure on one document stops the
// loop when GerarException raises, and the documents before it have already been sent.
bool TBrioNFe::Cancelamento(const std::string& AJustificativa, int ALote) {
    if (FNotasFiscais->Count() == 0) GerarException("Nenhuma Nota Fiscal Eletrônica Informada!");
    TWebServices& ws = WebServices();
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        ws.Consulta().SetNFeChave(FNotasFiscais->Items(i).NumID());
        if (!ws.Consulta().Executar()) GerarException(ws.Consulta().Msg());
        const std::string chave = ws.Consulta().NFeChave();
        FEventoNFe->Evento().Clear();
        TInfEvento& ev = FEventoNFe->Evento().Add().InfEvento;
        // Characters 6 to 19 of the access key hold the issuer's CNPJ and the first two the state
        // code, which becomes the event's organ. A key shorter than 20 characters gives an empty
        // CNPJ instead of a fragment, and a non-numeric state gives 0.
        ev.CNPJ = chave.size() >= 20 ? chave.substr(6, 14) : std::string();
        ev.SetcOrgao(rtl::StrToIntDef(chave.substr(0, 2), 0));
        ev.dhEvento = rtl::Now();
        ev.tpEvento = teCancelamento;
        ev.chNFe = chave;
        ev.detEvento.nProt = ws.Consulta().Protocolo;
        ev.detEvento.xJust = AJustificativa;
        try {
            EnviarEvento(ALote);
        } catch (const std::exception& e) {
            // The authority's reason; the failure's own message when no reply came.
            const std::string motivo = ws.EnvEvento().EventoRetorno().xMotivo;
            GerarException(motivo.empty() ? std::string(e.what()) : motivo);
        }
    }
    return true;
}

// Constructor and destructor are defined here, where pcnCCeNFe.h is included, because unique_ptr
// needs the complete type to delete it.
TCartaCorrecao::TCartaCorrecao() : FCCe(std::make_unique<cce::TCCeNFe>()) {}
TCartaCorrecao::~TCartaCorrecao() = default;

// Created on first use and kept, so the letters a caller adds through this reference are the ones
// EnviarCartaCorrecao later reads.
TCartaCorrecao& TBrioNFe::CartaCorrecao() {
    if (!FCartaCorrecao) FCartaCorrecao = std::make_unique<TCartaCorrecao>();
    return *FCartaCorrecao;
}

// Replaces the component's event list with copies of the prepared letters and sends it through the
// common event path. Events loaded before the call are lost, while the letters themselves stay in
// CartaCorrecao.
bool TBrioNFe::EnviarCartaCorrecao(int idLote) {
    FEventoNFe->Evento().Clear();
    cce::TInfEventoCollection& cartas = CartaCorrecao().CCe().Evento();
    for (int i = 0; i < cartas.Count(); ++i) {
        const cce::TInfEvento& c = cartas[i].InfEvento;
        TInfEvento& ev = FEventoNFe->Evento().Add().InfEvento;
        ev.id = c.id;
        ev.SetcOrgao(c.cOrgao);
        ev.tpAmb = c.tpAmb;
        ev.CNPJ = c.CNPJ;
        ev.chNFe = c.chNFe;
        ev.dhEvento = c.dhEvento;
        ev.nSeqEvento = c.nSeqEvento;
        ev.SetversaoEvento(c.versaoEvento);
        ev.detEvento.versao = c.detEvento.versao;
        ev.detEvento.descEvento = c.detEvento.descEvento;
        ev.detEvento.SetxCondUso(c.detEvento.xCondUso());
        ev.detEvento.xCorrecao = c.detEvento.xCorrecao;
        // The type is fixed here and not taken from the letter, so whatever the letter holds, it
        // leaves as a correction event.
        ev.tpEvento = teCCe;
    }
    return EnviarEvento(idLote);
}

bool TBrioNFe::Consultar(const std::string& AChave) {
    if (FNotasFiscais->Count() == 0 && AChave.empty())
        GerarException("Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    TWebServices& ws = WebServices();
    if (!AChave.empty()) {
        // A key given by the caller takes precedence: the loaded documents are discarded and this
        // key alone is consulted.
        FNotasFiscais->Clear();
        ws.Consulta().SetNFeChave(AChave);
        ws.Consulta().Executar();
        return true;
    }
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        ws.Consulta().SetNFeChave(FNotasFiscais->Items(i).NumID());
        ws.Consulta().Executar();
    }
    return true;
}

bool TBrioNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                          int ANumInicial, int ANumFinal) {
    // The document model is not a parameter but comes from the settings, which must therefore hold
    // the model of the number range before the call.
    WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie,
                            ANumInicial, ANumFinal);
    return true;
}

// ---- mail ----

void TBrioNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const rtl::TStringList* sMensagem,
                           const rtl::TStringList* sCC, const rtl::TStringList* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq) {
    SetStatus(stNFeEmail);
    try {
        TBrioDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq);
    } catch (...) {
        // The status returns to idle on failure too, and the rethrow leaves the error to the
        // caller.
        SetStatus(stIdle);
        throw;
    }
    SetStatus(stIdle);
}

void TBrioNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                 const rtl::TStringList* sMensagem, const rtl::TStringList* sCC,
                                 const rtl::TStringList* Anexos) {
    rtl::TStringList anexos;
    // The event PDF is added to a copy, so the caller's attachment list stays as it was.
    if (Anexos) anexos.SetText(Anexos->Text());
    // The PDF has to be produced before its path is attached for sending.
    ImprimirEventoPDF();
    // The first event's id names the file, reduced to its digits: "ID110111" would give
    // "110111-procEventoNFe.pdf". The count is tested first so that an empty list is not indexed.
    const std::string id = FEventoNFe->Evento().Count() > 0 ? FEventoNFe->Evento()[0].InfEvento.id : std::string();
    if (FDANFE)
        anexos.Add(rtl::IncludeTrailingPathDelimiter(FDANFE->PathPDF()) + ExtrairDigitos(id) + "-procEventoNFe.pdf");
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, nullptr, {});
}

// ---- printing ----

void TBrioNFe::SetDANFE(TBrioNFeDANFEClass* valor) {
    // Keeps both ends of the link in step. The old printer is released only if it still points to
    // this component, so a link it has since made elsewhere survives. Neither object is deleted
    // here.
    if (valor == FDANFE) return;
    if (FDANFE && FDANFE->BrioNFe == this) FDANFE->BrioNFe = nullptr;
    FDANFE = valor;
    if (FDANFE) FDANFE->BrioNFe = this;
}

// Each expansion defines a method that forwards to the linked printer. The else is needed because
// GerarException can return when the log handler takes the error, and the null pointer would then
// be used.
#define BRIO_IMPRIMIR(Nome, Metodo)                                                  \
    void TBrioNFe::Nome() {                                                          \
        if (!FDANFE) GerarException("Componente DANFE não associado.");              \
        else FDANFE->Metodo();                                                       \
    }
BRIO_IMPRIMIR(ImprimirEvento, ImprimirEVENTO)
BRIO_IMPRIMIR(ImprimirEventoPDF, ImprimirEVENTOPDF)
BRIO_IMPRIMIR(ImprimirInutilizacao, ImprimirINUTILIZACAO)
BRIO_IMPRIMIR(ImprimirInutilizacaoPDF, ImprimirINUTILIZACAOPDF)
#undef BRIO_IMPRIMIR

// ---- NFC-e QR code, consultation page, contingency key ----

std::string TBrioNFe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                                   const std::string& Destinatario, rtl::TDateTime DataHoraEmissao,
                                   Currency ValorTotalNF, Currency ValorTotalICMS, const std::string& DigestValue) {
    const std::string token = Configuracoes().Geral().CSC();
    // Without the security code the authority cannot check the hash: no QR code is made up.
    if (token.empty())
        throw EBrioNFeException("CSC (Código de Segurança do Contribuinte) não informado: a NFC-e não pode ser "
                                "emitida sem o CSC e o seu Id (IdCSC) fornecidos pela SEFAZ.");
    const std::string uf = CodigoParaUF(CUF);
    const std::string base = LerURLDeParams("NFCe", uf, TipoAmbiente, "URL-QRCode", 0);
    const std::string dataHora = FormatarDataHoraXML(DataHoraEmissao) + ObterFusoHorarioUF(uf, DataHoraEmissao);
    // Hex of the characters, not of a number: the text "2015" becomes "32303135".
    std::string dhEmi = crypto::HexOf(dataHora);
    std::string digVal = crypto::HexOf(DigestValue);
    // These states get lower-case hex. It must be done before the query is built, since the hash
    // depends on letter case.
    if (CUF == 35 || CUF == 41 || CUF == 50) {
        dhEmi = rtl::LowerCase(dhEmi);
        digVal = rtl::LowerCase(digVal);
    }
    const std::string idToken = Configuracoes().Geral().IdCSC();
    const int id = idToken.empty() ? 0 : rtl::StrToIntDef(idToken, 0);
    const std::string dest = rtl::Trim(Destinatario);
    // The hash is taken over exactly this text, so the order, names and formats of the parameters
    // are part of the result. A blank recipient drops cDest altogether instead of sending it
    // empty.
    const std::string query = "chNFe=" + ExtrairDigitos(AChaveNFe) + "&nVersao=100&tpAmb=" +
                              TipoAmbienteToStr(TipoAmbiente) + (dest.empty() ? std::string() : "&cDest=" + dest) +
                              "&dhEmi=" + dhEmi + "&vNF=" + DuasCasas(ValorTotalNF) + "&vICMS=" +
                              DuasCasas(ValorTotalICMS) + "&digVal=" + digVal + "&cIdToken=" +
                              rtl::IntToStrZero(id, 6);
    // The security code enters the hashed text only; the address carries its Id and the hash,
    // never the code.
    const std::string hash = crypto::SHA1Hex(query + token);
    // A configured address that already has a question mark is continued with an ampersand.
    return base + (base.find('?') != std::string::npos ? "&" : "?") + query + "&cHashQRCode=" + hash;
}

std::string TBrioNFe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente) {
    return LerURLDeParams("NFCe", CodigoParaUF(CUF), TipoAmbiente, "URL-ConsultaNFCe", 0);
}

// Builds 36 digits: state 2, emission type 1, recipient document 14, total in cents 14, ICMS flag
// 1, ICMS-ST flag 1, day of issue 2 and check digit 1. Each part must keep its width, or the check
// digit covers the wrong digits.
std::string TBrioNFe::GerarChaveContingencia(const TNFe& FNFe) {
    // A recipient abroad has neither a state code nor a national document, so the key takes "99"
    // and fourteen zeros. Otherwise the state is the start of a municipality code, as 3550308
    // gives "35": the recipient's on an outgoing document, the issuer's on an incoming one.
    const bool exterior = FNFe.Dest.EnderDest.UF == "EX";
    std::string chave;
    if (exterior)
        chave = "99";
    else
        chave = rtl::IntToStr(FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun).substr(0, 2);
    const TpcnTipoEmissao t = FNFe.Ide.tpEmis;
    chave += (t == teContingencia || t == teFSDA || t == teSVCAN || t == teSVCRS) ? TipoEmissaoToStr(t) : "0";
    const std::string dest = rtl::Trim(FNFe.Dest.CNPJCPF);
    chave += exterior ? std::string(14, '0') : (dest.size() > 14 ? dest.substr(0, 14) : Zeros(dest, 14));
    // 1234.56 becomes "00000000123456". Rounding is needed because the product can fall just short
    // of a whole number: 1.15 * 100 is slightly under 115 in binary, and truncation would lose a
    // cent.
    chave += Zeros(std::to_string(std::llround(FNFe.Total.ICMSTot.vNF.ToDouble() * 100)), 14);
    chave += FNFe.Total.ICMSTot.vICMS != 0 ? "1" : "2";
    chave += FNFe.Total.ICMSTot.vST != 0 ? "1" : "2";
    int dia = 0, mes = 0, ano = 0;
    rtl::DecodeDate(FNFe.Ide.dEmi, ano, mes, dia);
    chave += rtl::IntToStrZero(dia, 2);
    // Modulus 11 over the first 35 digits, weights 2 to 9 from the right.
    const std::string digitos = ExtrairDigitos(chave);
    int dv = 0;
    if (digitos.size() >= 35) {
        int soma = 0, peso = 2;
        for (int i = 34; i >= 0; --i) {
            soma += (digitos[static_cast<size_t>(i)] - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int resto = soma % 11;
        // A sum of 25 leaves 3 and gives 8. Remainders 0 and 1 would give 11 and 10, which do not
        // fit one digit, so they become 0.
        dv = resto <= 1 ? 0 : 11 - resto;
    }
    return chave + std::to_string(dv);
}

// Searches the text for the opening of the information element, without the closing bracket
// because attributes may follow. The first match decides, and text with none of the markers counts
// as an NF-e.
TSchemaNFe TBrioNFe::IdentificaSchema(const std::string& AXML) const {
    if (AXML.find("<infNFe") != std::string::npos) return schNfe;
    if (AXML.find("<infCanc") != std::string::npos) return schcancNFe;
    if (AXML.find("<infInut") != std::string::npos) return schInutNFe;
    if (AXML.find("<infEvento") == std::string::npos) return schNfe;
    // Events share one element and differ by their type code. A code not listed below, or a
    // missing one, falls through to the correction letter schema.
    const std::string tipo = rtl::Trim(ExtrairConteudoEntre(AXML, "<tpEvento>", "</tpEvento>"));
    if (tipo == "110111") return schEnvEventoCancNFe;
    if (tipo == "210200" || tipo == "210210" || tipo == "210220" || tipo == "210240") return schEnvConfRecebto;
    if (tipo == "110140") return schEnvEPEC;
    return schEnvCCe;
}

}  // namespace nfe
