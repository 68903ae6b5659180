/*
 * Holds the TDFeSSL facade, the TDFeSSLClass base that its back ends derive from, and the XML and
 * certificate-name helpers they share. A caller picks a library with SetSSLLib and sets the
 * certificate source; the facade then prepares the input, passes the call to FSSLClass and
 * finishes the result. FSSLClass points to the plain base class until a library is picked, so
 * queries get neutral values and operations throw. A setter that changes the certificate source or
 * password unloads the current certificate before storing the new value.
 */
#include "dfe/BrioDFeSSL.h"

#include <fstream>
#include <sstream>

#include "dfe/BrioDFeCapicomDelphiSoap.h"
#include "dfe/BrioDFeException.h"
#include "dfe/BrioDFeOpenSSL.h"
#include "dfe/BrioDFeSchemas.h"
#include "dfe/BrioDFeUtil.h"
#include "platform/crypto/Digest.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/validador/BrioValidador.h"

namespace dfe {

namespace {

const char* const kDSig = "http://www.w3.org/2000/09/xmldsig#";
const char* const kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Drops the space character only; tabs and line breaks stay.
std::string SemBrancos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ') r += c;
    return r;
}

// The XML declaration of a text that declares UTF-8 in its first 50 characters; empty otherwise.
std::string DeclaracaoUTF8(const std::string& xml) {
    // substr cuts its count to the text's length, so a shorter or empty text simply yields no
    // match.
    if (!rtl::ContainsText(xml.substr(0, 50), "encoding=\"utf-8\"")) return {};
    const size_t i = xml.find("<?");
    if (i == std::string::npos) return {};
    const size_t f = xml.find("?>", i);
    return f == std::string::npos ? std::string{} : xml.substr(i, f + 2 - i);
}

// Takes the first <?...?> whatever its encoding, where DeclaracaoUTF8 insists on UTF-8; both
// return it with its closing ?>.
std::string Declaracao(const std::string& xml) {
    const size_t i = xml.find("<?");
    if (i == std::string::npos) return {};
    const size_t f = xml.find("?>", i);
    return f == std::string::npos ? std::string{} : xml.substr(i, f + 2 - i);
}

std::string NaoImplementado(const std::string& operacao, const std::string& classe) {
    return "\"" + operacao + "\" não suportado em: " + classe;
}

}  // namespace

// XOR with the key repeated along the text, so a second pass with the same key restores any text
// without zero bytes. A character equal to its key character is left alone, as the XOR would make
// it zero: with key "1", 'A' (0x41) becomes 0x70 and returns to 0x41, while '1' stays '1' both
// ways. An empty key returns the text unchanged.
std::string CombinarComChave(const std::string& texto, const std::string& chave) {
    std::string r = texto;
    if (chave.empty()) return r;
    for (size_t i = 0; i < r.size(); ++i) {
        const char k = chave[i % chave.size()];
        if (r[i] != k) r[i] = static_cast<char>(r[i] ^ k);
    }
    return r;
}

std::string NovaChaveHora() { return rtl::FormatDateTime("hhnnsszzz", rtl::Now()); }

// ---- back end base ----

TDFeSSLClass::TDFeSSLClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}
TDFeSSLClass::~TDFeSSLClass() = default;

// Neutral answers for a back end that does not supply the value; zero stands for no date and an
// empty string for no data.
rtl::TDateTime TDFeSSLClass::GetCertDataVenc() { return 0; }
std::string TDFeSSLClass::GetCertNumeroSerie() { return {}; }
std::string TDFeSSLClass::GetCertIssuerName() { return {}; }
std::string TDFeSSLClass::GetCertCertificadora() { return {}; }
std::string TDFeSSLClass::GetCertSubjectName() { return {}; }
std::string TDFeSSLClass::GetCertRazaoSocial() { return {}; }
std::string TDFeSSLClass::GetCertCNPJ() { return {}; }
int TDFeSSLClass::GetHTTPResultCode() { return 0; }
int TDFeSSLClass::GetInternalErrorCode() { return 0; }
// TDFeOpenSSL does not override this, so it reports tpcA1 too.
TSSLTipoCertificado TDFeSSLClass::GetCertTipo() { return tpcA1; }

// Builds an XML signature with DigestValue and SignatureValue left empty for the signing step to
// fill. IdSignature is pasted straight after the xmlns attribute, so a non-empty one must start
// with its own space, as in " Id=...".
std::string TDFeSSLClass::MontarTemplateAssinatura(const std::string& URI, bool AddX509Data,
                                                   const std::string& IdSignature) {
    // An Id of "abc" gives URI="#abc"; an empty one gives URI="", which in XML Signature refers to
    // the whole document.
    const std::string uri = URI.empty() ? std::string{} : "#" + URI;
    std::string r = std::string("<Signature xmlns=\"") + kDSig + "\"" + IdSignature + ">";
    r += "<SignedInfo>";
    r += std::string("<CanonicalizationMethod Algorithm=\"") + kC14N + "\" />";
    r += std::string("<SignatureMethod Algorithm=\"") + kDSig + "rsa-sha1\" />";
    r += "<Reference URI=\"" + uri + "\">";
    r += "<Transforms>";
    // Takes the Signature element itself out of the digested content, without which filling in the
    // values would change the digest of a document that contains them. It comes before the
    // canonicalization, which turns the remaining nodes into the bytes to hash.
    r += std::string("<Transform Algorithm=\"") + kDSig + "enveloped-signature\" />";
    r += std::string("<Transform Algorithm=\"") + kC14N + "\" />";
    r += "</Transforms>";
    r += std::string("<DigestMethod Algorithm=\"") + kDSig + "sha1\" />";
    r += "<DigestValue></DigestValue>";
    r += "</Reference></SignedInfo>";
    r += "<SignatureValue></SignatureValue>";
    r += "<KeyInfo>";
    if (AddX509Data) r += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    r += "</KeyInfo></Signature>";
    return r;
}

std::string TDFeSSLClass::Assinar(const std::string&, const std::string&, const std::string&, const std::string&,
                                  const std::string&, const std::string&) {
    throw EBrioDFeException(ClassName() + ".Assinar, não implementado");
}

std::string TDFeSSLClass::Enviar(const std::string&, const std::string&, const std::string&, const std::string&) {
    throw EBrioDFeException(ClassName() + ".Enviar não implementado");
}

// Throws rather than returning false, so that an unsupported check is not mistaken for an invalid
// document.
bool TDFeSSLClass::Validar(const std::string&, const std::string&, std::string&) {
    throw EBrioDFeException(NaoImplementado("Validar", ClassName()));
}

bool TDFeSSLClass::VerificarAssinatura(const std::string&, std::string&, const std::string&, const std::string&,
                                       const std::string&) {
    throw EBrioDFeException(NaoImplementado("ValidarAssinatura", ClassName()));
}

std::string TDFeSSLClass::CalcHash(std::istream&, TSSLDgst, bool) {
    throw EBrioDFeException(NaoImplementado("CalcHash", ClassName()));
}

// Loading and unloading do nothing here, which lets the facade call them before any library has
// been chosen.
void TDFeSSLClass::CarregarCertificado() {}
void TDFeSSLClass::DescarregarCertificado() {}

// TDFeOpenSSL inherits this, so choosing a certificate interactively throws with that back end.
std::string TDFeSSLClass::SelecionarCertificado() {
    throw EBrioDFeException(NaoImplementado("SelecionarCertificado", ClassName()));
}

std::string TDFeSSLClass::InserirTemplateAssinatura(const std::string& ConteudoXML, bool AddX509Data,
                                                    const std::string& docElement, const std::string& IdSignature) {
    const std::string uri = ObterURIReferencia(ConteudoXML);
    const std::string fim = "</" + docElement + ">";
    // Searching from the end finds the outermost closing tag when elements of the same name are
    // nested. The match is literal, so docElement must include any namespace prefix.
    const size_t p = ConteudoXML.rfind(fim);
    if (p == std::string::npos) throw EBrioDFeException("Não encontrei final do elemento: " + fim);
    // The signature becomes the last child of docElement. Text after the closing tag, such as a
    // final line break, is not carried over.
    return ConteudoXML.substr(0, p) + MontarTemplateAssinatura(uri, AddX509Data, IdSignature) + fim;
}

// Tidies the signed text: removes a declaration that is not UTF-8, then all line breaks, then
// reduces the certificates of the last signature to one and strips spaces from its Base64 values.
std::string TDFeSSLClass::AjustarXMLAssinado(const std::string& ConteudoXML, const std::string& X509DER) {
    std::string xml = ConteudoXML;
    if (DeclaracaoUTF8(xml).empty()) {
        const std::string d = Declaracao(xml);
        if (!d.empty()) xml.erase(xml.find(d), d.size());
    }
    // The line breaks, few, found by memchr; the runs between them moved down.
    for (const char quebra : {'\n', '\r'}) {
        // destino is where the next kept run goes and de is where it is read from. For
        // "ab\ncd\nef", "cd" moves to 2 and "ef" to 4, and the text is cut to 6 characters. The
        // runs may overlap their destination, which char_traits::move permits.
        size_t destino = xml.find(quebra);
        if (destino == std::string::npos) continue;
        for (size_t de = destino + 1; de <= xml.size(); ++de) {
            size_t ate = xml.find(quebra, de);
            if (ate == std::string::npos) ate = xml.size();
            std::char_traits<char>::move(xml.data() + destino, xml.data() + de, ate - de);
            destino += ate - de;
            de = ate;
        }
        xml.resize(destino);
    }

    // The last signature is the one adjusted; certificate searches start here, leaving those of
    // earlier signatures alone. Unsigned text returns at this point.
    const size_t sv = xml.rfind("<SignatureValue>");
    if (sv == std::string::npos) return xml;
    if (!X509DER.empty()) {
        const std::string novo = "<X509Certificate>" + X509DER + "</X509Certificate>";
        const size_t ini = xml.find("<X509Certificate>", sv);
        if (ini != std::string::npos) {
            // The replaced stretch runs to the last closing tag, so several certificates collapse
            // into the single one given.
            const size_t fim = xml.rfind("</X509Certificate>");
            if (fim != std::string::npos && fim >= ini)
                xml.replace(ini, fim + std::string("</X509Certificate>").size() - ini, novo);
        } else {
            // An empty element may have been serialized in its short form, which the search above
            // does not match.
            const size_t vazio = xml.find("<X509Certificate/>", sv);
            if (vazio != std::string::npos) xml.replace(vazio, std::string("<X509Certificate/>").size(), novo);
        }
    } else {
        // With no certificate supplied, everything from the first opening tag up to the last is
        // erased, so only the last certificate remains. With a single one both positions are equal
        // and nothing is erased.
        const size_t primeiro = xml.find("<X509Certificate>", sv);
        if (primeiro != std::string::npos) {
            const size_t ultimo = xml.rfind("<X509Certificate>");
            xml.erase(primeiro, ultimo - primeiro);
        }
    }
    const size_t sv2 = xml.rfind("<SignatureValue>");
    const size_t ki = xml.find("</KeyInfo>", sv2);
    if (ki != std::string::npos) {
        // SemBrancos also runs over the tags in this stretch, which relies on them having no
        // attributes, as in the template built above.
        xml.replace(sv2, ki - sv2, SemBrancos(xml.substr(sv2, ki - sv2)));
    }
    return xml;
}

// Reads up to 14 characters after the first colon that follows CN=, so "CN=EMPRESA
// X:12345678000195, OU=Y" gives "12345678000195". A missing CN= or colon gives an empty string.
std::string TDFeSSLClass::ExtrairCNPJDoSubject(const std::string& SubjectName) {
    const size_t cn = SubjectName.find("CN=");
    if (cn == std::string::npos) return {};
    const size_t dp = SubjectName.find(':', cn);
    if (dp == std::string::npos) return {};
    return rtl::OnlyNumber(SubjectName.substr(dp + 1, 14));
}

// The name ends at the colon that precedes the number, or at a comma when there is no colon, or at
// the end of the text: "CN=EMPRESA X:12345678000195" gives "EMPRESA X".
std::string TDFeSSLClass::ExtrairRazaoSocialDoSubject(const std::string& SubjectName) {
    const size_t cn = SubjectName.find("CN=");
    if (cn == std::string::npos) return {};
    const size_t ini = cn + 3;
    size_t fim = SubjectName.find(':', ini);
    if (fim == std::string::npos) fim = SubjectName.find(',', ini);
    if (fim == std::string::npos) return SubjectName.substr(ini);
    return SubjectName.substr(ini, fim - ini);
}

// Cuts at "RFB" if present, otherwise at the comma: "CN=AC EXEMPLO RFB v5, O=Z" gives "AC
// EXEMPLO", with the space before RFB trimmed.
std::string TDFeSSLClass::ExtrairCertificadoraDoIssuer(const std::string& IssuerName) {
    const size_t cn = IssuerName.find("CN=");
    if (cn == std::string::npos) return {};
    const size_t ini = cn + 3;
    size_t fim = IssuerName.find("RFB", ini);
    if (fim == std::string::npos) fim = IssuerName.find(',', ini);
    return rtl::Trim(fim == std::string::npos ? IssuerName.substr(ini) : IssuerName.substr(ini, fim - ini));
}

// ---- facade ----

TDFeSSL::TDFeSSL() { Clear(); }

// Unloads while the facade's own members still exist, since the back end was given a pointer to
// it.
TDFeSSL::~TDFeSSL() {
    if (FSSLClass) FSSLClass->DescarregarCertificado();
}

std::unique_ptr<TDFeSSLClass> TDFeSSL::CriarBackEnd(TSSLLib lib) {
    switch (lib) {
        case libOpenSSL: return std::make_unique<TDFeOpenSSL>(this);
        case libCapicom: return std::make_unique<TDFeCapicom>(this);
        case libCapicomDelphiSoap: return std::make_unique<TDFeCapicomDelphiSoap>(this);
        default: return std::make_unique<TDFeSSLClass>(this);
    }
}

void TDFeSSL::SetSSLLib(TSSLLib valor) {
    // Choosing the same library again keeps the current back end and whatever certificate it has
    // loaded.
    if (valor == FSSLLib) return;
    // The old back end is destroyed before its successor is built. Certificate settings survive
    // the switch because the facade holds them.
    FSSLClass.reset();
    FSSLClass = CriarBackEnd(valor);
    FSSLLib = valor;
}

void TDFeSSL::SetArquivoPFX(const std::string& valor) {
    if (valor == FArquivoPFX) return;
    FSSLClass->DescarregarCertificado();
    FArquivoPFX = valor;
    // Bytes set earlier belong to another certificate source, so they go when the path changes.
    // SetDadosPFX, in contrast, leaves the path as it is.
    FDadosPFX.clear();
}

void TDFeSSL::SetDadosPFX(const std::string& valor) {
    if (valor == FDadosPFX) return;
    FSSLClass->DescarregarCertificado();
    FDadosPFX = valor;
}

void TDFeSSL::SetNumeroSerie(const std::string& valor) {
    // Normalized before the comparison, so "12 ab 3F" and "12AB3F" count as the same number and do
    // not unload the certificate.
    const std::string v = rtl::Trim(rtl::UpperCase(SemBrancos(valor)));
    if (v == FNumeroSerie) return;
    FSSLClass->DescarregarCertificado();
    FNumeroSerie = v;
}

std::string TDFeSSL::Senha() const { return CombinarComChave(FSenha, FK); }

void TDFeSSL::SetSenha(const std::string& valor) {
    if (valor == Senha()) return;
    FSSLClass->DescarregarCertificado();
    // Each new password gets a new key. It must be stored before FSenha is computed, because
    // Senha() decodes with FK.
    FK = NovaChaveHora();
    FSenha = CombinarComChave(valor, FK);
}

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature) {
    // Kept from the input because the back end may write the declaration differently.
    const std::string declaracao = DeclaracaoUTF8(ConteudoXML);
    if (AntesDeAssinar) {
        std::string copia = ConteudoXML;
        AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        // A handler that changes the text takes over the job: its result is returned as it stands,
        // and the back end does not sign.
        if (copia != ConteudoXML) return copia;
    }
    // Signed as it will be sent: line breaks and the indentation go before the digest is made.
    std::string r = FSSLClass->Assinar(RemoverBrancosEntreElementos(ConteudoXML), docElement, infElement,
                                       SignatureNode, SelectionNamespaces, IdSignature);
    if (!declaracao.empty()) {
        const std::string atual = Declaracao(r);
        // Puts the caller's own UTF-8 declaration back. One that is absent from the result is not
        // added.
        if (!atual.empty() && atual != declaracao) r.replace(r.find(atual), atual.size(), declaracao);
    }
    return r;
}

std::string TDFeSSL::Enviar(std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                            const std::string& MimeType) {
    return FSSLClass->Enviar(ConteudoXML, URL, SoapAction, MimeType);
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    MsgErro.clear();
    // A missing schema is raised as an exception before the back end is called; the outcome of the
    // validation itself comes back through the result and MsgErro.
    if (ArqSchema.empty()) throw EBrioDFeException("Arquivo de Schema não especificado");
    if (!rtl::FileExists(ArqSchema))
        throw EBrioDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
    return FSSLClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                  const std::string& infElement, const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces) {
    MsgErro.clear();
    // A signed document indented afterwards is checked without the blanks between its tags.
    return FSSLClass->VerificarAssinatura(RemoverBrancosEntreElementos(ConteudoXML, false), MsgErro, infElement,
                                          SignatureNode, SelectionNamespaces);
}

std::string TDFeSSL::CalcHash(std::istream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assinar) {
    if (!AStream) throw EBrioDFeException("Stream inválido");
    // A stream already read to its end may carry a fail state that would make seekg do nothing.
    // Together with the rewind below, this hashes the whole content wherever the caller had
    // stopped.
    AStream->clear();
    AStream->seekg(0, std::ios::end);
    const auto tamanho = AStream->tellg();
    // tellg returns -1 on failure, so this also rejects a stream that cannot be positioned.
    if (tamanho <= 0) throw EBrioDFeException("Stream vazio");
    AStream->seekg(0);
    const std::string bruto = FSSLClass->CalcHash(*AStream, Digest, Assinar);
    switch (ModoSaida) {
        case outHexa: return crypto::HexOf(bruto);
        case outBase64: return rtl::Trim(crypto::Base64Encode(bruto));
        default: return bruto;
    }
}

std::string TDFeSSL::CalcHash(const std::string& AString, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assinar) {
    // An empty string ends in the "Stream vazio" exception rather than in the hash of no data.
    std::istringstream s(AString);
    return CalcHash(&s, Digest, ModoSaida, Assinar);
}

std::string TDFeSSL::CalcHash(const rtl::TStringList& AStringList, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assinar) {
    return CalcHash(AStringList.Text(), Digest, ModoSaida, Assinar);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                     bool Assinar) {
    // Binary mode keeps the bytes exactly as stored, without line-end translation on Windows.
    std::ifstream f(NomeArquivo, std::ios::binary);
    // A file that does not open is passed as null, which the stream overload reports as an
    // exception.
    return CalcHash(f ? static_cast<std::istream*>(&f) : nullptr, Digest, ModoSaida, Assinar);
}

std::string TDFeSSL::SelecionarCertificado() {
    const std::string numero = FSSLClass->SelecionarCertificado();
    // An empty number leaves the current certificate as it was. Otherwise the number is stored
    // first, which unloads a different certificate before the chosen one is loaded.
    if (!numero.empty()) {
        SetNumeroSerie(numero);
        FSSLClass->CarregarCertificado();
    }
    return numero;
}

void TDFeSSL::ValidarCNPJCertificado(const std::string& CNPJDocumento) {
    const std::string doc = rtl::OnlyNumber(CNPJDocumento);
    // The comparison applies only when both numbers have 14 digits; a document identified by an
    // 11-digit CPF, or a certificate with no CNPJ, passes without an error.
    if (doc.size() != 14) return;
    const std::string cert = rtl::OnlyNumber(CertCNPJ());
    if (cert.size() != 14) return;
    const std::string erro = validador::ValidarCNPJ(doc);
    if (!erro.empty()) throw EBrioDFeException("Erro CNPJ Documento: " + erro);
    // The first eight digits of a CNPJ identify the company and the next four the branch, so a
    // certificate of 12.345.678/0001 is accepted for a document of 12.345.678/0002.
    if (doc.substr(0, 8) != cert.substr(0, 8))
        throw EBrioDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

void TDFeSSL::Clear() {
    // The constructor also comes through here, when there is no back end yet.
    if (FSSLClass) FSSLClass->DescarregarCertificado();
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FNumeroSerie.clear();
    FSenha.clear();
    FK.clear();
    NameSpaceURI.clear();
    ProxyHost.clear();
    ProxyPort.clear();
    ProxyUser.clear();
    ProxyPass.clear();
    FSSLLib = libNone;
    TimeOut = 5000;
    UseCertificateHTTP = true;
    // Matches the libNone set above and keeps FSSLClass non-null, which the setters rely on. After
    // Clear a library has to be chosen again with SetSSLLib.
    FSSLClass = std::make_unique<TDFeSSLClass>(this);
}

}  // namespace dfe
