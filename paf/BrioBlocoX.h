#pragma once
// Bloco X: the XML files through which the till reports each Z reduction and its stock to the
// state tax authority, with the identification data both share, their signing and the
// authority's reception services.
#include <memory>
#include <string>

#include "dfe/BrioDFe.h"
#include "dfe/BrioDFeConfiguracoes.h"
#include "paf/BrioBlocoX_Comum.h"
#include "platform/rtl/SysUtils.h"

namespace dfe {
class TGerador;
}

namespace paf {

class TBrioBlocoX;
class TBrioBlocoX_WebServices;

class TConfiguracoesBlocoX : public dfe::TConfiguracoes {
public:
    using dfe::TConfiguracoes::TConfiguracoes;
    // Copies the web-service and certificate groups only.
    void Assign(dfe::TConfiguracoes& DeConfiguracoes) override;
};

class TBrioBlocoX_Estabelecimento {
public:
    std::string Ie, Cnpj, NomeEmpresarial;
};

class TBrioBlocoX_PafECF {
public:
    std::string NumeroCredenciamento, NomeComercial, Versao, CnpjDesenvolvedor, NomeEmpresarialDesenvolvedor;
};

class TBrioBlocoX_ECF {
public:
    std::string NumeroCredenciamento, NumeroFabricacao, Tipo, Marca, Modelo, Versao, Caixa;
};

// A document: its writer, the text it wrote and the signed text.
class TBrioBlocoX_BaseFile {
public:
    explicit TBrioBlocoX_BaseFile(TBrioBlocoX* AOwner);
    virtual ~TBrioBlocoX_BaseFile();
    TBrioBlocoX_BaseFile(const TBrioBlocoX_BaseFile&) = delete;
    TBrioBlocoX_BaseFile& operator=(const TBrioBlocoX_BaseFile&) = delete;

    const std::string& XMLOriginal() const { return FXMLOriginal; }
    const std::string& XMLAssinado() const { return FXMLAssinado; }
    dfe::TGerador& Gerador() { return *FGerador; }
    TBrioBlocoX& Owner() { return *FOwner; }

    virtual void GerarXML(bool Assinar);
    // Writes the signed text (or the plain one) in the system's 8-bit text followed by CR LF.
    virtual void SaveToFile(const std::string& AXmlFileName, bool AAssinar);

protected:
    // The declaration, the root with its version, Mensagem with the establishment and the
    // program; `dados` writes the document's own group; then the closing and the signing.
    void Gerar(const std::string& raiz, bool Assinar, void (*dados)(TBrioBlocoX_BaseFile&));
    void GravarArquivo(const std::string& AXmlFileName, bool AAssinar);
    void Campo(const std::string& Tag, const std::string& Valor, int Min = 0, int Max = 0);
    TBrioBlocoX* FOwner;

private:
    std::unique_ptr<dfe::TGerador> FGerador;
    std::string FXMLOriginal, FXMLAssinado;
};

class TBrioBlocoX_Totalizador {
public:
    std::string Identificacao;
    double Valor = 0;
    TBrioBlocoX_Produtos& Produtos() { return FProdutos; }
    TBrioBlocoX_Servicos& Servicos() { return FServicos; }

private:
    TBrioBlocoX_Produtos FProdutos;
    TBrioBlocoX_Servicos FServicos;
};

using TBrioBlocoX_Totalizadores = TBrioBlocoX_Lista<TBrioBlocoX_Totalizador>;

class TBrioBlocoX_ReducaoZ : public TBrioBlocoX_BaseFile {
public:
    using TBrioBlocoX_BaseFile::TBrioBlocoX_BaseFile;
    rtl::TDateTime DataReferencia = 0;
    int32_t CRZ = 0, COO = 0, CRO = 0;
    double VendaBrutaDiaria = 0, GT = 0;
    TBrioBlocoX_Totalizadores& TotalizadoresParciais() { return FTotalizadores; }

    void GerarXML(bool Assinar) override;
    void SaveToFile(const std::string& AXmlFileName, bool AAssinar) override;

private:
    TBrioBlocoX_Totalizadores FTotalizadores;
};

class TBrioBlocoX_Estoque : public TBrioBlocoX_BaseFile {
public:
    using TBrioBlocoX_BaseFile::TBrioBlocoX_BaseFile;
    rtl::TDateTime DataReferenciaInicial = 0, DataReferenciaFinal = 0;
    TBrioBlocoX_Produtos& Produtos() { return FProdutos; }

    void GerarXML(bool Assinar) override;
    void SaveToFile(const std::string& AXmlFileName, bool AAssinar) override;

private:
    TBrioBlocoX_Produtos FProdutos;
};

class TBrioBlocoX : public dfe::TBrioDFe {
public:
    TBrioBlocoX();
    ~TBrioBlocoX() override;

    std::string GetAbout() override { return "BrioBlocoX Ver: 1.1.0a"; }
    TConfiguracoesBlocoX& Configuracoes() { return static_cast<TConfiguracoesBlocoX&>(dfe::TBrioDFe::Configuracoes()); }

    TBrioBlocoX_Estoque& Estoque() { return *FEstoque; }
    TBrioBlocoX_ReducaoZ& ReducoesZ() { return *FReducoesZ; }
    TBrioBlocoX_PafECF& PafECF() { return *FPafECF; }
    TBrioBlocoX_Estabelecimento& Estabelecimento() { return *FEstabelecimento; }
    TBrioBlocoX_ECF& ECF() { return *FECF; }
    TBrioBlocoX_WebServices& WebServices() { return *FWebServices; }

protected:
    std::unique_ptr<dfe::TConfiguracoes> CriarConfiguracoes() override;

private:
    std::unique_ptr<TBrioBlocoX_Estoque> FEstoque;
    std::unique_ptr<TBrioBlocoX_ReducaoZ> FReducoesZ;
    std::unique_ptr<TBrioBlocoX_PafECF> FPafECF;
    std::unique_ptr<TBrioBlocoX_Estabelecimento> FEstabelecimento;
    std::unique_ptr<TBrioBlocoX_ECF> FECF;
    std::unique_ptr<TBrioBlocoX_WebServices> FWebServices;
};

}  // namespace paf
