/*
 * Talks to the Bloco X reception services: sending, asking after a receipt and validating. The
 * Definir overrides fill the base class's FP fields with the address, the SOAP action and the
 * body. TratarResposta then takes the answer out of the raw reply in FPRetornoWS through
 * ConteudoResposta and, for sending and asking, parses it into a TRetEnvBlocoX. Files to send
 * travel zipped in Base64, those to validate as escaped XML. Address and namespace are read from
 * the owner's WebServices() when a request is prepared.
 */
#include "paf/BrioBlocoX_WebServices.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <map>

#include "dfe/pcnLeitor.h"
#include "paf/BrioBlocoX.h"
#include "platform/crypto/Digest.h"
#include "platform/rtl/StrUtils.h"

namespace paf {

namespace {

// Where `tag` (no attributes, any case) begins and where its content ends, in `xml`.
std::string ConteudoElemento(const std::string& xml, const std::string& tag) {
    // Positions found in the upper-cased copy are used on the original, so both must have the same
    // length in bytes.
    const std::string maiusculo = rtl::UpperCase(xml);
    // The bracket right after the name makes the match exact: Cnpj does not find
    // CnpjDesenvolvedor. The first occurrence wins.
    const std::string abre = "<" + rtl::UpperCase(tag) + ">";
    const size_t ini = maiusculo.find(abre);
    if (ini == std::string::npos) return {};
    const size_t de = ini + abre.size();
    const size_t fim = maiusculo.find("</" + rtl::UpperCase(tag) + ">", de);
    // Without a closing tag the rest of the text is returned.
    return xml.substr(de, fim == std::string::npos ? std::string::npos : fim - de);
}

// The XML character entities a reply may carry, with the named ones of the accented letters.
std::string DecodificaEntidades(const std::string& texto) {
    static const std::map<std::string, std::string> nomes = {
        {"amp", "&"},      {"lt", "<"},       {"gt", ">"},       {"quot", "\""},    {"apos", "'"},
        {"#39", "'"},      {"aacute", "á"},   {"eacute", "é"},   {"iacute", "í"},   {"oacute", "ó"},
        {"uacute", "ú"},   {"Aacute", "Á"},   {"Eacute", "É"},   {"Iacute", "Í"},   {"Oacute", "Ó"},
        {"Uacute", "Ú"},   {"atilde", "ã"},   {"otilde", "õ"},   {"Atilde", "Ã"},   {"Otilde", "Õ"},
        {"acirc", "â"},    {"ecirc", "ê"},    {"ocirc", "ô"},    {"Acirc", "Â"},    {"Ecirc", "Ê"},
        {"Ocirc", "Ô"},    {"agrave", "à"},   {"Agrave", "À"},   {"ccedil", "ç"},   {"Ccedil", "Ç"},
        {"uuml", "ü"},     {"Uuml", "Ü"},
    };
    std::string r;
    r.reserve(texto.size());
    for (size_t i = 0; i < texto.size();) {
        if (texto[i] == '&') {
            const size_t fim = texto.find(';', i + 1);
            // The longest names have six characters, which puts the semicolon 7 places after the
            // ampersand. The limit keeps a loose ampersand from pairing with a distant semicolon;
            // an unknown entity is copied unchanged.
            if (fim != std::string::npos && fim - i <= 8) {
                auto it = nomes.find(texto.substr(i + 1, fim - i - 1));
                if (it != nomes.end()) {
                    r += it->second;
                    // Decoded text is not scanned again, so &amp;lt; becomes &lt; and not a
                    // bracket.
                    i = fim + 1;
                    continue;
                }
            }
        }
        r += texto[i++];
    }
    return r;
}

// Goes character by character over the input, so the ampersands it writes are not escaped a second
// time.
std::string EscapaXml(const std::string& texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            case '\'': r += "&#39;"; break;
            default: r += c;
        }
    }
    return r;
}

// Zip numbers are little-endian whatever the machine: 0x0021 becomes the bytes 21 00.
void Poe16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Poe32(std::string& s, unsigned long v) {
    Poe16(s, static_cast<unsigned>(v & 0xFFFF));
    Poe16(s, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

}  // namespace

std::string ZipUmArquivo(const std::string& NomeEntrada, const std::string& Conteudo) {
    // Raw deflate of the contents.
    z_stream z{};
    // Negative window bits give raw deflate, without the zlib header and checksum, which is what a
    // zip entry holds.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EBrioBlocoXException("Erro ao compactar o arquivo");
    // deflateBound gives the worst-case size, so a single call with Z_FINISH can complete the
    // stream; a result other than Z_STREAM_END is an error.
    std::string comprimido(deflateBound(&z, static_cast<uLong>(Conteudo.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Conteudo.data()));
    z.avail_in = static_cast<uInt>(Conteudo.size());
    z.next_out = reinterpret_cast<Bytef*>(comprimido.data());
    z.avail_out = static_cast<uInt>(comprimido.size());
    const int rc = deflate(&z, Z_FINISH);
    // total_out is read before deflateEnd, and rc is checked after it so that the stream is
    // released before the exception.
    comprimido.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw EBrioBlocoXException("Erro ao compactar o arquivo");
    // The format wants the CRC of the uncompressed contents.
    const unsigned long crc =
        crc32(0L, reinterpret_cast<const Bytef*>(Conteudo.data()), static_cast<uInt>(Conteudo.size()));

    std::string zip;
    // Local file header.
    Poe32(zip, 0x04034b50);
    Poe16(zip, 20);  // version needed
    Poe16(zip, 0);   // flags
    Poe16(zip, 8);   // deflate
    Poe16(zip, 0);   // time
    // Day 1 plus month 1 shifted by 5 bits, year 0 counted from 1980: 1 + 32 = 33 = 0x21. A fixed
    // date keeps the time of sending out of the archive.
    Poe16(zip, 0x21);  // date: 1980-01-01
    Poe32(zip, crc);
    Poe32(zip, comprimido.size());
    Poe32(zip, Conteudo.size());
    Poe16(zip, static_cast<unsigned>(NomeEntrada.size()));
    Poe16(zip, 0);
    zip += NomeEntrada;
    zip += comprimido;
    // Central directory.
    const size_t central = zip.size();
    // CRC, sizes and name repeat the local header and must agree with it. With EnviarReducaoZ.xml
    // (18 characters) the local header takes 30 + 18 bytes, so this record begins at 48 plus the
    // compressed size.
    Poe32(zip, 0x02014b50);
    Poe16(zip, 20);  // made by
    Poe16(zip, 20);
    Poe16(zip, 0);
    Poe16(zip, 8);
    Poe16(zip, 0);
    Poe16(zip, 0x21);
    Poe32(zip, crc);
    Poe32(zip, comprimido.size());
    Poe32(zip, Conteudo.size());
    Poe16(zip, static_cast<unsigned>(NomeEntrada.size()));
    Poe16(zip, 0);  // extra
    Poe16(zip, 0);  // comment
    Poe16(zip, 0);  // disk
    Poe16(zip, 0);  // internal attributes
    Poe32(zip, 0);  // external attributes
    // Zero because the local header opens the archive.
    Poe32(zip, 0);  // offset of the local header
    zip += NomeEntrada;
    const size_t tamanhoCentral = zip.size() - central;
    // End of the central directory.
    Poe32(zip, 0x06054b50);
    Poe16(zip, 0);
    Poe16(zip, 0);
    // Entries on this disk, then entries in total.
    Poe16(zip, 1);
    Poe16(zip, 1);
    Poe32(zip, tamanhoCentral);
    Poe32(zip, central);
    Poe16(zip, 0);
    return zip;
}

// ---------------------------------------------------------------------------

TWebServiceBlocoX::TWebServiceBlocoX(TBrioBlocoX* AOwner, const std::string& Metodo, const std::string& Operacao,
                                     const std::string& ElementoResposta)
    : dfe::TDFeWebService(AOwner), FOwner(AOwner), FMetodo(Metodo), FOperacao(Operacao),
      FElementoResposta(ElementoResposta) {
    FPHeaderElement.clear();
    FPBodyElement = Metodo;
}

void TWebServiceBlocoX::DefinirURL() {
    FPURL = FOwner->WebServices().URLRecepcao;
    // The two sending services pass an empty operation and use the bare address; the query adds
    // ?op=Consultar. An empty address stays empty.
    if (!FPURL.empty() && !FOperacao.empty()) FPURL += "?op=" + FOperacao;
}

void TWebServiceBlocoX::DefinirServicoEAction() {
    FPServico = FOwner->WebServices().NameSpace;
    // Joined without a separator, hence the slash the namespace must end in.
    FPSoapAction = FPServico.empty() ? std::string() : FPServico + FMetodo;
}

std::string TWebServiceBlocoX::ConteudoResposta() const {
    const std::string maiusculo = rtl::UpperCase(FPRetornoWS);
    const std::string nome = rtl::UpperCase(FElementoResposta);
    for (const std::string prefixo : {"", "NS2:"}) {
        const std::string abre = "<" + prefixo + nome;
        for (size_t p = maiusculo.find(abre); p != std::string::npos; p = maiusculo.find(abre, p + 1)) {
            const char depois = p + abre.size() < maiusculo.size() ? maiusculo[p + abre.size()] : '\0';
            // Passes over longer names that merely begin with the one sought and goes on to the
            // next occurrence.
            if (depois != '>' && depois != ' ' && depois != '/') continue;
            const size_t fimAbre = maiusculo.find('>', p);
            // A self-closing element, or a tag cut short, has no content.
            if (fimAbre == std::string::npos || maiusculo[fimAbre - 1] == '/') return {};
            const size_t fecha = maiusculo.find("</" + prefixo + nome, fimAbre);
            if (fecha == std::string::npos) return {};
            // Decoding comes after the cut, so escaped markup inside the answer cannot be taken
            // for the closing tag.
            return rtl::Trim(DecodificaEntidades(FPRetornoWS.substr(fimAbre + 1, fecha - fimAbre - 1)));
        }
    }
    return {};
}

// ---------------------------------------------------------------------------

void TEnviarBlocoX::SetXML(const std::string& Valor) {
    // Setting the same text again keeps the archive, which spares a second compression.
    if (Valor != FXML) XMLZipado.clear();
    FXML = Valor;
}

// FXML and XMLZipado stay, being input of the request. The return object is replaced, so a
// reference taken from BlocoXRetorno() must not be kept across this call.
void TEnviarBlocoX::Clear() {
    TWebServiceBlocoX::Clear();
    EstadoProcCod = 0;
    EstadoProcStr.clear();
    Recibo.clear();
    Tipo.clear();
    Versao.clear();
    FBlocoXRetorno = std::make_unique<TRetEnvBlocoX>();
}

void TEnviarBlocoX::DefinirDadosMsg() {
    // An archive already in XMLZipado is sent as it is. This has to come before Dados(), which
    // places the archive in the message.
    if (XMLZipado.empty() && !FXML.empty()) XMLZipado = crypto::Base64Encode(ZipUmArquivo(FMetodo + ".xml", FXML));
    FPDadosMsg = Dados();
}

// True means that the reply element had content; the processing state has to be read from
// EstadoProcCod.
bool TEnviarBlocoX::TratarResposta() {
    FPRetWS = ConteudoResposta();
    FBlocoXRetorno->Leitor().Arquivo = FPRetWS;
    FBlocoXRetorno->LerXml();
    EstadoProcCod = FBlocoXRetorno->EstadoProcCod;
    EstadoProcStr = FBlocoXRetorno->EstadoProcStr;
    Recibo = FBlocoXRetorno->Recibo;
    Tipo = FBlocoXRetorno->Tipo;
    Versao = FBlocoXRetorno->Versao;
    return !FPRetWS.empty();
}

TEnviarReducaoZ::TEnviarReducaoZ(TBrioBlocoX* AOwner)
    : TEnviarBlocoX(AOwner, "EnviarReducaoZ", "", "EnviarReducaoZResult") {}

// CNPJ and date are cut out of FXML, so it is needed even when the caller supplies XMLZipado.
std::string TEnviarReducaoZ::Dados() {
    return "<pCnpjEstabelecimento>" + ConteudoElemento(FXML, "Cnpj") + "</pCnpjEstabelecimento>" +
           "<pDataReferencia>" + ConteudoElemento(FXML, "DataReferencia") + "</pDataReferencia>" + "<pXmlZipado>" +
           XMLZipado + "</pXmlZipado>";
}

// The outer Response element is named here, so FPRetWS keeps the tags inside it.
TEnviarEstoque::TEnviarEstoque(TBrioBlocoX* AOwner)
    : TEnviarBlocoX(AOwner, "EnviarEstoque", "", "EnviarEstoqueResponse") {}

std::string TEnviarEstoque::Dados() {
    // The stock file written by this component carries the establishment's CNPJ as Cnpj inside
    // Estabelecimento; a file with CnpjEstabelecimento gives that one.
    std::string cnpj = ConteudoElemento(FXML, "CnpjEstabelecimento");
    if (cnpj.empty()) cnpj = ConteudoElemento(FXML, "Cnpj");
    return "<pCnpjEstabelecimento>" + cnpj + "</pCnpjEstabelecimento>" + "<pDataReferenciaInicial>" +
           ConteudoElemento(FXML, "DataReferenciaInicial") + "</pDataReferenciaInicial>" +
           "<pDataReferenciaFinal>" + ConteudoElemento(FXML, "DataReferenciaFinal") + "</pDataReferenciaFinal>" +
           "<pXmlZipado>" + XMLZipado + "</pXmlZipado>";
}

// ---------------------------------------------------------------------------

TConsultarBlocoX::TConsultarBlocoX(TBrioBlocoX* AOwner)
    : TWebServiceBlocoX(AOwner, "Consultar", "Consultar", "ConsultarResponse") {}

// Recibo is left alone, since DefinirDadosMsg needs it for the query.
void TConsultarBlocoX::Clear() {
    TWebServiceBlocoX::Clear();
    EstadoProcessamentoCodigo = 0;
    FRetorno = std::make_unique<TRetEnvBlocoX>();
}

void TConsultarBlocoX::DefinirDadosMsg() { FPDadosMsg = "<pRecibo>" + Recibo + "</pRecibo>"; }

bool TConsultarBlocoX::TratarResposta() {
    FPRetWS = ConteudoResposta();
    FRetorno->Leitor().Arquivo = FPRetWS;
    FRetorno->LerXml();
    Recibo = FRetorno->Recibo;
    EstadoProcessamentoCodigo = FRetorno->EstadoProcCod;
    return !FPRetWS.empty();
}

// ---------------------------------------------------------------------------

void TValidarBlocoX::DefinirDadosMsg() {
    // The document travels as text inside pXml; unescaped, its tags would become part of the
    // message.
    FPDadosMsg = "<pXml>" + EscapaXml(XML) + "</pXml>" + "<pValidarPafEcf>" + (ValidarPafEcf ? "true" : "false") +
                 "</pValidarPafEcf>" + "<pValidarEcf>" + (ValidarEcf ? "true" : "false") + "</pValidarEcf>";
}

bool TValidarBlocoX::TratarResposta() {
    FPRetWS = ConteudoResposta();
    return !FPRetWS.empty();
}

TValidarReducaoZ::TValidarReducaoZ(TBrioBlocoX* AOwner)
    : TValidarBlocoX(AOwner, "ValidarReducaoZ", "ValidarReducaoZ", "ValidarReducaoZResponse") {}

bool TValidarReducaoZ::TratarResposta() {
    // The whole raw reply is logged before it is interpreted, in the current directory. When the
    // file cannot be opened the reply is still handled.
    const std::string linha = FPRetornoWS + "\r\n";
    struct stat st {};
    // With 1,048,000 bytes in the file, a line of 600 makes 1,048,600, over the limit of
    // 1,048,576, so the file is renamed first. A missing file fails stat and skips the rename.
    if (stat("_RespValidar.xml", &st) == 0 && st.st_size + static_cast<long>(linha.size()) > kLimiteRespostas)
        std::rename("_RespValidar.xml", "_RespValidar.xml.1");
    if (std::FILE* f = std::fopen("_RespValidar.xml", "ab")) {
        std::fwrite(linha.data(), 1, linha.size(), f);
        std::fclose(f);
    }
    return TValidarBlocoX::TratarResposta();
}

TValidarEstoque::TValidarEstoque(TBrioBlocoX* AOwner)
    : TValidarBlocoX(AOwner, "ValidarEstoque", "ValidarEstoque", "ValidarEstoqueResponse") {}

// ---------------------------------------------------------------------------

TBrioBlocoX_WebServices::TBrioBlocoX_WebServices(TBrioBlocoX* AOwner)
    : FEnviarReducaoZ(std::make_unique<TEnviarReducaoZ>(AOwner)),
      FEnviarEstoque(std::make_unique<TEnviarEstoque>(AOwner)),
      FConsultarBlocoX(std::make_unique<TConsultarBlocoX>(AOwner)),
      FValidarReducaoZ(std::make_unique<TValidarReducaoZ>(AOwner)),
      FValidarEstoque(std::make_unique<TValidarEstoque>(AOwner)) {}

// Releases the services in the order they were created, the reverse of what the members would do
// by themselves.
TBrioBlocoX_WebServices::~TBrioBlocoX_WebServices() {
    FEnviarReducaoZ.reset();
    FEnviarEstoque.reset();
    FConsultarBlocoX.reset();
    FValidarReducaoZ.reset();
    FValidarEstoque.reset();
}

}  // namespace paf
