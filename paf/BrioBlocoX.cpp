/*
 * Writes the Z-reduction and stock documents as XML, signs them on request and saves them to disk.
 * Gerar builds the frame both share from the owner's establishment and program data, then hands
 * over to DadosReducaoZ or DadosEstoque for the document's own group. GerarXML keeps the result in
 * FXMLOriginal and FXMLAssinado. SaveToFile runs GerarXML again before writing, so the fields of
 * the owner and of the document must be filled before either call.
 */
#include "paf/BrioBlocoX.h"

#include <cmath>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"
#include "paf/BrioBlocoX_WebServices.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace paf {

namespace {

// Quantities go through here as well as money, so 1.234 kg is written with two decimals like a
// price.
std::string Valor(double v) { return rtl::FormatFloat("0.00", v); }
std::string Data(rtl::TDateTime d) { return rtl::FormatDateTime("yyyy-mm-dd", d); }

}  // namespace

// The base Assign is not called, so the other configuration groups of the target keep what they
// had.
void TConfiguracoesBlocoX::Assign(dfe::TConfiguracoes& DeConfiguracoes) {
    WebServices().Assign(DeConfiguracoes.WebServices());
    Certificados().Assign(DeConfiguracoes.Certificados());
}

// ---------------------------------------------------------------------------

TBrioBlocoX_BaseFile::TBrioBlocoX_BaseFile(TBrioBlocoX* AOwner)
    : FOwner(AOwner), FGerador(std::make_unique<dfe::TGerador>()) {}

// Defined here because the header has just a forward declaration of TGerador, and unique_ptr needs
// the complete type to delete it.
TBrioBlocoX_BaseFile::~TBrioBlocoX_BaseFile() = default;

// Not pure virtual: a document class without its own override still compiles and fails here at run
// time.
void TBrioBlocoX_BaseFile::GerarXML(bool) { throw EBrioBlocoXException("Método não implementado \"GerarXML\""); }

void TBrioBlocoX_BaseFile::SaveToFile(const std::string&, bool) {
    throw EBrioBlocoXException("Método não implementado \"SaveToFileName\"");
}

// Serves the shared groups written by Gerar. DadosReducaoZ and DadosEstoque are free functions
// that cannot reach this protected member, hence their own campo lambdas.
void TBrioBlocoX_BaseFile::Campo(const std::string& Tag, const std::string& Valor, int Min, int Max) {
    FGerador->wCampo(dfe::tcStr, "", Tag, Min, Max, 1, Valor);
}

void TBrioBlocoX_BaseFile::Gerar(const std::string& raiz, bool Assinar, void (*dados)(TBrioBlocoX_BaseFile&)) {
    // Both texts are cleared first, so an exception on the way leaves no document of an earlier
    // run, and an unsigned run leaves FXMLAssinado empty, which GravarArquivo relies on.
    FXMLOriginal.clear();
    FXMLAssinado.clear();
    dfe::TGerador& g = *FGerador;
    g.ArquivoFormatoXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    g.wGrupo(raiz + " Versao=\"1.0\"");
    g.wGrupo("Mensagem");
    const TBrioBlocoX_Estabelecimento& e = FOwner->Estabelecimento();
    g.wGrupo("Estabelecimento");
    Campo("Ie", e.Ie);
    // A masked CNPJ has 18 characters; without its four separators it fits the fixed length of 14.
    Campo("Cnpj", rtl::OnlyNumber(e.Cnpj), 14, 14);
    Campo("NomeEmpresarial", e.NomeEmpresarial);
    g.wGrupo("/Estabelecimento");
    const TBrioBlocoX_PafECF& p = FOwner->PafECF();
    g.wGrupo("PafEcf");
    Campo("NumeroCredenciamento", p.NumeroCredenciamento);
    Campo("NomeComercial", p.NomeComercial);
    Campo("Versao", p.Versao, 1, 20);
    Campo("CnpjDesenvolvedor", rtl::OnlyNumber(p.CnpjDesenvolvedor), 14, 14);
    Campo("NomeEmpresarialDesenvolvedor", p.NomeEmpresarialDesenvolvedor);
    g.wGrupo("/PafEcf");
    // The callback casts the document to its concrete class, so dados must come from the GerarXML
    // of the matching class.
    dados(*this);
    g.wGrupo("/Mensagem");
    g.wGrupo("/" + raiz);
    FXMLOriginal = g.ArquivoFormatoXML;
    if (Assinar) FXMLAssinado = FOwner->SSL().Assinar(FXMLOriginal, raiz, "Mensagem", "", "", "");
}

// Calls the virtual GerarXML, so the file shows the fields as they are now, not the text of an
// earlier call.
void TBrioBlocoX_BaseFile::GravarArquivo(const std::string& AXmlFileName, bool AAssinar) {
    GerarXML(AAssinar);
    const std::string& texto = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    rtl::WriteFileBytes(AXmlFileName, rtl::Utf8ToAnsi(texto) + "\r\n");
}

// ---------------------------------------------------------------------------

namespace {

// Takes services too: TBrioBlocoX_Servico derives from the product and adds nothing, so the tag
// alone tells them apart. The quantity keeps its sign here, unlike in DadosEstoque.
void Itens(TBrioBlocoX_BaseFile& f, const char* tag, TBrioBlocoX_Produto& item) {
    dfe::TGerador& g = f.Gerador();
    g.wGrupo(tag);
    g.wCampo(dfe::tcStr, "", "Descricao", 0, 0, 1, item.Descricao);
    g.wCampo(dfe::tcStr, "", "Codigo", 0, 0, 1, item.Codigo().Numero);
    g.wCampo(dfe::tcStr, "", "CodigoTipo", 0, 0, 1, TipoCodigoToStr(item.Codigo().Tipo));
    g.wCampo(dfe::tcStr, "", "Quantidade", 0, 0, 1, Valor(item.Quantidade));
    g.wCampo(dfe::tcStr, "", "Unidade", 0, 0, 1, item.Unidade);
    g.wCampo(dfe::tcStr, "", "ValorUnitario", 0, 0, 1, Valor(item.ValorUnitario));
    g.wGrupo(std::string("/") + tag);
}

void DadosReducaoZ(TBrioBlocoX_BaseFile& f) {
    auto& z = static_cast<TBrioBlocoX_ReducaoZ&>(f);
    dfe::TGerador& g = z.Gerador();
    auto campo = [&](const char* tag, const std::string& v, int mn, int mx) {
        g.wCampo(dfe::tcStr, "", tag, mn, mx, 1, v);
    };
    // The ECF data belongs to the owner, not to the reduction, and must be set there before
    // generating.
    const TBrioBlocoX_ECF& ecf = z.Owner().ECF();
    {
        g.wGrupo("Ecf");
        campo("NumeroCredenciamento", ecf.NumeroCredenciamento, 0, 0);
        campo("NumeroFabricacao", ecf.NumeroFabricacao, 0, 0);
        campo("Tipo", ecf.Tipo, 0, 0);
        campo("Marca", ecf.Marca, 0, 0);
        campo("Modelo", ecf.Modelo, 0, 0);
        campo("Versao", ecf.Versao, 0, 0);
        campo("Caixa", ecf.Caixa, 0, 0);
        g.wGrupo("DadosReducaoZ");
        campo("DataReferencia", Data(z.DataReferencia), 0, 0);
        campo("CRZ", std::to_string(z.CRZ), 1, 6);
        campo("COO", std::to_string(z.COO), 1, 6);
        campo("CRO", std::to_string(z.CRO), 1, 9);
        campo("VendaBrutaDiaria", Valor(z.VendaBrutaDiaria), 1, 14);
        campo("GT", Valor(z.GT), 1, 18);
        TBrioBlocoX_Totalizadores& tot = z.TotalizadoresParciais();
        // Without totals the group is left out instead of written empty; DadosEstoque does the
        // same with Produtos.
        if (tot.Count() > 0) {
            g.wGrupo("TotalizadoresParciais");
            for (int i = 0; i < tot.Count(); ++i) {
                TBrioBlocoX_Totalizador& t = tot.Items(i);
                g.wGrupo("TotalizadorParcial");
                campo("Nome", t.Identificacao, 0, 0);
                campo("Valor", Valor(t.Valor), 1, 11);
                // Written even when the totalizer has neither products nor services.
                g.wGrupo("ProdutosServicos");
                for (int k = 0; k < t.Produtos().Count(); ++k) Itens(z, "Produto", t.Produtos().Items(k));
                for (int k = 0; k < t.Servicos().Count(); ++k) Itens(z, "Servico", t.Servicos().Items(k));
                g.wGrupo("/ProdutosServicos");
                g.wGrupo("/TotalizadorParcial");
            }
            g.wGrupo("/TotalizadoresParciais");
        }
        g.wGrupo("/DadosReducaoZ");
        g.wGrupo("/Ecf");
    }
}

void DadosEstoque(TBrioBlocoX_BaseFile& f) {
    auto& e = static_cast<TBrioBlocoX_Estoque&>(f);
    dfe::TGerador& g = e.Gerador();
    auto campo = [&](const char* tag, const std::string& v, int mn, int mx) {
        g.wCampo(dfe::tcStr, "", tag, mn, mx, 1, v);
    };
    g.wGrupo("DadosEstoque");
    campo("DataReferenciaInicial", Data(e.DataReferenciaInicial), 0, 0);
    campo("DataReferenciaFinal", Data(e.DataReferenciaFinal), 0, 0);
    TBrioBlocoX_Produtos& produtos = e.Produtos();
    if (produtos.Count() > 0) {
        g.wGrupo("Produtos");
        for (int i = 0; i < produtos.Count(); ++i) {
            TBrioBlocoX_Produto& p = produtos.Items(i);
            g.wGrupo("Produto");
            campo("Descricao", p.Descricao, 0, 0);
            campo("Codigo", p.Codigo().Numero, 0, 0);
            campo("CodigoTipo", TipoCodigoToStr(p.Codigo().Tipo), 0, 0);
            // The sign is split off: -3.5 loses its minus here and gives Negativo in
            // SituacaoEstoque below. Zero counts as Positivo.
            campo("Quantidade", Valor(std::fabs(p.Quantidade)), 1, 20);
            campo("Unidade", p.Unidade, 0, 0);
            campo("ValorUnitario", Valor(p.ValorUnitario), 1, 20);
            campo("SituacaoTributaria", SitTributariaToStr(p.SituacaoTributaria), 1, 1);
            campo("Aliquota", Valor(p.Aliquota), 4, 4);
            campo("IsArredondado", p.IndicadorArredondamento ? "true" : "false", 1, 1);
            campo("Ippt", IpptToStr(p.Ippt), 1, 1);
            campo("SituacaoEstoque", p.Quantidade < 0 ? "Negativo" : "Positivo", 1, 1);
            g.wGrupo("/Produto");
        }
        g.wGrupo("/Produtos");
    }
    g.wGrupo("/DadosEstoque");
}

}  // namespace

void TBrioBlocoX_ReducaoZ::GerarXML(bool Assinar) { Gerar("ReducaoZ", Assinar, DadosReducaoZ); }
void TBrioBlocoX_ReducaoZ::SaveToFile(const std::string& AXmlFileName, bool AAssinar) {
    GravarArquivo(AXmlFileName, AAssinar);
}

void TBrioBlocoX_Estoque::GerarXML(bool Assinar) { Gerar("Estoque", Assinar, DadosEstoque); }
void TBrioBlocoX_Estoque::SaveToFile(const std::string& AXmlFileName, bool AAssinar) {
    GravarArquivo(AXmlFileName, AAssinar);
}

// ---------------------------------------------------------------------------

TBrioBlocoX::TBrioBlocoX()
    : FEstoque(std::make_unique<TBrioBlocoX_Estoque>(this)),
      FReducoesZ(std::make_unique<TBrioBlocoX_ReducaoZ>(this)),
      FPafECF(std::make_unique<TBrioBlocoX_PafECF>()),
      FEstabelecimento(std::make_unique<TBrioBlocoX_Estabelecimento>()),
      FECF(std::make_unique<TBrioBlocoX_ECF>()),
      FWebServices(std::make_unique<TBrioBlocoX_WebServices>(this)) {}

TBrioBlocoX::~TBrioBlocoX() {
    // The documents and services hold a pointer to this object. The resets destroy them in this
    // order; left to the language, the members would go in reverse, web services first.
    FEstoque.reset();
    FReducoesZ.reset();
    FPafECF.reset();
    FEstabelecimento.reset();
    FECF.reset();
    FWebServices.reset();
}

// Configuracoes() casts the base's reference to TConfiguracoesBlocoX without a check, so this must
// return that type.
std::unique_ptr<dfe::TConfiguracoes> TBrioBlocoX::CriarConfiguracoes() {
    return std::make_unique<TConfiguracoesBlocoX>(this);
}

}  // namespace paf
