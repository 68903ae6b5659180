#include "dfe/BrioDFeSchemas.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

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

bool ValidarComSchema(_xmlDoc* doc, const std::string& ArqSchema, TSchemaCarga& Carga,
                      std::vector<TErroSchema>& Erros) {
    Erros.clear();
    std::error_code ec;
    const auto alteracao = std::filesystem::last_write_time(ArqSchema, ec);
    std::shared_ptr<xmlSchema> schema;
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
    if (!schema) return false;
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema.get());
    if (!vctx) {
        Carga = TSchemaCarga::Invalido;
        return false;
    }
    xmlSchemaSetValidStructuredErrors(
        vctx,
        [](void* dados, xmlErrorPtr e) {
            if (e) static_cast<std::vector<TErroSchema>*>(dados)->push_back({e->code, rtl::Trim(e->message ? e->message : "")});
        },
        &Erros);
    const bool ok = xmlSchemaValidateDoc(vctx, doc) == 0;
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

std::string RemoverBrancosEntreElementos(const std::string& xml, bool quebrasDeLinha) {
    std::string r;
    r.reserve(xml.size());
    size_t i = 0;
    while (i < xml.size()) {
        const char c = xml[i];
        if (quebrasDeLinha && (c == '\r' || c == '\n')) {
            ++i;
            continue;
        }
        r += c;
        ++i;
        if (c != '>') continue;
        // Blanks up to the next tag are dropped; blanks before text are kept.
        size_t j = i;
        while (j < xml.size() && (xml[j] == ' ' || xml[j] == '\t' || xml[j] == '\r' || xml[j] == '\n')) ++j;
        if (j == xml.size() || xml[j] == '<') i = j;
    }
    return r;
}

}  // namespace dfe
