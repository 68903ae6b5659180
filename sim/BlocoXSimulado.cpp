/*
 * Answers Bloco X requests from memory. Each request reaches Atender through the server's
 * Responder hook; it first applies the failure set in Falha, then finds the operation by plain
 * text search in the body. A sent file goes through Base64, unzipping and Confere, and its record
 * is kept in FArquivos under a new receipt number, where a later query looks it up. FMutex guards
 * that list and the receipt counter, because requests and the test's own calls may come from
 * different threads.
 */
#include "sim/BlocoXSimulado.h"

#include <libxml/parser.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/crypto/Gzip.h"

namespace sim {

namespace {

// Content of the first element `tag` (no prefix, no attributes) of `xml`.
std::string Campo(const std::string& xml, const std::string& tag) {
    const std::string abre = "<" + tag + ">";
    const size_t ini = xml.find(abre);
    if (ini == std::string::npos) return {};
    const size_t de = ini + abre.size();
    // The text comes back raw, with its entities still escaped. A missing element, an unclosed one
    // and an empty one look the same to the caller.
    const size_t fim = xml.find("</" + tag + ">", de);
    return fim == std::string::npos ? std::string() : xml.substr(de, fim - de);
}

// "&amp;" must be undone last: "&amp;lt;" then becomes "&lt;" and not "<". The search resumes
// after the inserted character, so "&amp;amp;" yields "&amp;" and is not unescaped twice.
std::string DesfazEntidades(std::string s) {
    for (const auto& [ent, ch] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        for (size_t p = s.find(ent); p != std::string::npos; p = s.find(ent, p + ch.size())) s.replace(p, ent.size(), ch);
    }
    return s;
}

// The result travels as an XML document inside a text node, so its markup has to be escaped for
// the client to read it as one string. Quotes can stay, since the text is not put in an attribute.
std::string Escapa(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else if (c == '&') r += "&amp;";
        else r += c;
    }
    return r;
}

// False for empty text and for text the strict decoder refuses by throwing, so that Atender can
// turn both into a rejected file.
bool DeBase64(const std::string& texto, std::string& bytes) {
    if (texto.empty()) return false;
    try {
        bytes = crypto::Base64DecodeStrict(texto);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Little endian. The casts to unsigned char stop bytes from 80h up being sign-extended. The caller
// must make sure that p + 1 is inside the string.
unsigned Le16(const std::string& s, size_t p) {
    return static_cast<unsigned char>(s[p]) | static_cast<unsigned char>(s[p + 1]) << 8;
}
unsigned long Le32(const std::string& s, size_t p) { return Le16(s, p) | static_cast<unsigned long>(Le16(s, p + 2)) << 16; }

// The first entry of a zip archive, inflated, with its name.
bool Descompacta(const std::string& zip, std::string& nome, std::string& conteudo, std::string& erro) {
    // 30 bytes is the fixed part of a zip local header, so past this test the reads up to offset
    // 29 are in range. The signature is "PK" 03 04 read as a little-endian number.
    if (zip.size() < 30 || Le32(zip, 0) != 0x04034b50) return erro = "Arquivo zip inválido", false;
    const unsigned metodo = Le16(zip, 8);
    const unsigned long comprimido = Le32(zip, 18), tamanho = Le32(zip, 22), crc = Le32(zip, 14);
    const size_t n = Le16(zip, 26), extra = Le16(zip, 28);
    // The data follow the name and the extra field: with a 5-byte name and no extra field they
    // start at 35.
    const size_t dados = 30 + n + extra;
    // Deflate (8) is the one method taken; a stored entry is refused too. The bound keeps inflate
    // from reading past the archive.
    if (metodo != 8 || dados + comprimido > zip.size()) return erro = "Arquivo zip inválido", false;
    nome = zip.substr(30, n);
    conteudo.assign(tamanho, '\0');
    z_stream z{};
    // Negative window bits mean raw deflate: zip entries carry no zlib header or trailer.
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + dados));
    z.avail_in = static_cast<uInt>(comprimido);
    z.next_out = reinterpret_cast<Bytef*>(conteudo.data());
    z.avail_out = static_cast<uInt>(conteudo.size());
    // One call is enough because the output buffer has the full declared size. Longer content does
    // not reach Z_STREAM_END, and shorter content is caught by total_out.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != tamanho) return erro = "Arquivo zip corrompido", false;
    if (crc32(0L, reinterpret_cast<const Bytef*>(conteudo.data()), static_cast<uInt>(conteudo.size())) != crc)
        return erro = "CRC do arquivo zip não confere", false;
    return true;
}

// Codes used by Atender: 0 waiting, 1 accepted, 2 rejected, 9 receipt not found.
std::string Resposta(const std::string& recibo, int codigo, const std::string& descricao, const std::string& tipo) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Resposta Versao=\"1.0\"><Recibo>" + recibo +
           "</Recibo><EstadoProcessamentoCodigo>" + std::to_string(codigo) +
           "</EstadoProcessamentoCodigo><EstadoProcessamentoDescricao>" + descricao +
           "</EstadoProcessamentoDescricao><Tipo>" + tipo + "</Tipo></Resposta>";
}

}  // namespace

TBlocoXSimulado::TBlocoXSimulado(const TCertificadoTeste& servidor, const std::string& acClientes,
                                 const std::string& acAssinatura)
    : FServidor(servidor, acClientes), FAcAssinatura(acAssinatura) {
    // The handler holds this object's address, so the object must stay in place while the server
    // runs.
    FServidor.Responder = [this](const TRequisicaoRecebida& r) { return Atender(r); };
}

// The server has to stop first: FMutex and FArquivos are declared after FServidor and so are
// destroyed before it, while a request could still be using them.
TBlocoXSimulado::~TBlocoXSimulado() { Parar(); }

int TBlocoXSimulado::Iniciar() { return FServidor.Iniciar(); }
void TBlocoXSimulado::Parar() { FServidor.Parar(); }
std::string TBlocoXSimulado::Url() const { return FServidor.Url("/wsDfeSiv/Recepcao.asmx"); }

std::vector<TArquivoBlocoX> TBlocoXSimulado::Arquivos() const {
    // A copy made under the lock, so the caller can walk it while requests go on arriving.
    std::lock_guard<std::mutex> l(FMutex);
    return FArquivos;
}

// Well formed, signed, and the signature verified by xmlsec1 against the signing authority.
TArquivoBlocoX TBlocoXSimulado::Confere(const std::string& metodo, const std::string& xml) const {
    TArquivoBlocoX a;
    a.Metodo = metodo;
    a.Xml = xml;
    // Parsed just to learn whether it is well formed; the tree is dropped at once. XML_PARSE_NONET
    // keeps the parser off the network.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "bloco.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return a.Erro = "XML mal formado", a;
    xmlFreeDoc(doc);
    // A text test, so the signature element must be written without a namespace prefix.
    if (xml.find("<Signature") == std::string::npos) return a.Erro = "Arquivo não assinado", a;
    // mkdtemp writes the final name over the X's, hence a writable array and not a literal.
    char pasta[] = "/tmp/blocoxsimXXXXXX";
    if (!mkdtemp(pasta)) return a.Erro = "Falha interna", a;
    const std::string arq = std::string(pasta) + "/arquivo.xml", ac = std::string(pasta) + "/ac.pem";
    // The temporary streams close at the end of their statements, so both files are complete
    // before xmlsec1 reads them.
    std::ofstream(arq, std::ios::binary) << xml;
    std::ofstream(ac) << FAcAssinatura;
    const std::string cmd = "xmlsec1 --verify --trusted-pem '" + ac + "' --enabled-reference-uris empty,same-doc '" +
                            arq + "' >/dev/null 2>&1";
    // Any non-zero status counts as a bad signature, including the shell's own when xmlsec1 is not
    // installed.
    const int rc = std::system(cmd.c_str());
    // The files go first, since rmdir removes only an empty folder.
    std::remove(arq.c_str());
    std::remove(ac.c_str());
    rmdir(pasta);
    if (rc != 0) return a.Erro = "Assinatura inválida", a;
    a.Valido = true;
    return a;
}

TRespostaHttp TBlocoXSimulado::Atender(const TRequisicaoRecebida& r) {
    TRespostaHttp resp;
    // Read once, so a change made by the test in mid-request cannot mix two behaviours in one
    // reply.
    const TFalha falha = Falha.load();
    if (falha == TFalha::Derrubar) return resp.Derrubar = true, resp;
    if (falha == TFalha::Http500) return resp.Status = 500, resp.Corpo = "Erro interno", resp;
    const std::string env = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
    const std::string fim = "</soap:Body></soap:Envelope>";
    if (falha == TFalha::SoapFault) {
        resp.Status = 500;
        resp.Corpo = env + "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
                           "<soap:Text xml:lang=\"pt\">Servico indisponivel</soap:Text></soap:Reason></soap:Fault>" + fim;
        return resp;
    }
    std::string metodo;
    // The trailing space asks for an attribute after the name, as in "<EnviarEstoque xmlns=...",
    // and keeps longer names that begin alike from matching.
    for (const char* m : {"EnviarReducaoZ", "EnviarEstoque", "Consultar", "ValidarReducaoZ", "ValidarEstoque"})
        if (r.Corpo.find("<" + std::string(m) + " ") != std::string::npos) metodo = m;
    const std::string ns = PrefixoNs2.load() ? "ns2:" : "";
    auto corpo = [&](const std::string& elemento, const std::string& resultado, const std::string& conteudo) {
        // With SemResultado the request is still processed and recorded; just the result element
        // is left out of the reply.
        const std::string dentro = falha == TFalha::SemResultado ? std::string()
                                                                 : "<" + ns + resultado + ">" + Escapa(conteudo) +
                                                                       "</" + ns + resultado + ">";
        return env + "<" + ns + elemento + " xmlns" + (ns.empty() ? "" : ":ns2") + "=\"" + NameSpace + "\">" +
               dentro + "</" + ns + elemento + ">" + fim;
    };
    // Held through Confere as well, so operations run one at a time and receipts follow the order
    // of FArquivos. Confere itself must not take this lock.
    std::lock_guard<std::mutex> l(FMutex);
    if (metodo == "EnviarReducaoZ" || metodo == "EnviarEstoque") {
        std::string zip, nome, xml, erro;
        TArquivoBlocoX a;
        // Descompacta sets erro whenever it fails, so an empty erro here means that the Base64
        // step failed.
        if (!DeBase64(Campo(r.Corpo, "pXmlZipado"), zip) || !Descompacta(zip, nome, xml, erro)) {
            a.Metodo = metodo;
            a.Erro = erro.empty() ? "Conteúdo Base64 inválido" : erro;
        } else {
            // Confere returns a fresh record that replaces a, so the name and the request's fields
            // must be filled in afterwards.
            a = Confere(metodo, xml);
            a.NomeEntrada = nome;
        }
        a.Cnpj = Campo(r.Corpo, "pCnpjEstabelecimento");
        a.DataReferencia = Campo(r.Corpo, "pDataReferencia");
        a.DataInicial = Campo(r.Corpo, "pDataReferenciaInicial");
        a.DataFinal = Campo(r.Corpo, "pDataReferenciaFinal");
        // The first receipt is 1000000001. A refused file gets one too: the sender learns of the
        // rejection by querying it.
        a.Recibo = std::to_string(1000000000 + ++FSeqRecibo);
        FArquivos.push_back(a);
        const std::string tipo = metodo == "EnviarReducaoZ" ? "ReducaoZ" : "Estoque";
        const std::string resposta = Resposta(a.Recibo, 0, "Aguardando processamento", tipo);
        resp.Corpo = metodo == "EnviarReducaoZ" ? corpo("EnviarReducaoZResponse", "EnviarReducaoZResult", resposta)
                                                : corpo("EnviarEstoqueResponse", "EnviarEstoqueResult", resposta);
    } else if (metodo == "Consultar") {
        const std::string recibo = Campo(r.Corpo, "pRecibo");
        std::string resposta = Resposta(recibo, 9, "Recibo não encontrado", "");
        for (const TArquivoBlocoX& a : FArquivos)
            if (a.Recibo == recibo)
                resposta = a.Valido ? Resposta(recibo, 1, "Processado com sucesso", a.Metodo.substr(7))
                                    : Resposta(recibo, 2, "Rejeitado: " + a.Erro, a.Metodo.substr(7));
        resp.Corpo = corpo("ConsultarResponse", "ConsultarResult", resposta);
    } else if (metodo == "ValidarReducaoZ" || metodo == "ValidarEstoque") {
        // The file comes as escaped text inside pXml, so it is unescaped before parsing. It is
        // recorded without a receipt, as the verdict goes straight into the reply.
        TArquivoBlocoX a = Confere(metodo, DesfazEntidades(Campo(r.Corpo, "pXml")));
        FArquivos.push_back(a);
        // "Validar" has seven letters, so ValidarEstoque gives the type Estoque.
        const std::string resposta =
            a.Valido ? Resposta("", 1, "Arquivo válido", metodo.substr(7)) : Resposta("", 2, a.Erro, metodo.substr(7));
        resp.Corpo = corpo(metodo + "Response", metodo + "Result", resposta);
    } else {
        resp.Status = 400;
        resp.Corpo = "Operação desconhecida";
    }
    return resp;
}

}  // namespace sim
