#include "dfe/BrioDFeSchemas.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "dfe/BrioDFeXmlTexto.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

namespace {

struct TSchemaCompilado {
    std::filesystem::file_time_type Alteracao;
    TSchemaCarga Carga = TSchemaCarga::NaoCarregado;
    std::shared_ptr<xmlSchema> Schema;
};

std::mutex gSchemasMutex;
std::map<std::string, TSchemaCompilado>& Schemas() {
    static std::map<std::string, TSchemaCompilado> m;
    return m;
}

TSchemaCompilado Compilar(const std::string& arquivo) {
    TSchemaCompilado r;
    xmlDocPtr doc = xmlReadFile(arquivo.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return r;
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewDocParserCtxt(doc);
    r.Carga = TSchemaCarga::Invalido;
    if (pctx) {
        xmlSchemaSetParserStructuredErrors(pctx, [](void*, xmlErrorPtr) {}, nullptr);
        if (xmlSchemaPtr s = xmlSchemaParse(pctx)) {
            // The compiled schema keeps pointers into its document: both go together.
            r.Schema = std::shared_ptr<xmlSchema>(s, [doc](xmlSchemaPtr p) {
                xmlSchemaFree(p);
                xmlFreeDoc(doc);
            });
            r.Carga = TSchemaCarga::Ok;
        }
        xmlSchemaFreeParserCtxt(pctx);
    }
    if (!r.Schema) xmlFreeDoc(doc);
    return r;
}

}  // namespace

namespace {

// The compiled schema of the file (compiled again when the file changed), and a validation
// context over it that gathers every error; nullptr when the schema is not usable.
xmlSchemaValidCtxtPtr Contexto(const std::string& ArqSchema, TSchemaCarga& Carga, std::vector<TErroSchema>& Erros,
                               std::shared_ptr<xmlSchema>& schema) {
    Erros.clear();
    std::error_code ec;
    const auto alteracao = std::filesystem::last_write_time(ArqSchema, ec);
    {
        std::lock_guard<std::mutex> g(gSchemasMutex);
        auto it = Schemas().find(ArqSchema);
        if (it == Schemas().end() || it->second.Alteracao != alteracao) {
            TSchemaCompilado novo = Compilar(ArqSchema);
            novo.Alteracao = alteracao;
            it = Schemas().insert_or_assign(ArqSchema, std::move(novo)).first;
        }
        Carga = it->second.Carga;
        schema = it->second.Schema;
    }
    if (!schema) return nullptr;
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema.get());
    if (!vctx) {
        Carga = TSchemaCarga::Invalido;
        return nullptr;
    }
    xmlSchemaSetValidStructuredErrors(
        vctx,
        [](void* dados, xmlErrorPtr e) {
            if (e) static_cast<std::vector<TErroSchema>*>(dados)->push_back({e->code, rtl::Trim(e->message ? e->message : "")});
        },
        &Erros);
    return vctx;
}

// The document given to the validator as its parser would: each start with its namespace and
// attributes, the texts, each end. The validator keeps the names it is given until it is done:
// they are given from the document's copy of its text where each is ended by a NUL.
class TAlimentador : public TXmlTexto::TLeitor {
public:
    TAlimentador(const TXmlTexto& doc, xmlSAXHandlerPtr sax, void* dados) : FDoc(doc), FSax(sax), FDados(dados) {}
    void Inicio(int e) override {
        const int total = FDoc.Atributos(e);
        FAtributos.clear();
        for (int k = 0; k < total; ++k) {
            const std::string& v = FDoc.ValorAtributo(e, k);
            const auto* valor = reinterpret_cast<const xmlChar*>(v.data());
            FAtributos.insert(FAtributos.end(), {Nome(FDoc.NomeAtributoC(e, k)), nullptr, nullptr, valor, valor + v.size()});
        }
        const xmlChar* ns[2] = {nullptr, nullptr};
        const std::string* proprio = FDoc.NamespaceProprio(e);
        if (proprio) ns[1] = reinterpret_cast<const xmlChar*>(proprio->c_str());
        FSax->startElementNs(FDados, Nome(FDoc.NomeC(e)), nullptr, Uri(e), proprio ? 1 : 0, ns, total, 0,
                             FAtributos.data());
    }
    void Texto(const std::string& t) override {
        FSax->characters(FDados, reinterpret_cast<const xmlChar*>(t.data()), static_cast<int>(t.size()));
    }
    void Fim(int e) override { FSax->endElementNs(FDados, Nome(FDoc.NomeC(e)), nullptr, Uri(e)); }

private:
    const xmlChar* Uri(int e) const {
        const std::string& ns = FDoc.Namespace(e);
        return ns.empty() ? nullptr : reinterpret_cast<const xmlChar*>(ns.c_str());
    }
    static const xmlChar* Nome(const char* nome) { return reinterpret_cast<const xmlChar*>(nome); }
    const TXmlTexto& FDoc;
    xmlSAXHandlerPtr FSax;
    void* FDados;
    std::vector<const xmlChar*> FAtributos;
};

}  // namespace

bool ValidarComSchema(_xmlDoc* doc, const std::string& ArqSchema, TSchemaCarga& Carga,
                      std::vector<TErroSchema>& Erros) {
    std::shared_ptr<xmlSchema> schema;
    xmlSchemaValidCtxtPtr vctx = Contexto(ArqSchema, Carga, Erros, schema);
    if (!vctx) return false;
    const bool ok = xmlSchemaValidateDoc(vctx, doc) == 0;
    xmlSchemaFreeValidCtxt(vctx);
    return ok;
}

bool ValidarComSchema(const TXmlTexto& doc, const std::string& ArqSchema, TSchemaCarga& Carga,
                      std::vector<TErroSchema>& Erros) {
    std::shared_ptr<xmlSchema> schema;
    xmlSchemaValidCtxtPtr vctx = Contexto(ArqSchema, Carga, Erros, schema);
    if (!vctx) return false;
    xmlSAXHandlerPtr sax = nullptr;
    void* dados = nullptr;
    bool ok = false;
    if (xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(vctx, &sax, &dados)) {
        TAlimentador alimentador(doc, sax, dados);
        doc.Percorrer(alimentador);
        xmlSchemaSAXUnplug(plug);
        ok = xmlSchemaIsValid(vctx) == 1;
    } else {
        Carga = TSchemaCarga::Invalido;
    }
    xmlSchemaFreeValidCtxt(vctx);
    return ok;
}

std::string JuntarErrosSchema(const std::vector<TErroSchema>& Erros, bool comCodigo) {
    std::string r;
    for (const TErroSchema& e : Erros) {
        if (!r.empty()) r += "\r\n";
        r += comCodigo ? std::to_string(e.Codigo) + " - " + e.Mensagem : e.Mensagem;
    }
    return r;
}

namespace {

bool BrancoXml(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True when the text has nothing to take out: no blank right after a tag and, when they go, no
// line break (the form the writers give). Searched by bytes, which is quicker than the copy.
bool SemBrancosEntreElementos(std::string_view xml, bool quebrasDeLinha) {
    if (quebrasDeLinha && (xml.find('\n') != std::string_view::npos || xml.find('\r') != std::string_view::npos))
        return false;
    return rtl::FindPair(xml, '>', " \t\r\n") == std::string_view::npos;
}

}  // namespace

std::string RemoverBrancosEntreElementos(const std::string& xml, bool quebrasDeLinha) {
    if (SemBrancosEntreElementos(xml, quebrasDeLinha)) return xml;
    std::string r;
    r.reserve(xml.size());
    const size_t n = xml.size();
    // The characters a run stops at: the end of a tag, and the line breaks when they go.
    static const auto kParadas = [] {
        std::array<std::array<bool, 256>, 2> t{};
        for (auto& tabela : t) tabela['>'] = true;
        t[1]['\r'] = t[1]['\n'] = true;
        return t;
    }();
    const std::array<bool, 256>& parada = kParadas[quebrasDeLinha ? 1 : 0];
    size_t i = 0;
    while (i < n) {
        // Whole runs up to the next tag end or dropped line break.
        size_t j = i;
        while (j < n && !parada[static_cast<unsigned char>(xml[j])]) ++j;
        r.append(xml, i, j - i);
        if (j == n) break;
        i = j + 1;
        if (xml[j] != '>') continue;
        r += '>';
        // Blanks up to the next tag are dropped; blanks before text are kept.
        size_t k = i;
        while (k < n && BrancoXml(xml[k])) ++k;
        if (k == n || xml[k] == '<') i = k;
    }
    return r;
}

}  // namespace dfe
