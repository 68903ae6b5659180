#pragma once
// The reception services of Bloco X at the state tax authority: sending a Z-reduction or a
// stock file (zipped, in Base64), asking after a receipt and validating a file.
#include <memory>
#include <string>

#include "dfe/BrioDFeWebService.h"
#include "paf/pcnRetEnvBlocoX.h"

namespace paf {

class TBrioBlocoX;

class TWebServiceBlocoX : public dfe::TDFeWebService {
public:
    TWebServiceBlocoX(TBrioBlocoX* AOwner, const std::string& Metodo, const std::string& Operacao,
                      const std::string& ElementoResposta);

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    std::string MontarCabecalhoMsg() override { return {}; }
    // The decoded, trimmed content of the reply element (a "ns2:" prefix allowed); empty without it.
    std::string ConteudoResposta() const;
    TBrioBlocoX* FOwner;
    std::string FMetodo, FOperacao, FElementoResposta;
};

class TEnviarBlocoX : public TWebServiceBlocoX {
public:
    using TWebServiceBlocoX::TWebServiceBlocoX;
    std::string ClassName() const override { return "TEnviarBlocoX"; }
    void Clear() override;

    const std::string& XML() const { return FXML; }
    void SetXML(const std::string& Valor);  // a new text drops the archive of the old one
    std::string XMLZipado;
    TRetEnvBlocoX& BlocoXRetorno() { return *FBlocoXRetorno; }
    int EstadoProcCod = 0;
    std::string EstadoProcStr, Recibo, Tipo, Versao;

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    // The message data after the archive's preparation.
    virtual std::string Dados() = 0;
    std::string FXML;
    std::unique_ptr<TRetEnvBlocoX> FBlocoXRetorno = std::make_unique<TRetEnvBlocoX>();
};

class TEnviarReducaoZ : public TEnviarBlocoX {
public:
    explicit TEnviarReducaoZ(TBrioBlocoX* AOwner);
    std::string ClassName() const override { return "TEnviarReducaoZ"; }

protected:
    std::string Dados() override;
};

class TEnviarEstoque : public TEnviarBlocoX {
public:
    explicit TEnviarEstoque(TBrioBlocoX* AOwner);
    std::string ClassName() const override { return "TEnviarEstoque"; }

protected:
    std::string Dados() override;
};

class TConsultarBlocoX : public TWebServiceBlocoX {
public:
    explicit TConsultarBlocoX(TBrioBlocoX* AOwner);
    std::string ClassName() const override { return "TConsultarBlocoX"; }
    void Clear() override;

    std::string Recibo;
    int EstadoProcessamentoCodigo = 0;
    TRetEnvBlocoX& Retorno() { return *FRetorno; }

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;

private:
    std::unique_ptr<TRetEnvBlocoX> FRetorno = std::make_unique<TRetEnvBlocoX>();
};

class TValidarBlocoX : public TWebServiceBlocoX {
public:
    using TWebServiceBlocoX::TWebServiceBlocoX;
    std::string XML;
    bool ValidarPafEcf = false;
    bool ValidarEcf = false;

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
};

class TValidarReducaoZ : public TValidarBlocoX {
public:
    explicit TValidarReducaoZ(TBrioBlocoX* AOwner);
    std::string ClassName() const override { return "TValidarReducaoZ"; }
    // The replies are kept in "_RespValidar.xml"; past this size the file becomes
    // "_RespValidar.xml.1" (an older one of that name goes) and a new one begins.
    static constexpr long kLimiteRespostas = 1L << 20;

protected:
    bool TratarResposta() override;
};

class TValidarEstoque : public TValidarBlocoX {
public:
    explicit TValidarEstoque(TBrioBlocoX* AOwner);
    std::string ClassName() const override { return "TValidarEstoque"; }
};

class TBrioBlocoX_WebServices {
public:
    explicit TBrioBlocoX_WebServices(TBrioBlocoX* AOwner);
    ~TBrioBlocoX_WebServices();
    TBrioBlocoX_WebServices(const TBrioBlocoX_WebServices&) = delete;
    TBrioBlocoX_WebServices& operator=(const TBrioBlocoX_WebServices&) = delete;

    // Settings the services need and no document gives: the reception service's address (E) and
    // its namespace URI (N, absolute and ending in "/"); by default the authority's homologation
    // (test) server.
    std::string URLRecepcao = kURLRecepcaoPadrao;
    std::string NameSpace = kNameSpacePadrao;
    static constexpr const char* kURLRecepcaoPadrao =
        "http://webservices.sathomologa.sef.sc.gov.br/wsDfeSiv/Recepcao.asmx";
    static constexpr const char* kNameSpacePadrao = "http://webservices.sef.sc.gov.br/wsDfeSiv/";

    TEnviarReducaoZ& EnviarReducaoZ() { return *FEnviarReducaoZ; }
    TEnviarEstoque& EnviarEstoque() { return *FEnviarEstoque; }
    TConsultarBlocoX& ConsultarBlocoX() { return *FConsultarBlocoX; }
    TValidarReducaoZ& ValidarReducaoZ() { return *FValidarReducaoZ; }
    TValidarEstoque& ValidarEstoque() { return *FValidarEstoque; }

private:
    std::unique_ptr<TEnviarReducaoZ> FEnviarReducaoZ;
    std::unique_ptr<TEnviarEstoque> FEnviarEstoque;
    std::unique_ptr<TConsultarBlocoX> FConsultarBlocoX;
    std::unique_ptr<TValidarReducaoZ> FValidarReducaoZ;
    std::unique_ptr<TValidarEstoque> FValidarEstoque;
};

// One-entry zip archive (deflate) of `Conteudo` under `NomeEntrada`.
std::string ZipUmArquivo(const std::string& NomeEntrada, const std::string& Conteudo);

}  // namespace paf
