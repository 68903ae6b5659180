/*
 * Writes a stored XML signature back as its Signature element. The digest, signature and
 * certificate are texts supplied by the caller, and nothing here computes or checks them. GerarXML
 * feeds them in document order to the writer the object owns, where both the XML and the alerts
 * are then found.
 */
#include "dfe/pcnSignature.h"

namespace dfe {

namespace {

// Serves as the namespace and also as the stem to which algorithm names such as "rsa-sha1" are
// appended, so the "#" at its end must stay.
const char* const kDSig = "http://www.w3.org/2000/09/xmldsig#";
const char* const kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// The trailing "/" makes the element close itself when it is written as a tag, so it needs no
// matching closing call.
std::string Algoritmo(const std::string& elemento, const std::string& uri) {
    return elemento + " Algorithm=\"" + uri + "\"/";
}

}  // namespace

TSignature::TSignature() : FGerador(std::make_unique<TGerador>()) {}

TSignature::~TSignature() = default;

// Empties the four values only; the XML last written stays in the writer until the next GerarXML.
void TSignature::Clear() {
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

void TSignature::Assign(const TSignature& Source) {
    URI = Source.URI;
    DigestValue = Source.DigestValue;
    SignatureValue = Source.SignatureValue;
    X509Certificate = Source.X509Certificate;
}

bool TSignature::GerarXML() {
    TGerador& g = *FGerador;
    g.ArquivoFormatoXML.clear();
    // This option and the tag list below stay set on the writer after the call, which matters to
    // whoever uses it through Gerador().
    g.Opcoes().TagVaziaNoFormatoResumido = false;
    // Keeps the indentation level across the self-closing elements.
    g.FIgnorarTagIdentacao = std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"") +
                             "http://www.w3.org/TR/2001/REC-xml-c14n" + "|/Transforms|/Reference|";

    g.wGrupo(std::string("Signature xmlns=\"") + kDSig + "\"", "XS01");
    g.wGrupo("SignedInfo", "XS02");
    g.wGrupo(Algoritmo("CanonicalizationMethod", kC14N), "XS03");
    g.wGrupo(Algoritmo("SignatureMethod", std::string(kDSig) + "rsa-sha1"), "XS05");
    // The "#NFe" prefix is added here, so URI must hold the identifier without it.
    g.wGrupo("Reference URI=\"#NFe" + URI + "\"", "XS07");
    g.wGrupo("Transforms", "XS10");
    g.wGrupo(Algoritmo("Transform", std::string(kDSig) + "enveloped-signature"), "SX12");
    g.wGrupo(Algoritmo("Transform", kC14N), "SX12");
    g.wGrupo("/Transforms");
    g.wGrupo(Algoritmo("DigestMethod", std::string(kDSig) + "sha1"), "XS15");
    g.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
    g.wGrupo("/Reference");
    // SignedInfo is the part a signature value covers, so changing the order or content of the
    // elements above would make an existing SignatureValue stop matching.
    g.wGrupo("/SignedInfo");
    g.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", false);
    g.wGrupo("KeyInfo", "XS19");
    g.wGrupo("X509Data", "XS20");
    g.wCampo(tcStr, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate", false);
    g.wGrupo("/X509Data");
    g.wGrupo("/KeyInfo");
    g.wGrupo("/Signature");
    return g.ListaDeAlertas().Count() == 0;
}

}  // namespace dfe
